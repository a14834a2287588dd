// The special rules of dc3d and dc3d0: singular stations, stations on the
// negative prolongation of an edge, the zeroing of tiny offsets, the clamp of
// near-vertical dips, zero slip and the warning for a station above the
// surface.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/terminal.hpp"
#include "helpers.hpp"
#include "okada/dccon.hpp"

namespace korva::test {
namespace {

// A vertical rectangle in the plane y = 0, from depth 4 down to 6 and from
// x = 0 to x = 3, hanging from its upper edge as the route places it.
const rect vertical{2.0f / 3.0f, 4, 90, 0, 3, -2, 0, 1, 0.5f};
// The same rectangle opening as well.
const rect vertical_opening{2.0f / 3.0f, 4, 90, 0, 3, -2, 0, 1, 0.5f, 0.8f};

bool all_zero(const result& o) {
  for (float v : o.u)
    if (v != 0.0f) return false;
  return true;
}

bool all_finite(const result& o) {
  for (float v : o.u)
    if (!std::isfinite(v)) return false;
  return true;
}

bool bit_identical(const result& a, const result& b) {
  return a.iret == b.iret && std::memcmp(a.u.data(), b.u.data(), sizeof a.u) == 0;
}

std::string captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  flush_terminal();
  return testing::internal::GetCapturedStdout();
}

TEST(Dc3dSingular, StationOnAnEdgeOrCornerGivesZerosAndIret1) {
  struct edge_case {
    const char* label;
    float x, y, z;
  };
  const edge_case cases[] = {
      {"top edge", 1.5f, 0, -4},
      {"bottom edge", 1.5f, 0, -6},
      {"side edge at al1", 0, 0, -5},
      {"side edge at al2", 3, 0, -5},
      {"corner", 3, 0, -6},
      {"top edge within single-precision 1e-6 of the plane", 1.5f, 5e-7f, -4},
      {"side edge within single-precision 1e-6 along strike", 5e-7f, 0, -5},
  };
  for (const rect& r : {vertical, vertical_opening}) {
    for (const edge_case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.label << ", opening " << r.disl3);
      const result o = eval(r, c.x, c.y, c.z);
      EXPECT_EQ(o.iret, 1);
      EXPECT_TRUE(all_zero(o));
    }
    // Slightly more than 1e-6 off the plane: regular.
    EXPECT_EQ(eval(r, 1.5f, 2e-6f, -4).iret, 0);
  }
}

// The band within which a station is on an edge is 2^-21 (about 4 units in
// the last place of single precision) of the rectangle's scale, at least 1e-6:
// 9.5 mm for this 20 km x 10 km fault. Just outside it the station is regular
// and its values finite; before, stations between 1e-6 and a few millimetres
// from an edge gave NaN or values of any size.
TEST(Dc3dSingular, TheBandOfAnEdgeScalesWithTheRectangle) {
  const rect large{2.0f / 3.0f, 5000, 90, 0, 20000, -10000, 0, 1, 0.5f};
  struct band_case {
    const char* label;
    float x, y, z;
    bool singular;
  };
  const band_case cases[] = {
      {"beside the top edge, 5 mm", 7000, 5e-3f, -5000, true},
      {"beside the top edge, 2 cm", 7000, 2e-2f, -5000, false},
      {"in the plane above the top edge, 5 mm", 7000, 0, -4999.995f, true},
      {"in the plane above the top edge, 2 cm", 7000, 0, -4999.98f, false},
      {"beside a side edge, 5 mm", 20000.005f, 5e-3f, -9000, true},
      {"beside a side edge, 2 cm", 20000, -2e-2f, -9000, false},
      {"off a corner diagonally, 5 mm each way", -5e-3f, 5e-3f, -4999.995f, true},
      {"off a corner diagonally, 2 cm each way", -2e-2f, 2e-2f, -4999.98f, false},
      {"on the prolongation of the top edge, 5 mm beyond the corner", -5e-3f, 0, -5000, true},
      {"on the prolongation of the top edge, 2 cm beyond the corner", -2e-2f, 0, -5000, false},
  };
  for (const band_case& c : cases) {
    SCOPED_TRACE(c.label);
    const result o = eval(large, c.x, c.y, c.z);
    EXPECT_EQ(o.iret, c.singular ? 1 : 0);
    if (c.singular) {
      EXPECT_TRUE(all_zero(o));
    } else {
      EXPECT_TRUE(all_finite(o));
      EXPECT_FALSE(all_zero(o));
    }
  }
  // A rectangle of 3 m: the band is its floor, 1e-6.
  EXPECT_EQ(eval(vertical, 1.5f, 1.5e-6f, -4).iret, 0);
  EXPECT_EQ(eval(vertical, 1.5f, 1e-6f, -4).iret, 1);
}

