// Whole configurations through the homogeneous route where the kernels once
// lost their digits: stations on the surface trace of a vertical fault at any
// strike, and faults a hair short of vertical.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "model/fields.hpp"
#include "model/rectangle.hpp"
#include "okada/route.hpp"
#include "support/text_sink.hpp"

namespace korva {
namespace {

struct point {
  double x, y;
};

// The eleven results of each point: ux uy uz, exx eyy ezz exy eyz ezx, and the
// two tilts.
using values = std::array<double, 11>;

std::vector<values> run(const std::vector<rectangle>& rects, const std::vector<point>& pts) {
  std::vector<double> x, y;
  for (const point& p : pts) x.push_back(p.x), y.push_back(p.y);
  const std::int64_t n = static_cast<std::int64_t>(pts.size());
  result_columns out(n);
  korva_test::text_sink sink;
  okada_route(rects, {3e10, 3e10}, 0.0, station_arrays(x.data(), y.data(), n), 0, n, out.view(), sink);
  std::vector<values> v(pts.size());
  for (std::int64_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    for (int c = 0; c < 3; ++c) v[k][c] = out.disp[static_cast<std::size_t>(c * n + i)];
    for (int c = 0; c < 6; ++c) v[k][3 + c] = out.strn[static_cast<std::size_t>(c * n + i)];
    for (int c = 0; c < 2; ++c) v[k][9 + c] = out.tilt[static_cast<std::size_t>(c * n + i)];
  }
  return v;
}

// The 101 x 101 grid of +-25 km, 500 m apart.
std::vector<point> grid() {
  std::vector<point> g;
  for (int j = 0; j <= 100; ++j)
    for (int i = 0; i <= 100; ++i) g.push_back({-25000.0 + 500 * i, -25000.0 + 500 * j});
  return g;
}

bool all_finite(const values& v) {
  return std::all_of(v.begin(), v.end(), [](double a) { return std::isfinite(a); });
}

// A vertical fault of 20 x 10 km breaking the surface, from the origin along
// the strike: every station on its trace and at its ends lies on its upper
// edge and receives exactly nothing, whatever the strike, although the
// single-precision degree factor puts the stations of strike 90 up to 0.2 mm
// off the trace in the fault's frame (cos 90 deg is 1.2e-8 there). Before,
// 23 of the 41 trace stations of strike 90 gave NaN and its end corner
// ux = 0.833 m. Everywhere else the values are finite.
TEST(SurfaceTrace, StationsOnTheTraceReceiveNothingAtAnyStrike) {
  const auto g = grid();
  for (int k = 0; k < 14; ++k) {
    const double strike = std::array{0.0, 90.0, 180.0, 270.0, 360.0, 45.0, 135.0}[k % 7];
    const double opening = k < 7 ? 0 : 0.6; // the second time opening as well
    SCOPED_TRACE(testing::Message() << "strike " << strike << " opening " << opening);
    const bool diagonal = std::fmod(strike, 90.0) != 0;
    const double length = diagonal ? 20000 * std::sqrt(2.0) : 20000;
    const std::vector<values> v = run({{1.0, 0, 0, 0, length, 10000, strike, 90, 180, opening}}, g);
    const double phi = strike * 3.141592653589793 / 180;
    int on_trace = 0;
    for (std::size_t i = 0; i < g.size(); ++i) {
      ASSERT_TRUE(all_finite(v[i])) << "station " << g[i].x << " " << g[i].y;
      // Along the trace and across it, in exact arithmetic.
      const double along = g[i].x * std::cos(phi) + g[i].y * std::sin(phi);
      const double across = g[i].x * std::sin(phi) - g[i].y * std::cos(phi);
      if (std::fabs(across) < 1e-6 && along > -1e-6 && along < length + 1e-6) {
        ++on_trace;
        for (double a : v[i]) EXPECT_EQ(a, 0.0) << "station " << g[i].x << " " << g[i].y;
      }
    }
    EXPECT_EQ(on_trace, 41);
  }
}

// The issue's own reproducer: the fault of strike 90 starting at (0, -10000)
// is the fault of strike 0 starting at (-10000, 0) turned by 90 degrees, and
// so are its fields on the grid, to the precision of the degree factor.
TEST(SurfaceTrace, StrikeNinetyIsStrikeZeroTurned) {
  const auto g = grid();
  const std::vector<values> s90 = run({{1.0, 0.0, -10000.0, 0.0, 20000.0, 10000.0, 90.0, 90.0, 180.0}}, g);
  const std::vector<values> s0 = run({{1.0, -10000.0, 0.0, 0.0, 20000.0, 10000.0, 0.0, 90.0, 180.0}}, g);
  // Point (x, y) of strike 0 is point (-y, x) of strike 90, with vectors and
  // tensors turned alike: u' = (-uy, ux, uz), e'xx = eyy, e'yy = exx,
  // e'xy = -exy, e'yz = exz, e'zx = -eyz, tilt' = (-tilt_y, tilt_x).
  auto turned = [](const values& a) {
    return values{-a[1], a[0], a[2], a[4], a[3], a[5], -a[6], a[8], -a[7], -a[10], a[9]};
  };
  // Relative to the largest displacement, or strain or tilt, on the grid.
  double scale[2] = {0, 0};
  for (const values& a : s0)
    for (int k = 0; k < 11; ++k) scale[k < 3 ? 0 : 1] = std::max(scale[k < 3 ? 0 : 1], std::fabs(a[k]));
  for (std::size_t i = 0; i < g.size(); ++i) {
    const std::size_t j =
        static_cast<std::size_t>((std::lround(g[i].x / 500) + 50) * 101 + (50 - std::lround(g[i].y / 500))); // (-y, x)
    ASSERT_TRUE(all_finite(s90[j]));
    const values want = turned(s0[i]);
    for (int k = 0; k < 11; ++k)
      EXPECT_NEAR(s90[j][k], want[k], 1e-5 * scale[k < 3 ? 0 : 1])
          << "quantity " << k << " at " << g[j].x << " " << g[j].y;
  }
}

// Beside the middle of the trace of a vertical strike-slip fault of 10 x 10 km
// at strike 0 the surface shear strain is -4.903e-5, the same to four digits
// from 1 cm to 1 m out: it comes from the fault's other edges, 5 and 10 km
// away, while a dislocation line at the surface strains nothing.
// Within the band of the edge (2^-21 of 10 km, 4.8 mm) the stations receive
// nothing; before, stations 2e-6 and 1e-5 m out gave NaN.
TEST(SurfaceTrace, BesideTheTraceTheStrainIsFiniteAndSmooth) {
  const std::vector<double> out = {2e-6, 1e-5, 1e-3, 1e-2, 0.1, 1.0};
  std::vector<point> pts;
  for (double y : out) pts.push_back({0, y});
  const std::vector<values> v = run({{1.0, -5000, 0, 0, 10000, 10000, 0, 90, 0}}, pts);
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(testing::Message() << out[i] << " m beside the trace");
    ASSERT_TRUE(all_finite(v[i]));
    if (out[i] < 4.8e-3) {
      for (double a : v[i]) EXPECT_EQ(a, 0.0);
    } else {
      EXPECT_NEAR(v[i][6], -4.903e-5, 0.0005e-5);
    }
  }
}

// A rectangle of 500 x 100 m at 100 m depth slipping at rake 30, seen from 10
// km: between dips of 89.999, 89.9999 and 90 degrees (and their mirror
// images beyond 90) the field changes by about cos(dip), 2e-5 at most. Before,
// the 1/cos terms of the surface correction cancelled catastrophically just
// above the vertical clamp: uy at (10000, 0) was 3.346e-5 at 90 and 1.162e-4
// at 89.9999 degrees.
TEST(SteepDip, FieldIsContinuousThroughTheVertical) {
  const std::vector<point> stations = {{0, 10000}, {10000, 0}, {7071, 7071}};
  const double dips[] = {90, 89.99999, 89.9999, 89.999, 90.0001, 90.001};
  for (double opening : {0.0, 0.7}) {
    SCOPED_TRACE(testing::Message() << "opening " << opening);
    std::vector<std::vector<values>> v;
    for (double dip : dips) v.push_back(run({{1.0, -250, 0, 100, 500, 100, 0, dip, 30, opening}}, stations));
    std::array<double, 11> scale{};
    for (const auto& at_dip : v)
      for (const values& a : at_dip)
        for (int k = 0; k < 11; ++k) scale[k] = std::max(scale[k], std::fabs(a[k]));
    for (std::size_t d = 1; d < v.size(); ++d) {
      SCOPED_TRACE(testing::Message() << "dip " << dips[d] << " against 90");
      for (std::size_t i = 0; i < stations.size(); ++i)
        for (int k = 0; k < 11; ++k)
          EXPECT_NEAR(v[d][i][k], v[0][i][k], 1e-4 * scale[k]) << "quantity " << k << " at station " << i;
    }
  }
}

// A model of 20 x 10 patches of 1 km on a fault of strike 30 reaching from 1 km
// to 11 km depth, slip varying from patch to patch, on a 41 x 41 grid: at
// 89.9999 degrees the median point is within 1e-5 of its values at 90 degrees
// (relative to the largest displacement, or the largest strain or tilt, of the
// point); before, it was off by 1.9 %. The largest true changes, about 5e-4,
// are at points on the surface line of the fault plane, where uz passes
// through 0 and tilting the plane by 1.7e-6 moves that line by 1.7 mm.
TEST(SteepDip, PatchModelAtNearlyVerticalDipMatchesTheVerticalOne) {
  auto model = [](double dip, double opening) {
    std::vector<rectangle> rects;
    const double phi = 30 * 3.141592653589793 / 180, delta = dip * 3.141592653589793 / 180;
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k < 10; ++k) {
        const double s = -10000 + 1000.0 * i, w = 1000.0 * k;
        const double xs = s * std::cos(phi) - w * std::cos(delta) * std::sin(phi);
        const double ys = s * std::sin(phi) + w * std::cos(delta) * std::cos(phi);
        rects.push_back({1.0 + 0.05 * i - 0.07 * k, xs, ys, 1000 + w * std::sin(delta), 1000, 1000, 30, dip,
                         20.0 * k - 5.0 * i, opening * (1 + 0.03 * k)});
      }
    }
    return rects;
  };
  std::vector<point> g;
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i) g.push_back({-30000.0 + 1500 * i, -30000.0 + 1500 * j});
  for (double opening : {0.0, 0.5}) {
    SCOPED_TRACE(testing::Message() << "opening " << opening);
    const std::vector<values> a = run(model(89.9999, opening), g), b = run(model(90, opening), g);
    std::vector<double> off;
    for (std::size_t i = 0; i < g.size(); ++i) {
      double disp = 0, deriv = 0;
      for (int k = 0; k < 11; ++k) (k < 3 ? disp : deriv) = std::max(k < 3 ? disp : deriv, std::fabs(b[i][k]));
      double worst = 0;
      for (int k = 0; k < 11; ++k) worst = std::max(worst, std::fabs(a[i][k] - b[i][k]) / (k < 3 ? disp : deriv));
      off.push_back(worst);
    }
    std::sort(off.begin(), off.end());
    EXPECT_LT(off[off.size() / 2], 1e-5);
    EXPECT_LT(off.back(), 1e-3);
    const std::string which = opening == 0 ? "" : "_with_opening";
    RecordProperty("median_relative_change" + which, testing::PrintToString(off[off.size() / 2]));
    RecordProperty("largest_relative_change" + which, testing::PrintToString(off.back()));
  }
}

} // namespace
} // namespace korva
