// The point rectangles of a moment tensor add up to that tensor: each
// rectangle's double couple mu P (n s + s n) (n the normal of its plane, s
// its slip direction, from its strike, dip and rake by the frame of the
// route) and its opening P (lambda I + 2 mu n n). The catalogue's order turns
// into x north, y east, z down; bad rows are refused naming the source.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "okada/point_sources.hpp"

namespace korva {
namespace {

using tensor = double[3][3];

// The moment tensor of a point rectangle (x north, y east, z down).
void add_rectangle_tensor(const rectangle& r, const medium& m, tensor& t) {
  const double deg = 3.141592653589793 / 180;
  const double f = r.strike * deg, d = r.dip * deg, l = r.rake * deg;
  const double strike[3] = {std::cos(f), std::sin(f), 0};
  const double up_dip[3] = {std::cos(d) * std::sin(f), -std::cos(d) * std::cos(f), -std::sin(d)};
  const double n[3] = {-std::sin(d) * std::sin(f), std::sin(d) * std::cos(f), -std::cos(d)};
  double s[3];
  for (int i = 0; i < 3; ++i) s[i] = std::cos(l) * strike[i] + std::sin(l) * up_dip[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      t[i][j] +=
          m.mu * r.slip * (n[i] * s[j] + s[i] * n[j]) + r.opening * (m.lambda * (i == j) + 2 * m.mu * n[i] * n[j]);
}

TEST(PointSources, TheRectanglesOfATensorAddUpToIt) {
  const medium m{4.5e10, 3e10};
  const moment_tensor cases[] = {
      {1e16, -2e16, 1e16, 3e15, -4e15, 5e15}, // deviatoric
      {2e16, 2e16, 2e16, 0, 0, 0},            // isotropic
      {3e16, -1e16, 5e15, 0, 2e16, 0},        // a bit of everything
  };
  for (const moment_tensor& c : cases) {
    std::vector<rectangle> rs;
    add_moment_tensor(1, 2, 3000, c, m, rs);
    tensor t{};
    for (const rectangle& r : rs) {
      EXPECT_EQ(r.length, 0);
      EXPECT_EQ(r.width, 0);
      EXPECT_EQ(r.zs, 3000);
      add_rectangle_tensor(r, m, t);
    }
    const double want[3][3] = {{c.xx, c.xy, c.zx}, {c.xy, c.yy, c.yz}, {c.zx, c.yz, c.zz}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(t[i][j], want[i][j], 1e-12 * 3e16) << i << " " << j;
  }
  // The opening of a plane and a Mogi source have the tensors of their
  // definitions: P (lambda I + 2 mu n n) and (lambda + 2 mu) dV I.
  std::vector<rectangle> mogi;
  add_mogi(0, 0, 1000, 1e6, m, mogi);
  tensor t{};
  for (const rectangle& r : mogi) add_rectangle_tensor(r, m, t);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(t[i][j], (i == j) * (m.lambda + 2 * m.mu) * 1e6, 1e-12 * 1e17) << i << " " << j;
  EXPECT_DOUBLE_EQ(mogi_pot4(1e6, m), (m.lambda + 2 * m.mu) / m.mu * 1e6);
  const moment_tensor o = opening_tensor(2, 30, 60, m);
  tensor u{};
  add_rectangle_tensor(point_opening(0, 0, 1000, 2, 30, 60), m, u);
  const double got[3][3] = {{o.xx, o.xy, o.zx}, {o.xy, o.yy, o.yz}, {o.zx, o.yz, o.zz}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], u[i][j], 1e-12 * 2e11) << i << " " << j;
  // The isotropic and deviatoric parts.
  const moment_tensor d = deviatoric_part(cases[2]);
  EXPECT_DOUBLE_EQ(isotropic_part(cases[2]), (3e16 - 1e16 + 5e15) / 3);
  EXPECT_NEAR(d.xx + d.yy + d.zz, 0, 1e-16 * 3e16);
}

TEST(PointSources, TheCatalogueOrderIsTurnedIntoNorthEastDown) {
  // r, theta, phi = up, south, east.
  const moment_tensor t = from_rtp(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(t.zz, 1);  // Mrr
  EXPECT_EQ(t.xx, 2);  // Mtt
  EXPECT_EQ(t.yy, 3);  // Mpp
  EXPECT_EQ(t.zx, 4);  // Mrt: up x south = down x north
  EXPECT_EQ(t.yz, -5); // Mrp: up x east = -(down x east)
  EXPECT_EQ(t.xy, -6); // Mtp: south x east = -(north x east)
}

TEST(PointSources, BadRowsAreRefusedNamingTheSourceAndTheValue) {
  const char* const names[] = {"x", "y", "depth", "dV"};
  struct bad_case {
    std::vector<double> row;
    std::string message;
  };
  const bad_case cases[] = {
      {{0, 0, 0, 1}, "source 3: depth 0 m is not below the surface (a point source must lie at a depth > 0)"},
      {{0, 0, -1, 1}, "source 3: depth -1 m is not below the surface (a point source must lie at a depth > 0)"},
      {{0, 0, 100, NAN}, "source 3: dV is not finite: nan"},
      {{INFINITY, 0, 100, 1}, "source 3: x is not finite: inf"},
  };
  for (const bad_case& c : cases) {
    try {
      check_point_source(c.row, names, 2);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const stop_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  check_point_source(std::vector<double>{0, 0, 1e-3, -5}, names, 0); // deflation, just below the surface
}

} // namespace
} // namespace korva