// An offset of exactly single-precision 1e-6 passes dc3d's tests on the
// single-precision offsets but is zeroed by dccon2: a station that close to a
// corner then has R = 0 there, which the corner formulas cannot take. It is
// singular like a station on the corner itself, not evaluated with constants
// left over from another corner.
TEST(Dc3dSingular, StationWithin1e6OfACornerIsSingular) {
  const result o = eval(vertical, 1e-6f, 1e-6f, -4);
  EXPECT_EQ(o.iret, 1);
  EXPECT_TRUE(all_zero(o));
  EXPECT_EQ(eval(vertical, 1e-6f, 4e-6f, -4).iret, 0);
}

// Above the surface the image of the upper edge is singular while the real
// source is regular: the whole result is zero all the same.
TEST(Dc3dSingular, SingularImageBlockZeroesEverything) {
  result o;
  const std::string out = captured([&] { o = eval(vertical, 1.5f, 0, 4); });
  EXPECT_EQ(o.iret, 1);
  EXPECT_TRUE(all_zero(o));
  EXPECT_EQ(out, " ** POSITIVE Z WAS GIVEN IN SUB-DC3D\n");
}

// In the plane of the rectangle but off it, the field is continuous: the
// value on the prolongation of an edge is the mean of its neighbours just off
// the plane. Beyond the al1 end of the upper and lower edges R + xi vanishes
// (kxi), below the aw1 end of the side edges R + eta vanishes (ket); beyond
// the other ends neither does.
TEST(Dc3dProlongations, InPlaneStationsBeyondTheEdgesAreRegular) {
  struct prolongation {
    const char* label;
    rect r;
    float x, y, z;
    float nx, ny, nz; // unit normal of the rectangle's plane
  };
  // A rectangle dipping 60 degrees whose upper edge is at depth 2: the in-plane
  // point at w = -2 * 1.5 (below the lower edge) lies at y = w cos 60, depth
  // 2 - w sin 60.
  const rect dipping{2.0f / 3.0f, 2, 60, 0, 3, -2, 0, 1, 0.5f};
  const rect dipping_opening{2.0f / 3.0f, 2, 60, 0, 3, -2, 0, 0, 0, 1};
  const float w = -3.0f;
  const float c60 = 0.5f, s60 = static_cast<float>(std::sqrt(3.0) / 2);
  const prolongation cases[] = {
      {"upper edge beyond al1", vertical, -1, 0, -4, 0, 1, 0},
      {"lower edge beyond al1", vertical, -1, 0, -6, 0, 1, 0},
      {"upper edge beyond al2", vertical, 4, 0, -4, 0, 1, 0},
      {"side edge beyond aw1", vertical, 0, 0, -7, 0, 1, 0},
      {"side edge beyond aw2", vertical, 3, 0, -3, 0, 1, 0},
      {"lower edge beyond al1, dip 60", dipping, -1, static_cast<float>(-2 * c60), -2 - 2 * s60, 0, s60, -c60},
      {"side edge beyond aw1, dip 60", dipping, 0, w * c60, -2 + w * s60, 0, s60, -c60},
      {"opening: upper edge beyond al1", vertical_opening, -1, 0, -4, 0, 1, 0},
      {"opening: lower edge beyond al1", vertical_opening, -1, 0, -6, 0, 1, 0},
      {"opening: side edge beyond aw1", vertical_opening, 0, 0, -7, 0, 1, 0},
      {"opening: lower edge beyond al1, dip 60", dipping_opening, -1, static_cast<float>(-2 * c60), -2 - 2 * s60, 0,
       s60, -c60},
      {"opening: side edge beyond aw1, dip 60", dipping_opening, 0, w * c60, -2 + w * s60, 0, s60, -c60},
  };
  const float off = 1e-3f;
  for (const prolongation& c : cases) {
    SCOPED_TRACE(c.label);
    const result o = eval(c.r, c.x, c.y, c.z);
    EXPECT_EQ(o.iret, 0);
    ASSERT_TRUE(all_finite(o));
    const result a = eval(c.r, c.x + off * c.nx, c.y + off * c.ny, c.z + off * c.nz);
    const result b = eval(c.r, c.x - off * c.nx, c.y - off * c.ny, c.z - off * c.nz);
    const double disp_scale = max_abs(a, 0, 3), grad_scale = max_abs(a, 3, 12);
    for (int i = 0; i < 12; ++i) {
      const double mean = 0.5 * (static_cast<double>(a.u[i]) + b.u[i]);
      EXPECT_NEAR(o.u[i], mean, 2e-3 * (i < 3 ? disp_scale : grad_scale)) << "output " << i;
    }
  }
}

