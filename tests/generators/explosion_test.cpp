// The explosion table of both generators against independent truth: the
// closed-form field of a small cavity (Mogi) at the free surface, korva-grn's
// one-layer model against korva-hsgrn's dc3d0 at several observation depths,
// and the three other tables unchanged by asking for the fourth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "generators/halfspace.hpp"
#include "stack_support.hpp"

namespace korva::test {
namespace {

// vp = 2 vs: lambda = 2 mu, so that lambda and mu cannot be swapped unseen.
const std::array<double, 4> solid = {0, 6000, 3000, 2700};

green_header halfspace_grid(double zrec) {
  green_header h = grid_of(0, 40000, 81, 0, 10000, 21, zrec);
  h.mu = 2700.0 * 3000 * 3000;
  h.lambda = 2 * h.mu;
  return h;
}

// One unit of volume change, M = Ks I, is a Mogi cavity of dV = Ks / (lambda
// + 2 mu). At the free surface (Mindlin's image sum, e.g. Segall 2010, eq.
// 7.14) the cavity at depth d gives ur = (1 - nu) dV r / (pi R^3) and uplift
// (1 - nu) dV d / (pi R^3), R^2 = r^2 + d^2; the strains follow as
// derivatives, ezz from the vanishing sigma_zz. uz is positive down.
std::array<double, 7> mogi_surface(const green_header& h, double r, double d) {
  const double nu = h.lambda / (2 * (h.lambda + h.mu));
  const double dv = (h.lambda + 2 * h.mu / 3) / (h.lambda + 2 * h.mu);
  const double c = (1 - nu) * dv / std::numbers::pi, R2 = r * r + d * d, R = std::sqrt(R2), R3 = R2 * R, R5 = R3 * R2;
  const double err = c * (d * d - 2 * r * r) / R5, ett = c / R3;
  return {-c * d / R3, c * r / R3, -h.lambda / (h.lambda + 2 * h.mu) * (err + ett), err, ett, 0, 3 * c * d * r / R5};
}

TEST(ExplosionTable, HalfspaceMatchesTheMogiCavityAtTheSurface) {
  const green_header h = halfspace_grid(0);
  const char* names[7] = {"uz", "ur", "ezz", "err", "ett", "ezr", "duz/dr"};
  for (double d : {500.0, 3000.0, 10000.0})
    for (double r : {0.0, 250.0, 2000.0, 7000.0, 40000.0}) {
      explosion_record rec{};
      halfspace_values(h, r, d, &rec);
      const auto want = mogi_surface(h, r, d);
      // Displacements scale as 1/d^2, strains as 1/d^3: single precision
      // inside dc3d0 bounds the agreement.
      const double disp = std::abs(mogi_surface(h, 0, d)[0]), strain = std::abs(mogi_surface(h, 0, d)[3]);
      for (int c = 0; c < 7; ++c) {
        const double scale = c < 2 ? disp : strain;
        EXPECT_NEAR(rec.ex[c], want[static_cast<size_t>(c)],
                    1e-6 * std::abs(want[static_cast<size_t>(c)]) + 1e-7 * scale)
            << names[c] << " at r " << r << " d " << d;
      }
    }
}

// korva-grn's one-layer explosion against korva-hsgrn's: beyond three
// distance steps each value within 1e-5 of itself or 1e-6 of its column's
// far-field scale, at the surface and below it (where the image and the
// whole-space parts of the wavenumber path both matter). Where a column
// vanishes (uz of a source in the surface seen at the surface) both give
// rounding, and the floor is 1e-7 of the largest scale of its kind
// (displacement or strain), as single precision inside dc3d0 leaves it.
TEST(ExplosionTable, OneLayerStackReproducesTheHalfspace) {
  const earth_model m = model_of({solid});
  for (double zrec : {0.0, 1500.0, 5000.0}) {
    SCOPED_TRACE("zrec0 " + std::to_string(zrec));
    const green_header grid = grid_of(0, 40000, 81, 0, 10000, 21, zrec);
    const green_header h = stack_header(m, grid);
    collect_rows sink(grid.nr);
    stack_settings s;
    s.explosion = true;
    stack_rows(m, h, s, sink);
    double worst = 0;
    for (int j = 0; j < grid.nzs; ++j) {
      std::vector<explosion_record> ref(static_cast<size_t>(grid.nr));
      std::array<double, 7> scale{};
      for (int i = 0; i < grid.nr; ++i) {
        halfspace_values(h, 500.0 * i, 500.0 * j, &ref[static_cast<size_t>(i)]);
        for (int c = 0; c < 7 && i >= 3; ++c)
          scale[static_cast<size_t>(c)] =
              std::max(scale[static_cast<size_t>(c)], std::abs(ref[static_cast<size_t>(i)].ex[c]));
      }
      const double kind[2] = {std::max({scale[2], scale[3], scale[4], scale[5], scale[6]}),
                              std::max(scale[0], scale[1])};
      for (int i = 3; i < grid.nr; ++i)
        for (int c = 0; c < 7; ++c) {
          const double a = sink.ex[static_cast<size_t>(j * grid.nr + i)].ex[c], b = ref[static_cast<size_t>(i)].ex[c];
          const double tol =
              std::max({1e-5 * std::abs(b), 1e-6 * scale[static_cast<size_t>(c)], 1e-7 * kind[c < 2 ? 1 : 0]});
          worst = std::max(worst, std::abs(a - b) / tol);
          EXPECT_LE(std::abs(a - b), tol) << "column " << c << " r " << 500.0 * i << " zs " << 500.0 * j;
        }
    }
    RecordProperty("worst_ratio_" + std::to_string(static_cast<int>(zrec)), std::to_string(worst));
  }
}

// Asking for the explosion leaves the three other tables as they were, to
// the bit, in both generators; without it no explosion record is made.
TEST(ExplosionTable, TheThreeTablesDoNotChange) {
  const green_header h = halfspace_grid(1000);
  for (int j = 0; j < 3; ++j)
    for (double r : {0.0, 800.0, 12000.0}) {
      explosion_record ex{};
      const green_record a = halfspace_values(h, r, 3000.0 * j), b = halfspace_values(h, r, 3000.0 * j, &ex);
      EXPECT_EQ(std::memcmp(a.ss, b.ss, sizeof a.ss + sizeof a.ds + sizeof a.cl), 0) << r;
    }
  const earth_model m = model_of({{0, 3000, 1600, 2200}, {2000, 6000, 3000, 2700}});
  const green_header grid = grid_of(0, 20000, 21, 0, 6000, 7, 0);
  collect_rows three(grid.nr), four(grid.nr);
  stack_settings s;
  stack_rows(m, stack_header(m, grid), s, three);
  s.explosion = true;
  stack_rows(m, stack_header(m, grid), s, four);
  ASSERT_EQ(three.all.size(), four.all.size());
  EXPECT_TRUE(three.ex.empty());
  EXPECT_EQ(four.ex.size(), four.all.size());
  for (size_t k = 0; k < three.all.size(); ++k) {
    EXPECT_EQ(std::memcmp(three.all[k].ss, four.all[k].ss, sizeof three.all[k].ss * 2 + sizeof three.all[k].cl), 0)
        << k;
  }
}

// In a stack of layers the explosion's columns are one field: err and duz/dr
// the radial derivatives of ur and uz (fourth-order central differences over
// 50 m, good to about 1e-5 here), ett = ur / r,
// and at the free surface ezz = -lambda / (lambda + 2 mu) (err + ett), the
// vanishing sigma_zz; at and below the surface, with the source in another
// layer than the observation.
TEST(ExplosionTable, ColumnsOfALayeredStackAreOneField) {
  const earth_model m = model_of({{0, 3000, 1600, 2200}, {2000, 5800, 3350, 2700}, {15000, 6500, 3750, 2900}});
  for (double zrec : {0.0, 3000.0}) {
    SCOPED_TRACE("zrec0 " + std::to_string(zrec));
    const green_header grid = grid_of(0, 20000, 401, 1000, 9000, 3, zrec);
    const green_header h = stack_header(m, grid);
    collect_rows sink(grid.nr);
    stack_settings s;
    s.explosion = true;
    stack_rows(m, h, s, sink);
    const double dr = 50;
    for (int j = 0; j < grid.nzs; ++j) {
      auto at = [&](int i) -> const double* { return sink.ex[static_cast<size_t>(j * grid.nr + i)].ex; };
      double disp = 0, strain = 0;
      for (int i = 10; i < grid.nr; ++i) {
        disp = std::max({disp, std::abs(at(i)[0]), std::abs(at(i)[1])});
        for (int c = 2; c < 7; ++c) strain = std::max(strain, std::abs(at(i)[c]));
      }
      for (int i = 10; i + 2 < grid.nr; i += 7) {
        const double r = dr * i;
        auto d = [&](int c) { return (8 * (at(i + 1)[c] - at(i - 1)[c]) - (at(i + 2)[c] - at(i - 2)[c])) / (12 * dr); };
        const double dur = d(1), duz = d(0);
        EXPECT_NEAR(at(i)[3], dur, 1e-4 * strain) << "err at r " << r << " zs " << 1000 + 4000 * j;
        EXPECT_NEAR(at(i)[6], duz, 1e-4 * strain) << "duz/dr at r " << r;
        EXPECT_NEAR(at(i)[4], at(i)[1] / r, 1e-6 * strain) << "ett at r " << r;
        if (zrec == 0) {
          EXPECT_NEAR(at(i)[2], -h.lambda / (h.lambda + 2 * h.mu) * (at(i)[3] + at(i)[4]), 1e-6 * strain)
              << "ezz at r " << r;
        }
      }
      EXPECT_GT(disp, 0);
    }
  }
}

} // namespace
} // namespace korva::test
