// The library's dc3d against the literal evaluation of the formulas
// (literal_dc3d.cpp), before the rounding to single precision: on a varied
// set of rectangles and stations every component agrees to 1e-12 of the
// scale of its group (displacements, derivatives) in that case, with a floor
// of 1e-16 per unit of dislocation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "literal_dc3d.hpp"
#include "app/okada_entry.hpp"
#include "okada/dc3d.hpp"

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

TEST(LiteralAgreement, Dc3dAgreesWithTheLiteralFormulas) {
  lcg g{12345};
  const float special_dips[] = {90, -90, 89.99995f, 0, 180, 45};
  int regular = 0;
  for (int n = 0; n < 3000; ++n) {
    const float alpha = g.in(0.5, 0.9);
    const float dip = n % 10 < 6 ? special_dips[n % 10] : g.in(-10, 170);
    const float depth = n % 7 == 0 ? 0.0f : g.in(0, 8);
    const float al1 = n % 3 == 0 ? 0.0f : g.in(-5, 0), al2 = g.in(0.1, 10);
    const float aw1 = g.in(-6, -0.1), aw2 = n % 4 == 0 ? 0.0f : g.in(0, 2);
    const float d1 = n % 5 == 0 ? 0.0f : g.in(-2, 2), d2 = n % 5 == 1 ? 0.0f : g.in(-2, 2);
    float x = g.in(-15, 15), y = g.in(-15, 15), z = n % 4 == 1 ? 0.0f : g.in(-10, 0);
    if (n % 11 == 0) x = al1 - g.in(0, 3);  // behind the al1 end
    if (n % 13 == 0) y = 0;
    dc3d_scratch w;
    dccon0(static_cast<double>(alpha), static_cast<double>(dip), w.c0);
    int iret_lit = -1, iret = -1;
    const vec12 want = literal::dc3d(w.c0, x, y, z, depth, al1, al2, aw1, aw2, d1, d2, iret_lit);
    const vec12 got = dc3d_unrounded(w, x, y, z, depth, al1, al2, aw1, aw2, d1, d2, 0.0f, iret);
    int iret_sse2 = -1;
    const vec12 sse2 = dc3d_unrounded_sse2(w.c0, x, y, z, depth, al1, al2, aw1, aw2, d1, d2, iret_sse2);
    SCOPED_TRACE(testing::Message() << "case " << n << ": alpha " << alpha << " dip " << dip << " depth " << depth
                                    << " al " << al1 << " " << al2 << " aw " << aw1 << " " << aw2 << " disl " << d1
                                    << " " << d2 << " station " << x << " " << y << " " << z);
    ASSERT_EQ(iret, iret_lit);
    ASSERT_EQ(iret_sse2, iret_lit);
    if (iret == 0) ++regular;
    double scale[2] = {0, 0};
    for (int i = 0; i < 12; ++i) scale[i < 3 ? 0 : 1] = std::max(scale[i < 3 ? 0 : 1], std::fabs(want[i]));
    for (int i = 0; i < 12; ++i) {
      // The floor covers results that are rounding noise themselves (a
      // component zero by symmetry, a fault lying in the surface).
      const double floor = 1e-16 * (std::fabs(d1) + std::fabs(d2));
      ASSERT_NEAR(got[i], want[i], 1e-12 * scale[i < 3 ? 0 : 1] + floor) << "component " << i;
      // The corner lanes perform the literal operations in the literal
      // order, so today the agreement is exact, for either lane width.
      EXPECT_EQ(got[i], want[i]) << "component " << i;
      // Two lanes (SSE2) and, where the processor has AVX, four.
      EXPECT_EQ(sse2[i], want[i]) << "component " << i;
    }
  }
  EXPECT_GT(regular, 2900);
}

// Where the mends of the formulas apply, the corner lanes still perform the
// literal operations: dips near the vertical (both sides, either sign of the
// sine, both sides of the threshold of the near-vertical forms), stations
// beside edges and beyond their ends in the plane of the rectangle, where
// R + xi or R + eta cancel or vanish, and stations above the surface, where
// R + dtil can.
TEST(LiteralAgreement, Dc3dAgreesWhereTheMendsApply) {
  const float dips[] = {75.4f, 75.6f, 78.5f, 89.9999f, 89.99f, 90.001f, 104.4f, -80, -89.999f, 270.01f, 60, 90};
  struct station {
    float x, y, z;
  };
  // A vertical or dipping rectangle of 3 x 2 at depth 4 (up-dip edge at w = 0).
  const station stations[] = {
      {1.5f, 1e-3f, -4},     {1.5f, 2e-2f, -4.5f}, {-1, 1e-4f, -4},   {-2.5f, 0, -6},      {0, 3e-4f, -7.5f},
      {3, 1e-3f, -9},        {-40, 2e-3f, -4},      {1.5f, 0.3f, 0},   {400, -300, -2},     {3.0001f, 0, -5},
      {1.5f, 1e-3f, 3},      {-2, -1.7f, 1},        {0.7f, 2, -3.5f},  {1e-3f, -1e-3f, -5}, {2.9f, 5e-3f, -5.9f},
      // Above the surface, where the near-vertical forms fall back to the
      // general ones (a reflected corner, a numerator N <= 0) and R + dtil
      // cancels.
      {-4.59369301e-4f, 3.92946927e-3f, 8.96293068f}, {-0.286413312f, 1.72383664e-3f, 9.02834129f},
      {1.53410918e-4f, -1.01009035e-3f, 4.24701595f}, {3.00301743f, 3.42103187e-3f, 7.44752359f},
  };
  int n = 0, regular = 0;
  for (float dip : dips) {
    for (const station& s : stations) {
      for (int shape = 0; shape < 2; ++shape) {
        const float al1 = shape == 0 ? 0.0f : -1, al2 = 3, aw1 = -2, aw2 = shape == 0 ? 0.0f : 0.5f;
        dc3d_scratch w;
        dccon0(2.0 / 3.0, static_cast<double>(dip), w.c0);
        SCOPED_TRACE(testing::Message() << "dip " << dip << " station " << s.x << " " << s.y << " " << s.z
                                        << " shape " << shape);
        int iret_lit = -1, iret = -1, iret_sse2 = -1;
        const vec12 want = literal::dc3d(w.c0, s.x, s.y, s.z, 4, al1, al2, aw1, aw2, 0.8f, -0.6f, iret_lit);
        const vec12 got = dc3d_unrounded(w, s.x, s.y, s.z, 4, al1, al2, aw1, aw2, 0.8f, -0.6f, 0.0f, iret);
        const vec12 sse2 = dc3d_unrounded_sse2(w.c0, s.x, s.y, s.z, 4, al1, al2, aw1, aw2, 0.8f, -0.6f, iret_sse2);
        ASSERT_EQ(iret, iret_lit);
        ASSERT_EQ(iret_sse2, iret_lit);
        regular += iret == 0;
        ++n;
        for (int i = 0; i < 12; ++i) {
          EXPECT_TRUE(std::isfinite(got[i])) << "component " << i;
          EXPECT_EQ(got[i], want[i]) << "component " << i;
          EXPECT_EQ(sse2[i], want[i]) << "component " << i;
        }
      }
    }
  }
  EXPECT_GT(regular, n * 9 / 10);
}

} // namespace
} // namespace korva