// An offset of exactly single-precision 1e-6 passes dc3d's own test (it is not
// below 9.999999974752427e-07) but falls below dccon2's double 1e-6: dccon2
// writes the zero back, and every later corner and the image block see it.
// The results are then those of an offset of exactly 0.
TEST(Dc3dZeroing, TinyOffsetsAreExactlyZeroThroughTheWholeEvaluation) {
  // al2 = 64: x - al2 is the same single-precision number for x = 0 and for
  // x = 1e-6, so only xi1 tells the two stations apart.
  const rect r{2.0f / 3.0f, 4, 70, 0, 64, -2, 0, 1, 0.5f};
  const float tiny = 1e-6f;
  EXPECT_TRUE(bit_identical(eval(r, tiny, 1, -1), eval(r, 0, 1, -1)));
  // Below dc3d's own threshold.
  EXPECT_TRUE(bit_identical(eval(r, 5e-7f, 1, -1), eval(r, 0, 1, -1)));
  // A larger offset does change the result.
  EXPECT_FALSE(bit_identical(eval(r, 4e-6f, 1, -1), eval(r, 0, 1, -1)));

  // Distance from the plane of a vertical rectangle: q = y exactly, p does
  // not depend on y. The station lies beside the fault itself (depth 5 of
  // 4 to 6): only there is a tiny distance from the plane snapped to 0.
  EXPECT_TRUE(bit_identical(eval(vertical, 1, tiny, -5), eval(vertical, 1, 0, -5)));
  EXPECT_FALSE(bit_identical(eval(vertical, 1, 4e-6f, -5), eval(vertical, 1, 0, -5)));
}

TEST(Dc3d0Zeroing, TinyOffsetsAreExactlyZero) {
  const point p{2.0f / 3.0f, 4, 70, 1, 0.5f};
  EXPECT_TRUE(bit_identical(eval(p, 1e-6f, 1, -1), eval(p, 0, 1, -1)));
  EXPECT_TRUE(bit_identical(eval(p, 2, -5e-7f, -1), eval(p, 2, 0, -1)));
  EXPECT_FALSE(bit_identical(eval(p, 4e-6f, 1, -1), eval(p, 0, 1, -1)));
}

TEST(Dc3d0Singular, StationAtTheSourceGivesZerosAndIret1) {
  const point p{2.0f / 3.0f, 4, 70, 1, 0.5f};
  for (float x : {0.0f, 5e-7f}) {
    SCOPED_TRACE(x);
    const result o = eval(p, x, -x, -4);
    EXPECT_EQ(o.iret, 1);
    EXPECT_TRUE(all_zero(o));
  }
}

