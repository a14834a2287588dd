// The snap of a station onto a fault's plane (q = 0 within 1e-6 m) applies to
// stations on the fault itself, and moves the station for the image source
// too. Before, it caught any station within 1e-6 m of the plane, also beside
// a surface trace where the projection falls beyond the trace: 3 um from the
// trace of a 1 m fault dipping 10 degrees both sides got the mean of the two
// sides and d(uy)/dy = -3.7e4 and +3.7e4 against 0.16 (80 digits,
// reference/okada_mp.py without the snap).

#include <gtest/gtest.h>

#include <cmath>

#include "helpers.hpp"

namespace korva {
namespace {

using test::eval;
using test::rect;

// A 1 m square fault reaching the surface, dipping 10 degrees (its plane
// dips towards -y), with unit dip-slip; stations across the middle of its
// trace.
const rect fault = {2.0f / 3.0f, 0.0f, 10.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f};

TEST(Snap, BesideASurfaceTraceTheStrainsAreContinuous) {
  // The footwall side (+y) lies beyond the trace: it is not snapped and
  // gets its own side; the hanging-wall side (-y) is 0.52 um above the
  // fault and gets the mean of the two sides. 80-digit values: uyy 0.15990
  // on either side at 3 um and at 10 um.
  struct station {
    float y;
    double uyy, uy; // the field there (uy: the mean of the sides on the fault)
    double tol_uyy;
  };
  const station cases[] = {
      {3e-6f, 0.15990222, -0.09794436, 1e-6},
      {1e-5f, 0.15990055, -0.09794324, 1e-6},
      {-3e-6f, 0.15990366, 0.5 * (0.8868624 - 0.0979453), 5e-3}, // moved 0.52 um onto the plane
      {-1e-5f, 0.15990534, 0.88686132, 1e-6},
  };
  for (const station& s : cases) {
    SCOPED_TRACE(testing::Message() << "station y = " << s.y);
    const test::result r = eval(fault, 0.5f, s.y, 0.0f);
    ASSERT_EQ(r.iret, 0);
    EXPECT_NEAR(r.grad(1, 1), s.uyy, s.tol_uyy * std::fabs(s.uyy));
    EXPECT_NEAR(r.u[1], s.uy, 1e-5);
  }
}

TEST(Snap, OnTheFaultInsideTheRectangleTheStationGetsTheMeanOfTheTwoSides) {
  // A buried rectangle dipping 40 degrees; a station in its middle moved off
  // the plane along the normal (0, sin, -cos) by h: within 1e-6 m the mean
  // of the values just beyond the snap on either side (the field is smooth
  // along the normal on each side, so the mean moves by less than 1e-6).
  const rect buried = {2.0f / 3.0f, 3.0f, 40.0f, 0.0f, 2.0f, -2.0f, 0.0f, 0.6f, 0.8f, 0.3f};
  const double sd = std::sin(40 * M_PI / 180), cd = std::cos(40 * M_PI / 180);
  const double w = -1.0; // half-way down the dip
  auto at = [&](double h) {
    const double y = w * cd + h * sd, z = -3.0 + w * sd - h * cd;
    return eval(buried, 1.0f, static_cast<float>(y), static_cast<float>(z));
  };
  const test::result plus = at(2e-6), minus = at(-2e-6);
  for (double h : {0.0, 4e-7, -7e-7}) {
    SCOPED_TRACE(testing::Message() << "h = " << h);
    const test::result on = at(h);
    ASSERT_EQ(on.iret, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(on.u[i], 0.5 * (plus.u[i] + minus.u[i]), 1e-5) << "component " << i;
  }
  // The jump across the plane is the dislocation: not a mean.
  EXPECT_GT(std::fabs(plus.u[0] - minus.u[0]), 0.5);
}

} // namespace
} // namespace korva
