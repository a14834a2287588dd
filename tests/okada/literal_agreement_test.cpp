// The library's dc3d against the literal evaluation of the formulas
// (literal_dc3d.cpp), before the rounding to single precision, on every
// instruction-set path of the kernels (a path the processor lacks is skipped
// with a note):
// - with the kernels' scalar functions in the reference, the kernels perform its
//   operations exactly: every component is the reference's bits, on every path
//   and for the classic one-station form;
// - with the C library's functions, the reference proper, every displacement
//   is within 1e-6 of the pair's largest displacement and every derivative
//   within 1e-6 of its largest derivative (the kernels' stated bound), and on
//   the varied set within 1e-12 of it (where the mends apply, the largest
//   deviation is 7.1e-12).
//   The derivatives involve no atan or log: they agree exactly. Both with a floor of 1e-16 per unit of
//   dislocation, for results that are rounding noise themselves (a fault
//   lying in the surface moves nothing: both evaluations give noise of 1e-17).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "literal_dc3d.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d_block.hpp"

namespace korva {
namespace {

// A small deterministic generator, so that the cases are the same everywhere.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
  float in(double a, double b) { return static_cast<float>(a + (b - a) * next()); }
};

struct pair_case {
  float alpha, dip, x, y, z, depth, al1, al2, aw1, aw2, d1, d2;
};

std::string describe(const pair_case& c) {
  return testing::PrintToString(
      std::vector<float>{c.alpha, c.dip, c.x, c.y, c.z, c.depth, c.al1, c.al2, c.aw1, c.aw2, c.d1, c.d2});
}

// The largest deviations seen, relative to the pair's largest displacement
// and largest derivative.
struct deviation {
  double disp = 0, deriv = 0;
};

// Checks one pair on one path, with tight the bound of 1e-12 as well;
// returns false if singular.
bool check_pair(lane_set set, const pair_case& c, bool tight, deviation& worst) {
  c0_t c0;
  dccon0(static_cast<double>(c.alpha), static_cast<double>(c.dip), c0);
  int iret_lit = -1, iret_same = -1, iret = -1, iret_one = -1;
  const vec12 want = literal::dc3d(c0, c.x, c.y, c.z, c.depth, c.al1, c.al2, c.aw1, c.aw2, c.d1, c.d2, iret_lit);
  const vec12 same = literal::dc3d(c0, c.x, c.y, c.z, c.depth, c.al1, c.al2, c.aw1, c.aw2, c.d1, c.d2, iret_same,
                                   literal::kernel_scalar());
  const vec12 got = dc3d_unrounded_on(set, c0, c.x, c.y, c.z, c.depth, c.al1, c.al2, c.aw1, c.aw2, c.d1, c.d2, iret);
  dc3d_scratch w;
  w.c0 = c0;
  const vec12 one = dc3d_unrounded(w, c.x, c.y, c.z, c.depth, c.al1, c.al2, c.aw1, c.aw2, c.d1, c.d2, 0.0f, iret_one);
  SCOPED_TRACE("case " + describe(c));
  EXPECT_EQ(iret, iret_lit);
  EXPECT_EQ(iret_same, iret_lit);
  EXPECT_EQ(iret_one, iret_lit);
  EXPECT_EQ(std::memcmp(got.data(), same.data(), sizeof got), 0) << "not the reference's operations";
  EXPECT_EQ(std::memcmp(one.data(), same.data(), sizeof one), 0) << "one-station form";
  double scale[2] = {0, 0};
  for (int i = 0; i < 12; ++i) scale[i < 3 ? 0 : 1] = std::max(scale[i < 3 ? 0 : 1], std::fabs(want[i]));
  const double floor = 1e-16 * (std::fabs(c.d1) + std::fabs(c.d2));
  for (int i = 0; i < 12; ++i) {
    const int g = i < 3 ? 0 : 1;
    EXPECT_TRUE(std::isfinite(got[i])) << "component " << i;
    const double dev = std::fabs(got[i] - want[i]);
    EXPECT_LE(dev, 1e-6 * scale[g] + floor) << "component " << i << ": " << got[i] << " against " << want[i];
    if (tight) {
      EXPECT_LE(dev, 1e-12 * scale[g] + floor) << "component " << i << ": " << got[i] << " against " << want[i];
    }
    double& largest = g == 0 ? worst.disp : worst.deriv;
    if (scale[g] > 1e3 * floor) largest = std::max(largest, dev / scale[g]);
  }
  return iret == 0;
}

class LiteralAgreement : public testing::TestWithParam<lane_set> {
protected:
  void SetUp() override {
    if (!lane_set_available(GetParam())) GTEST_SKIP() << "the processor lacks this instruction set: path not tested";
  }
  void TearDown() override {
    if (IsSkipped()) return;
    RecordProperty("largest_displacement_deviation", testing::PrintToString(worst.disp));
    RecordProperty("largest_derivative_deviation", testing::PrintToString(worst.deriv));
    std::printf("largest deviations from the C-library reference: displacement %.3g, derivative %.3g of the pair's "
                "largest\n",
                worst.disp, worst.deriv);
  }
  deviation worst;
};

TEST_P(LiteralAgreement, OnAVariedSetOfRectanglesAndStations) {
  lcg g{12345};
  const float special_dips[] = {90, -90, 89.99995f, 0, 180, 45};
  int regular = 0;
  for (int n = 0; n < 3000; ++n) {
    pair_case c{};
    c.alpha = g.in(0.5, 0.9);
    c.dip = n % 10 < 6 ? special_dips[n % 10] : g.in(-10, 170);
    c.depth = n % 7 == 0 ? 0.0f : g.in(0, 8);
    c.al1 = n % 3 == 0 ? 0.0f : g.in(-5, 0), c.al2 = g.in(0.1, 10);
    c.aw1 = g.in(-6, -0.1), c.aw2 = n % 4 == 0 ? 0.0f : g.in(0, 2);
    c.d1 = n % 5 == 0 ? 0.0f : g.in(-2, 2), c.d2 = n % 5 == 1 ? 0.0f : g.in(-2, 2);
    c.x = g.in(-15, 15), c.y = g.in(-15, 15), c.z = n % 4 == 1 ? 0.0f : g.in(-10, 0);
    if (n % 11 == 0) c.x = c.al1 - g.in(0, 3); // behind the al1 end
    if (n % 13 == 0) c.y = 0;
    regular += check_pair(GetParam(), c, true, worst);
  }
  EXPECT_GT(regular, 2900);
}

// Where the mends of the formulas apply: dips near the vertical (both sides,
// either sign of the sine, both sides of the threshold of the near-vertical
// forms), stations beside edges and beyond their ends in the plane of the
// rectangle, where R + xi or R + eta cancel or vanish, and stations above the
// surface, where R + dtil can.
TEST_P(LiteralAgreement, WhereTheMendsApply) {
  const float dips[] = {75.4f, 75.6f, 78.5f, 89.9999f, 89.99f, 90.001f, 104.4f, -80, -89.999f, 270.01f, 60, 90};
  struct station {
    float x, y, z;
  };
  // A vertical or dipping rectangle of 3 x 2 at depth 4 (up-dip edge at w = 0).
  const station stations[] = {
      {1.5f, 1e-3f, -4},
      {1.5f, 2e-2f, -4.5f},
      {-1, 1e-4f, -4},
      {-2.5f, 0, -6},
      {0, 3e-4f, -7.5f},
      {3, 1e-3f, -9},
      {-40, 2e-3f, -4},
      {1.5f, 0.3f, 0},
      {400, -300, -2},
      {3.0001f, 0, -5},
      {1.5f, 1e-3f, 3},
      {-2, -1.7f, 1},
      {0.7f, 2, -3.5f},
      {1e-3f, -1e-3f, -5},
      {2.9f, 5e-3f, -5.9f},
      // Above the surface, where the near-vertical forms fall back to the
      // general ones (a reflected corner, a numerator N <= 0) and R + dtil
      // cancels.
      {-4.59369301e-4f, 3.92946927e-3f, 8.96293068f},
      {-0.286413312f, 1.72383664e-3f, 9.02834129f},
      {1.53410918e-4f, -1.01009035e-3f, 4.24701595f},
      {3.00301743f, 3.42103187e-3f, 7.44752359f},
  };
  int n = 0, regular = 0;
  for (float dip : dips) {
    for (const station& s : stations) {
      for (int shape = 0; shape < 2; ++shape) {
        const pair_case c{2.0f / 3.0f, dip,  s.x, s.y, s.z, 4, shape == 0 ? 0.0f : -1, 3, -2, shape == 0 ? 0.0f : 0.5f,
                          0.8f,        -0.6f};
        regular += check_pair(GetParam(), c, false, worst);
        ++n;
      }
    }
  }
  EXPECT_GT(regular, n * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Paths, LiteralAgreement, testing::Values(lane_set::sse2, lane_set::avx, lane_set::avx512),
                         [](const testing::TestParamInfo<lane_set>& p) {
                           return std::string(p.param == lane_set::sse2  ? "sse2"
                                              : p.param == lane_set::avx ? "avx"
                                                                         : "avx512");
                         });

} // namespace
} // namespace korva