TEST(Dccon0, NearVerticalDipsAreClampedToExactlyVertical) {
  struct clamp_case {
    double dip;
    double sd, cd, cdcd, c2d;
  };
  const clamp_case cases[] = {
      {90, 1, 0, 0, -1},
      {-90, -1, 0, 0, -1},
      {270, -1, 0, 0, -1},
      {90.00005, 1, 0, 0, -1}, // cos is -8.7e-7: still clamped
  };
  for (const clamp_case& c : cases) {
    SCOPED_TRACE(c.dip);
    c0_t c0;
    dccon0(2.0 / 3.0, c.dip, c0);
    EXPECT_EQ(c0.sd, c.sd);
    EXPECT_EQ(c0.cd, c.cd);
    EXPECT_EQ(c0.sdsd, 1.0);
    EXPECT_EQ(c0.cdcd, c.cdcd);
    EXPECT_EQ(c0.sdcd, 0.0);
    EXPECT_EQ(c0.s2d, 0.0);
    EXPECT_EQ(c0.c2d, c.c2d);
  }
  c0_t c0;
  dccon0(2.0 / 3.0, 89.9, c0); // cos 1.7e-3: not clamped
  EXPECT_EQ(c0.cd, std::cos(89.9 * 0.017453292519943295));
  EXPECT_EQ(c0.alp3, (1 - 2.0 / 3.0) / (2.0 / 3.0));
}

// The vertical forms of the B kernel are the limits of the general ones: a
// dip just short of 90 degrees gives nearly the same field.
TEST(Dc3dVertical, ClampedFormsAreTheLimitOfTheGeneralOnes) {
  for (float d1 : {1.0f, 0.0f}) {
    rect v{2.0f / 3.0f, 3, 90, -1, 2, -2, 0, d1, 1 - d1};
    rect n = v;
    n.dip = 89.99f;
    for (float z : {0.0f, -2.0f}) {
      const result a = eval(v, 1.5f, 2, z), b = eval(n, 1.5f, 2, z);
      const double disp_scale = max_abs(a, 0, 3), grad_scale = max_abs(a, 3, 12);
      for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(a.u[i], b.u[i], 1e-3 * (i < 3 ? disp_scale : grad_scale)) << "output " << i;
      }
    }
  }
}

TEST(ZeroSlip, GivesZerosWithIret0) {
  rect r{2.0f / 3.0f, 4, 70, 0, 3, -2, 0, 0, 0};
  const result o = eval(r, 1, 2, -1);
  EXPECT_EQ(o.iret, 0);
  EXPECT_TRUE(all_zero(o));
  const point p{2.0f / 3.0f, 4, 70, 0, 0};
  const result q = eval(p, 1, 2, -1);
  EXPECT_EQ(q.iret, 0);
  EXPECT_TRUE(all_zero(q));
}

// A station above the surface: one warning line per call on standard output,
// results computed all the same. The surface itself is not above it.
TEST(PositiveZ, WarnsOncePerCallAndStillEvaluates) {
  const rect r{2.0f / 3.0f, 4, 70, 0, 3, -2, 0, 1, 0.5f};
  const point p{2.0f / 3.0f, 5, 70, 1, 0.5f};
  result a, b;
  EXPECT_EQ(captured([&] { a = eval(r, 3, 2, 1); }), " ** POSITIVE Z WAS GIVEN IN SUB-DC3D\n");
  EXPECT_EQ(a.iret, 0);
  EXPECT_TRUE(all_finite(a));
  EXPECT_FALSE(all_zero(a));
  EXPECT_EQ(captured([&] { b = eval(p, 3, 2, 1); }), "0** POSITIVE Z WAS GIVEN IN SUB-DC3D0\n");
  EXPECT_EQ(b.iret, 0);
  EXPECT_TRUE(all_finite(b));
  EXPECT_EQ(captured([&] {
              eval(r, 3, 2, 0);
              eval(p, 3, 2, 0);
              eval(r, 3, 2, -0.0f);
            }),
            "");
}

} // namespace
} // namespace korva::test
