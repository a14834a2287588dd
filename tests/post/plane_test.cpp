// Receiver planes: the exact degree functions, the vectors of a plane worked
// out by hand from the frame (x north, y east, z down), and the way back from
// vectors to korva's ranges of strike, dip and rake.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "helpers.hpp"
#include "post/plane.hpp"

namespace korva::test {
namespace {

TEST(Degrees, SineAndCosineAreExactAtQuarterTurnsAndHalfTurnsNegateExactly) {
  struct quarter {
    double degrees, sin, cos;
  };
  const quarter quarters[] = {{0, 0, 1},    {90, 1, 0},    {180, 0, -1}, {270, -1, 0}, {360, 0, 1},
                              {-90, -1, 0}, {-180, 0, -1}, {450, 1, 0},  {-720, 0, 1}, {1e6 * 360 + 90, 1, 0}};
  for (const quarter& q : quarters) {
    SCOPED_TRACE(q.degrees);
    const sin_cos sc = sincos_degrees(q.degrees);
    EXPECT_EQ(sc.sin, q.sin);
    EXPECT_EQ(sc.cos, q.cos);
  }
  // Angles with short binary fractions, so that a + 180 and a - 720 are
  // themselves exact.
  for (double a : {0.125, 17.25, 29.515625, 44.9990234375, 45.0, 45.0009765625, 89.5, 123.4375, -61.75, 359.875}) {
    SCOPED_TRACE(a);
    const sin_cos sc = sincos_degrees(a);
    // Against the library in extended precision: within an ulp of 1.
    const long double x = a * std::numbers::pi_v<long double> / 180;
    EXPECT_NEAR(sc.sin, static_cast<double>(std::sin(x)), 1.2e-16);
    EXPECT_NEAR(sc.cos, static_cast<double>(std::cos(x)), 1.2e-16);
    // Whole turns and half turns change nothing but signs, bit for bit.
    const sin_cos half = sincos_degrees(a + 180), turn = sincos_degrees(a - 720);
    EXPECT_EQ(half.sin, -sc.sin);
    EXPECT_EQ(half.cos, -sc.cos);
    EXPECT_EQ(turn.sin, sc.sin);
    EXPECT_EQ(turn.cos, sc.cos);
  }
}

TEST(Degrees, ArcTangentIsExactOnTheAxesAndAgreesWithTheLibraryElsewhere) {
  EXPECT_EQ(atan2_degrees(0.0, 1.0), 0.0);
  EXPECT_EQ(atan2_degrees(2.0, 0.0), 90.0);
  EXPECT_EQ(atan2_degrees(0.0, -3.0), 180.0);
  EXPECT_EQ(atan2_degrees(-0.0, -3.0), -180.0);
  EXPECT_EQ(atan2_degrees(-1.0, 0.0), -90.0);
  numbers r(7);
  for (int i = 0; i < 1000; ++i) {
    const double y = r.between(-5, 5), x = r.between(-5, 5);
    EXPECT_NEAR(atan2_degrees(y, x), std::atan2(y, x) * 180 / pi, 1e-13) << y << ' ' << x;
    EXPECT_NEAR(atan2_degrees(std::fabs(y), std::fabs(x)) + atan2_degrees(std::fabs(x), std::fabs(y)), 90.0, 3e-14);
  }
}

// Every vector worked out by hand. The hanging wall lies on the right of the
// strike (above a dipping plane); the normal points into it; the slip is
// that block's motion.
TEST(Plane, VectorsOfHandWorkedPlanes) {
  const double h = std::sqrt(0.5), r3 = std::sqrt(3.0) / 2;
  struct plane_case {
    const char* label;
    plane_angles a;
    vec3 s, d, n, u;
  };
  const plane_case cases[] = {
      // Strike north, vertical: the east block is the hanging wall; rake 0
      // moves it north (left-lateral seen from the west block).
      {"north, vertical, left-lateral", {0, 90, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
      // Horizontal: the upper block moves along the strike.
      {"horizontal", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
      // Strike east, dipping 30 degrees to the south (right of east); the
      // southern, upper block rises north over the footwall: a thrust.
      {"east, 30 south, thrust", {90, 30, 90}, {0, 1, 0}, {-r3, 0, 0.5}, {-0.5, 0, -r3}, {r3, 0, -0.5}},
      // Strike north-east, dipping 60 to the south-east, normal slip down the dip.
      {"north-east, normal",
       {45, 60, -90},
       {h, h, 0},
       {-h * 0.5, h * 0.5, r3},
       {-h * r3, h * r3, -0.5},
       {-h * 0.5, h * 0.5, r3}},
      // Strike south, dipping 45 west; rake 180 moves the western block north:
      // right-lateral.
      {"south, 45 west, right-lateral", {180, 45, 180}, {-1, 0, 0}, {0, -h, h}, {0, -h, -h}, {1, 0, 0}},
      // Strike west, vertical: the north block is the hanging wall; rake 30
      // moves it west and up.
      {"west, vertical, oblique", {270, 90, 30}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {0, -r3, -0.5}},
  };
  for (const plane_case& c : cases) {
    SCOPED_TRACE(c.label);
    const plane_vectors p = plane_from_angles(c.a);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.strike_dir[k], c.s[k], 1e-15);
      EXPECT_NEAR(p.down_dip[k], c.d[k], 1e-15);
      EXPECT_NEAR(p.normal[k], c.n[k], 1e-15);
      EXPECT_NEAR(p.slip[k], c.u[k], 1e-15);
    }
  }
}

void expect_angles(const plane_angles& got, const plane_angles& want, double tolerance) {
  EXPECT_NEAR(got.strike, want.strike, tolerance);
  EXPECT_NEAR(got.dip, want.dip, tolerance);
  EXPECT_NEAR(got.rake, want.rake, tolerance);
}

// From angles to vectors and back: korva's ranges come out, whichever side
// the vectors were given from.
TEST(Plane, AnglesFromVectorsInvertPlaneFromAngles) {
  numbers r(11);
  for (int i = 0; i < 2000; ++i) {
    const plane_angles a = {r.between(0, 360), r.between(0.01, 89.99), r.between(-180, 180)};
    SCOPED_TRACE("strike " + std::to_string(a.strike) + " dip " + std::to_string(a.dip) + " rake " +
                 std::to_string(a.rake));
    const plane_vectors p = plane_from_angles(a);
    expect_angles(angles_from_vectors(p.normal, p.slip), a, 1e-10);
    // The same plane and motion seen from the footwall.
    const vec3 minus_n = {-p.normal[0], -p.normal[1], -p.normal[2]};
    const vec3 minus_u = {-p.slip[0], -p.slip[1], -p.slip[2]};
    expect_angles(angles_from_vectors(minus_n, minus_u), a, 1e-10);
    // The other description of the plane.
    const plane_vectors q = plane_from_angles({a.strike + 180, 180 - a.dip, -a.rake});
    expect_angles(angles_from_vectors(q.normal, q.slip), a, 1e-10);
  }
}

// The planes whose description is not unique come out as documented.
TEST(Plane, VerticalAndHorizontalPlanesHaveOneDescription) {
  struct plane_case {
    const char* label;
    plane_angles given, expected;
  };
  const plane_case cases[] = {
      {"vertical, strike already in [0, 180)", {120, 90, 30}, {120, 90, 30}},
      {"vertical, strike 0", {0, 90, -45}, {0, 90, -45}},
      {"vertical, strike 180 becomes 0", {180, 90, 0}, {0, 90, 0}},
      {"vertical, strike 300 becomes 120 with the other block moving", {300, 90, 30}, {120, 90, -30}},
      {"vertical right-lateral stays right-lateral", {250, 90, 180}, {70, 90, 180}},
      {"horizontal, strike 0", {0, 0, 20}, {0, 0, 20}},
      // s = (cos 30, sin 30, 0), u at 50 degrees from s towards -d: direction
      // 20 degrees from north towards west.
      {"horizontal, strike 30", {30, 0, 50}, {0, 0, 20}},
      {"horizontal seen from below", {200, 180, 10}, {0, 0, -30}},
      {"rake -180 is written 180", {10, 40, -180}, {10, 40, 180}},
  };
  for (const plane_case& c : cases) {
    SCOPED_TRACE(c.label);
    const plane_vectors p = plane_from_angles(c.given);
    expect_angles(angles_from_vectors(p.normal, p.slip), c.expected, 1e-12);
  }
}

} // namespace
} // namespace korva::test
