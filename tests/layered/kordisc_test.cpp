// Cutting rectangles into weighted point sources.
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "layered/discretise.hpp"
#include "layered_fixture.hpp"

namespace korva::test {
namespace {

using rect = rectangle;

// The double couple of a fault with strike phi, dip delta, rake lambda (x
// along strike 0, y along strike 90, z down) from its normal n and slip
// direction v: M = n v + v n. Returns xy, xz, zz, (xx - yy)/2, yz.
std::array<double, 5> double_couple(double strike, double dip, double rake) {
  const double f = strike * deg2rad_single, d = dip * deg2rad_single, l = rake * deg2rad_single;
  const double n[3] = {-std::sin(d) * std::sin(f), std::sin(d) * std::cos(f), -std::cos(d)};
  const double v[3] = {std::cos(l) * std::cos(f) + std::cos(d) * std::sin(l) * std::sin(f),
                       std::cos(l) * std::sin(f) - std::cos(d) * std::sin(l) * std::cos(f), -std::sin(l) * std::sin(d)};
  auto m = [&](int i, int j) { return n[i] * v[j] + n[j] * v[i]; };
  return {m(0, 1), m(0, 2), m(2, 2), (m(0, 0) - m(1, 1)) / 2, m(1, 2)};
}

class Kordisc : public ::testing::Test {
protected:
  void SetUp() override { warnings.nwarn = 0; }
  void set_rectangles(std::initializer_list<rect> list) { rects.assign(list); }
  // Cuts the first nrect rectangles; the point sources go to ps.
  int run(int nrect, double zsmin, double zsmax, double dr, double dzs) {
    terminal_sink sink;
    const std::span<const rectangle> first(rects.data(), static_cast<size_t>(nrect));
    out = terminal_of([&] { ps = kordisc(first, zsmin, zsmax, dr, dzs, sink); });
    return static_cast<int>(ps.size());
  }
  std::vector<rectangle> rects;
  point_sources ps;
  std::string out;
};

TEST_F(Kordisc, PatchesOfADippingRectangle) {
  // 2500 / 1000 rounds up to 3 patches down dip; 1000 / sin 60 is not below dr.
  set_rectangles({{2, 100, -50, 3000, 4000, 2500, 30, 60, 45}});
  ASSERT_EQ(run(1, 0, 10000, 1000, 1000), 12);
  EXPECT_EQ(out, " ... discretise rectangular plane sources:\n"
                 " the  1. rectangle =>     12 point sources.\n"
                 " ------------------------------------------------\n"
                 " the total number of point sources:      12\n");
  const double dw = 2500.0 / 3, m = 2 * 1000 * dw;
  const double f = 30 * deg2rad_single, d = 60 * deg2rad_single;
  const auto dc = double_couple(30, 60, 45);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const double s = (k / 3 + 0.5) * 1000, down = (k % 3 + 0.5) * dw;
    EXPECT_NEAR(ps.x[static_cast<size_t>(k)], 100 + s * std::cos(f) - down * std::cos(d) * std::sin(f), 1e-9);
    EXPECT_NEAR(ps.y[static_cast<size_t>(k)], -50 + s * std::sin(f) + down * std::cos(d) * std::cos(f), 1e-9);
    EXPECT_NEAR(ps.z[static_cast<size_t>(k)], 3000 + down * std::sin(d), 1e-9);
    for (int w = 0; w < 5; ++w)
      EXPECT_NEAR(ps.w[static_cast<size_t>(k)][static_cast<size_t>(w)], m * dc[static_cast<size_t>(w)], 1e-12 * m);
  }
  EXPECT_NEAR(ps.z[static_cast<size_t>(1)] - ps.z[static_cast<size_t>(0)], dw * std::sin(d), 1e-9);
  EXPECT_EQ(warnings.nwarn, 0);
}

TEST_F(Kordisc, WeightsAreTheDoubleCoupleForEveryOrientation) {
  for (double strike : {0.0, 37.0, 90.0, 200.0, 333.0})
    for (double dip : {0.0, 15.0, 45.0, 72.0, 90.0})
      for (double rake : {-90.0, 0.0, 30.0, 90.0, 180.0}) {
        set_rectangles({{1, 0, 0, 5000, 0, 0, strike, dip, rake}});
        ASSERT_EQ(run(1, 0, 1e4, 1000, 1000), 1);
        const auto dc = double_couple(strike, dip, rake);
        for (int w = 0; w < 5; ++w) ASSERT_NEAR(ps.w[0][static_cast<size_t>(w)], dc[static_cast<size_t>(w)], 1e-15);
      }
}

TEST_F(Kordisc, StepsCountsAndScalesOfDegenerateAndSteepRectangles) {
  struct Case {
    const char* label;
    rect r;
    double dr, dzs;
    int nps;
    double m;      // weight scale: w3 / (sin rake sin 2 dip) or w1 for rake 0, dip 90, strike 45
    double z_last; // depth of the last point source
  };
  const double sd45 = std::sin(45 * deg2rad_single);
  const Case cases[] = {
      // Vertical, dzs < dr: the down-dip step is dzs, 10 patches of 500.
      {"vertical with a finer depth step", {1, 0, 0, 0, 2000, 5000, 45, 90, 0}, 1000, 500, 20, 1e3 * 500, 4750},
      // Horizontal: the down-dip step is dr and every source lies at zs.
      {"horizontal", {1, 0, 0, 2500, 3000, 3000, 45, 0, 0}, 1000, 10, 9, 1e6, 2500},
      {"a point", {3, 0, 0, 800, 0, 0, 45, 90, 0}, 1000, 1000, 1, 3, 800},
      {"a horizontal line", {2, 0, 0, 800, 2600, 0, 45, 90, 0}, 1000, 1000, 3, 2 * 2600.0 / 3, 800},
      {"a vertical line", {2, 0, 0, 800, 0, 900, 45, 90, 0}, 1000, 1000, 1, 2 * 900, 1250},
      // 45 degrees: 1000 / sin 45 > dr, so the step stays dr; 1499 / 1000 rounds to 1.
      {"a short dipping side", {1, 0, 0, 100, 1000, 1499, 45, 45, 0}, 1000, 1000, 1, 1000 * 1499.0, 100 + 749.5 * sd45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    set_rectangles({c.r});
    ASSERT_EQ(run(1, 0, 1e5, c.dr, c.dzs), c.nps);
    // Strike 45 and rake 0: w1 = M sin(dip) cos(90 deg) ~ 0 and w4 = -M sin(dip) sin(90 deg).
    const double sdip = std::sin(c.r.dip * deg2rad_single);
    if (sdip > 0) {
      EXPECT_NEAR(-ps.w[static_cast<size_t>(c.nps - 1)][3] / sdip, c.m, 1e-9 * c.m);
    }
    EXPECT_NEAR(ps.z[static_cast<size_t>(c.nps - 1)], c.z_last, 1e-9);
  }
}

TEST_F(Kordisc, NoRectangles) {
  EXPECT_EQ(run(0, 0, 1, 1, 1), 0);
  EXPECT_EQ(out, " ... discretise rectangular plane sources:\n"
                 " ------------------------------------------------\n"
                 " the total number of point sources:       0\n");
}

TEST_F(Kordisc, DepthWarningsPerPointSourceOutsideTheGridAndAStep) {
  // Grid 2000 .. 4000 with steps of 500: sources above 1500 or below 4500 warn.
  // A vertical rectangle from 1000 to 5000 down with steps of 500: centres at
  // 1250, 1750, ..., 4750: 1250 is too shallow, 4750 too deep; 1750 and 4250 pass.
  set_rectangles({{1, 0, 0, 1000, 1000, 4000, 0, 90, 0}});
  ASSERT_EQ(run(1, 2000, 4000, 1000, 500), 8);
  EXPECT_EQ(count_of(out, "  Warning: parts of source rectangles shallower\n"
                          "           than the Green function grids!\n"),
            1);
  EXPECT_EQ(count_of(out, "  Warning: parts of source rectangles deeper\n"
                          "           than the Green function grids!\n"),
            1);
  EXPECT_EQ(warnings.nwarn, 2);
  // Both kept in the record: the superposition ignores them.
  EXPECT_NEAR(ps.z[static_cast<size_t>(0)], 1250, 1e-9);
  EXPECT_NEAR(ps.z[static_cast<size_t>(7)], 4750, 1e-9);
}

TEST_F(Kordisc, ARectangleOfAMillionPatchesFillsTheRecordAndOneMoreStopsTheRun) {
  // 1000 x 1000 patches: no warning, the count shown as six asterisks.
  set_rectangles({{1, 0, 0, 0, 1e6, 1e6, 0, 90, 0}, {1, 0, 0, 0, 0, 0, 0, 90, 0}, {1, 0, 0, 0, 0, 0, 0, 90, 0}});
  ASSERT_EQ(run(1, 0, 1e7, 1000, 1000), NPSMAX);
  EXPECT_EQ(out, " ... discretise rectangular plane sources:\n"
                 " the  1. rectangle => ****** point sources.\n"
                 " ------------------------------------------------\n"
                 " the total number of point sources: 1000000\n");
  EXPECT_EQ(warnings.nwarn, 0);
  // Two more points: the run stops before any point source is placed, with
  // the count it would have needed; no rectangle is left out silently.
  EXPECT_EQ(message_of<stop_error>([&] { run(3, 0, 1e7, 1000, 1000); }),
            " Error in kordisc: 1000002 point sources needed, NPSMAX is 1000000!");
  EXPECT_EQ(warnings.nwarn, 0);
}

// The capacity is checked on the whole run before anything is placed: many
// rectangles that each fit, the 1000 rectangles of 20 x 20 km on a
// 100 m grid (only the first 25 were used once), and counts far beyond any
// integer, all stop with the count needed.
TEST_F(Kordisc, RunsBeyondTheCapacityStopWithTheCountNeeded) {
  struct Case {
    const char* label;
    std::vector<rect> rects;
    double dr, dzs;
    const char* message;
  };
  const Case cases[] = {
      {"1000 rectangles of 20 x 20 km, 100 m steps", std::vector<rect>(1000, rect{1, 0, 0, 0, 20000, 20000, 0, 90, 0}),
       100, 100, " Error in kordisc: 40000000 point sources needed, NPSMAX is 1000000!"},
      // 500 x 500 patches of 100 m would fit; the down-dip step of 10 / sin 30 = 20 m makes 500 x 2500.
      {"a dipping rectangle: the down-dip step shrinks to dzs / sin(dip)",
       {{1, 0, 0, 0, 50000, 50000, 0, 30, 0}},
       100,
       10,
       " Error in kordisc: 1250000 point sources needed, NPSMAX is 1000000!"},
      {"a product of patch counts beyond any double",
       {{1, 0, 0, 0, 1e300, 1e300, 0, 0, 0}},
       1,
       1,
       " Error in kordisc: more than 1e308 point sources needed, NPSMAX is 1000000!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    rects = c.rects;
    EXPECT_EQ(message_of<stop_error>([&] { run(static_cast<int>(rects.size()), 0, 1e9, c.dr, c.dzs); }), c.message);
    EXPECT_EQ(warnings.nwarn, 0);
  }
  // Just beyond 2^53: rounded to four digits.
  set_rectangles({{1, 0, 0, 0, 1e16, 1e3, 0, 0, 0}});
  EXPECT_EQ(message_of<stop_error>([&] { run(1, 0, 1e9, 1, 1000); }),
            " Error in kordisc: 1e+19 point sources needed, NPSMAX is 1000000!");
}

TEST_F(Kordisc, RectangleNumbersBeyondTwoColumns) {
  rects.assign(100, rect{1, 0, 0, 0, 0, 0, 0, 90, 0});
  ASSERT_EQ(run(100, 0, 1, 1, 1), 100);
  EXPECT_NE(out.find(" the 99. rectangle =>      1 point sources.\n"
                     " the **. rectangle =>      1 point sources.\n"),
            std::string::npos);
}

} // namespace
} // namespace korva::test
