// The layered route with homogeneous tables from korva-hsgrn against the
// closed-form homogeneous route: the same rectangles and medium must give the
// same displacements, strains and tilts away from the faults, closer as the
// grid steps shrink. This checks the tables' columns and signs, the unit
// sources behind the weights, the discretisation and the superposition
// together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/korgrn.hpp"
#include "app/okada_entry.hpp"
#include "base/constants.hpp"
#include "generators/halfspace.hpp"
#include "generators/table_files.hpp"
#include "layered_fixture.hpp"

namespace korva::test {
namespace {

struct fault {
  const char* label;
  double slip, xs, ys, zs, length, width, strike, dip, rake;
};

const fault faults[] = {
    {"vertical strike-slip", 1.0, -4000, -3000, 1000, 8000, 5000, 35, 90, 0},
    {"shallow thrust", 2.0, -4000, -2500, 2000, 7000, 6000, 10, 20, 90},
    {"oblique normal", 1.5, 3000, -3000, 1500, 6000, 5000, 120, 60, -60},
};

// Results of one route at the observation points: 3 displacements, 6
// strains, 2 tilts.
using results = std::vector<std::array<double, 11>>;

constexpr int side = 25;         // observation points along each axis
constexpr double extent = 18000; // half-width of the observation grid, m

void set_points() {
  records_for(side * side, 1);
  for (int iy = 0; iy < side; ++iy)
    for (int ix = 0; ix < side; ++ix) {
      obsarray.xrec[static_cast<size_t>(iy * side + ix)] = -extent + 2 * extent * ix / (side - 1);
      obsarray.yrec[static_cast<size_t>(iy * side + ix)] = -extent + 2 * extent * iy / (side - 1);
    }
}

void set_fault(const fault& f) {
  records_for(0, 1);
  rectangles.slip[0] = f.slip, rectangles.xs[0] = f.xs, rectangles.ys[0] = f.ys, rectangles.zs[0] = f.zs;
  rectangles.length[0] = f.length, rectangles.width[0] = f.width;
  rectangles.strike[0] = f.strike, rectangles.dip[0] = f.dip, rectangles.rake[0] = f.rake;
}

results from_obsarray(int nrec) {
  results out(static_cast<size_t>(nrec));
  for (int p = 0; p < nrec; ++p) {
    auto& o = out[static_cast<size_t>(p)];
    for (int k = 0; k < 3; ++k) o[static_cast<size_t>(k)] = disp(k, p);
    for (int k = 0; k < 6; ++k) o[static_cast<size_t>(3 + k)] = strn(k, p);
    for (int k = 0; k < 2; ++k) o[static_cast<size_t>(9 + k)] = tilt(k, p);
  }
  return out;
}

results homogeneous(int nrec, int nrect, double zrec0) {
  const rectangles_t& r = rectangles;
  std::vector<double> d(3 * static_cast<size_t>(nrec)), s(6 * static_cast<size_t>(nrec)),
      t(2 * static_cast<size_t>(nrec));
  terminal_of([&] {
    okada(nrect, NRECTMAX, nrec, nrec, elasticity.lambda, elasticity.mu, r.slip.data(), r.xs.data(), r.ys.data(),
          r.zs.data(), r.length.data(), r.width.data(), r.strike.data(), r.dip.data(), r.rake.data(),
          obsarray.xrec.data(), obsarray.yrec.data(), zrec0, d.data(), s.data(), t.data());
  });
  results out(static_cast<size_t>(nrec));
  for (int p = 0; p < nrec; ++p) {
    auto& o = out[static_cast<size_t>(p)];
    for (int k = 0; k < 3; ++k) o[static_cast<size_t>(k)] = d[static_cast<size_t>(k * nrec + p)];
    for (int k = 0; k < 6; ++k) o[static_cast<size_t>(3 + k)] = s[static_cast<size_t>(k * nrec + p)];
    for (int k = 0; k < 2; ++k) o[static_cast<size_t>(9 + k)] = t[static_cast<size_t>(k * nrec + p)];
  }
  return out;
}

// Distance from a point to the rectangle of f (x, y, z down).
double distance_to(const fault& f, double x, double y, double z) {
  const double phi = f.strike * deg2rad_single, delta = f.dip * deg2rad_single;
  const double along[3] = {std::cos(phi), std::sin(phi), 0};
  const double down[3] = {-std::sin(phi) * std::cos(delta), std::cos(phi) * std::cos(delta), std::sin(delta)};
  const double rel[3] = {x - f.xs, y - f.ys, z - f.zs};
  double s = 0, d = 0;
  for (int k = 0; k < 3; ++k) s += rel[k] * along[k], d += rel[k] * down[k];
  s = std::clamp(s, 0.0, f.length);
  d = std::clamp(d, 0.0, f.width);
  double dist2 = 0;
  for (int k = 0; k < 3; ++k) dist2 += std::pow(rel[k] - s * along[k] - d * down[k], 2);
  return std::sqrt(dist2);
}

class Chain : public scratch_dir {
protected:
  // Tables for steps dr (distance) and dz (depth), at observation depth zrec0.
  void tables(double dr, double dz, double zrec0) {
    green_header h;
    h.rmin = 0;
    h.rmax = 40000;
    h.nr = static_cast<int>(std::lround(h.rmax / dr)) + 1;
    h.zsmin = 0;
    h.zsmax = 10000;
    h.nzs = static_cast<int>(std::lround(h.zsmax / dz)) + 1;
    h.zrec0 = zrec0;
    h.lambda = 3.3e10;
    h.mu = 2.8e10;
    write_halfspace_tables(h, paths());
  }
  results layered(int nrec) {
    warnings.nwarn = 0;
    terminal_of([&] {
      korgrn(1, nrec, make_name80(dir.string() + "/"), make_name80("ss.dat"), make_name80("ds.dat"),
             make_name80("cl.dat"));
    });
    EXPECT_EQ(warnings.nwarn, 0);
    return from_obsarray(nrec);
  }
};

// The largest difference of each component over the points farther than
// `away` from the fault, relative to that component's largest value b.
std::array<double, 11> relative_errors(const fault& f, const results& a, const results& b, double zrec0, double away) {
  std::array<double, 11> scale{}, diff{};
  for (size_t p = 0; p < a.size(); ++p) {
    for (size_t k = 0; k < 11; ++k) scale[k] = std::max(scale[k], std::abs(b[p][k]));
    if (distance_to(f, obsarray.xrec[static_cast<size_t>(p)], obsarray.yrec[static_cast<size_t>(p)], zrec0) <= away)
      continue;
    for (size_t k = 0; k < 11; ++k) diff[k] = std::max(diff[k], std::abs(a[p][k] - b[p][k]));
  }
  std::array<double, 11> rel{};
  for (size_t k = 0; k < 11; ++k) rel[k] = scale[k] > 0 ? diff[k] / scale[k] : diff[k];
  return rel;
}

// Both approximations of the layered route, point sources at patch centres
// and bilinear interpolation of the tables, err by about (h / R)^2 at a
// distance R from the fault for steps h: a few per cent at three steps,
// whatever h (up to 13 % in these cases where a fault crosses the observation
// plane), and below 1 % from about eight steps on (0.96 % at most here),
// asserted from ten steps on. At fixed points the difference shrinks with the
// step.
TEST_F(Chain, LayeredRouteWithHomogeneousTablesAgreesWithTheClosedForm) {
  const char* names[11] = {"ux", "uy", "uz", "exx", "eyy", "ezz", "exy", "eyz", "ezx", "dux/dz", "duy/dz"};
  const int nrec = side * side;
  set_points();
  for (double zrec0 : {0.0, 3000.0}) {
    for (const fault& f : faults) {
      const double steps[2] = {500, 250};
      results lay[2];
      results hom;
      for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(std::string(f.label) + " at depth " + std::to_string(zrec0) + ", step " +
                     std::to_string(steps[n]));
        set_fault(f);
        tables(steps[n], steps[n], zrec0);
        lay[n] = layered(nrec);
        hom = homogeneous(nrec, 1, obsarray.zrec0);
        const auto err = relative_errors(f, lay[n], hom, zrec0, 10 * steps[n]);
        for (size_t k = 0; k < 11; ++k) EXPECT_LT(err[k], 0.01) << names[k];
      }
      // On the same points, more than three coarse steps from the fault.
      SCOPED_TRACE(std::string(f.label) + " at depth " + std::to_string(zrec0));
      const auto coarse = relative_errors(f, lay[0], hom, zrec0, 3 * steps[0]);
      const auto fine = relative_errors(f, lay[1], hom, zrec0, 3 * steps[0]);
      for (size_t k = 0; k < 11; ++k) {
        std::printf("%-22s z=%5.0f %-7s beyond 1500 m: error %.2e (step 500)  %.2e (step 250)\n", f.label, zrec0,
                    names[k], coarse[k], fine[k]);
        // eyz and ezx vanish at the free surface in both routes, to rounding.
        if (coarse[k] > 1e-9) {
          EXPECT_LT(fine[k], coarse[k]) << names[k];
        }
      }
    }
  }
}

// Straight above a point source the azimuthal term of the tilts, (1/r)
// d(uz)/d(theta), is taken from the radial-derivative columns. That is the
// true tilt there (the closed form at r = 0), and the tilts at a small
// distance approach it as the grid steps shrink.
TEST_F(Chain, TiltsStraightAboveASourceAreTheLimitOfSmallDistances) {
  const fault point = {"oblique point", 1.0, 0, 0, 4000, 0, 0, 30, 50, 70};
  const double eps = 1e-3;
  const double at[3][2] = {{0, 0}, {eps, 0}, {0, eps}};
  records_for(3, 1);
  for (size_t p = 0; p < 3; ++p) obsarray.xrec[p] = at[p][0], obsarray.yrec[p] = at[p][1];
  set_fault(point);
  double gap[2] = {};
  const double steps[2] = {200, 100};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE("step " + std::to_string(steps[n]));
    tables(steps[n], steps[n], 0); // the source depth lies on the grid
    const results lay = layered(3);
    const results hom = homogeneous(3, 1, 0);
    const double scale = std::max(std::abs(hom[0][9]), std::abs(hom[0][10]));
    for (size_t k = 9; k < 11; ++k) {
      EXPECT_NEAR(lay[0][k], hom[0][k], 1e-5 * scale) << k;
      for (size_t p = 1; p < 3; ++p) gap[n] = std::max(gap[n], std::abs(lay[p][k] - lay[0][k]) / scale);
    }
  }
  std::printf("tilts at 1 mm from the axis against the axis: %.2e (step 200), %.2e (step 100)\n", gap[0], gap[1]);
  // First order in the step: the strike-slip part of uz/r at a small r is
  // uz(dr)/dr of the interpolation, which vanishes with dr like the true limit.
  EXPECT_LT(gap[1], 0.6 * gap[0]);
}

} // namespace
} // namespace korva::test
