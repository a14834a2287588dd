// The symmetric eigen-solver: tensors built from known principal values and
// axes, the closed-form roots of the characteristic cubic as a second
// method, and the residuals that must vanish whatever the tensor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "helpers.hpp"
#include "post/symmetric_eigen.hpp"

namespace korva::test {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// The residual |T v - l v|, the orthonormality and the handedness of a
// solution, each against the size of the tensor.
void expect_solution(const sym6& t, const eigen_system& e) {
  const double size = largest(t);
  const mat3 m = full(t);
  for (int k = 0; k < 3; ++k) {
    const vec3 tv = times(m, e.vectors[k]);
    vec3 residual;
    for (int i = 0; i < 3; ++i) residual[i] = tv[i] - e.values[k] * e.vectors[k][i];
    EXPECT_LE(norm(residual), 16 * eps * size) << "vector " << k;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(dot(e.vectors[k], e.vectors[j]), j == k ? 1.0 : 0.0, 8 * eps);
  }
  EXPECT_LE(e.values[0], e.values[1]);
  EXPECT_LE(e.values[1], e.values[2]);
  EXPECT_NEAR(dot(cross(e.vectors[0], e.vectors[1]), e.vectors[2]), 1.0, 16 * eps);
}

// Known principal values in random frames, including the degenerate ones
// that optimal planes have to face (uniaxial stress, isotropic pressure).
TEST(EigenSymmetric, RecoversKnownPrincipalValuesAndAxes) {
  struct values_case {
    const char* label;
    std::array<double, 3> values; // ascending
  };
  const values_case cases[] = {
      {"distinct", {-3e7, -1e7, 5e6}},
      {"uniaxial compression", {-1e7, 0, 0}},
      {"uniaxial tension", {0, 0, 2e6}},
      {"isotropic", {-4e6, -4e6, -4e6}},
      {"zero", {0, 0, 0}},
      {"wide range", {-1e8, 1e-3, 2.5}},
      {"nearly equal pair", {1.0, 1.0 + 1e-9, 2.0}},
      {"one zero", {-2, 0, 3}},
  };
  numbers r(3);
  for (const values_case& c : cases) {
    for (int trial = 0; trial < 50; ++trial) {
      SCOPED_TRACE(std::string(c.label) + ", frame " + std::to_string(trial));
      const mat3 rot = r.rotation();
      std::array<vec3, 3> axes;
      for (int k = 0; k < 3; ++k) axes[k] = {rot[0][k], rot[1][k], rot[2][k]};
      const sym6 t = from_principal(c.values, axes);
      const eigen_system e = eigen_symmetric(t);
      expect_solution(t, e);
      const double size = std::max(std::fabs(c.values[0]), std::fabs(c.values[2]));
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(e.values[k], c.values[k], 16 * eps * size);
      // An axis of a value that stands apart is recovered (up to its sign).
      for (int k = 0; k < 3; ++k) {
        const double gap = std::min(k > 0 ? c.values[k] - c.values[k - 1] : INFINITY,
                                    k < 2 ? c.values[k + 1] - c.values[k] : INFINITY);
        if (gap > 1e-3 * size) {
          EXPECT_NEAR(std::fabs(dot(e.vectors[k], axes[k])), 1.0, 1e-13) << "axis " << k;
        }
      }
    }
  }
}

// The roots of det(T - l I) = 0 in closed form (the trigonometric solution
// of the cubic), an independent method, accurate where the roots are well
// apart.
std::array<double, 3> cubic_roots(const sym6& t) {
  const double q = (t[0] + t[1] + t[2]) / 3;
  const double p1 = t[3] * t[3] + t[4] * t[4] + t[5] * t[5];
  const double p2 = (t[0] - q) * (t[0] - q) + (t[1] - q) * (t[1] - q) + (t[2] - q) * (t[2] - q) + 2 * p1;
  const double p = std::sqrt(p2 / 6);
  const mat3 m = full(t);
  mat3 b;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = (m[i][j] - (i == j ? q : 0)) / p;
  const double det = dot(b[0], cross(b[1], b[2]));
  const double phi = std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3;
  const double big = q + 2 * p * std::cos(phi), small = q + 2 * p * std::cos(phi + 2 * pi / 3);
  return {small, 3 * q - big - small, big};
}

TEST(EigenSymmetric, AgreesWithTheRootsOfTheCharacteristicCubic) {
  numbers r(5);
  for (int i = 0; i < 2000; ++i) {
    const sym6 t = r.stress(1e7);
    const eigen_system e = eigen_symmetric(t);
    expect_solution(t, e);
    const std::array<double, 3> roots = cubic_roots(t);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(e.values[k], roots[k], 1e-9 * largest(t)) << i;
  }
}

// A tensor that is already diagonal, or couples only x and y, keeps exact
// zeros where its axes have them: a vertical principal axis stays exactly
// vertical, so that planes containing it come out exactly vertical.
TEST(EigenSymmetric, ExactZerosStayExact) {
  const eigen_system d = eigen_symmetric({3, -1, 2, 0, 0, 0});
  EXPECT_EQ(d.values[0], -1);
  EXPECT_EQ(d.values[1], 2);
  EXPECT_EQ(d.values[2], 3);
  EXPECT_EQ(std::fabs(d.vectors[0][1]), 1);
  EXPECT_EQ(std::fabs(d.vectors[1][2]), 1);
  EXPECT_EQ(std::fabs(d.vectors[2][0]), 1);

  const sym6 horizontal = {-1e7, -2e6, -5e6, 3e6, 0, 0};
  const eigen_system h = eigen_symmetric(horizontal);
  expect_solution(horizontal, h);
  EXPECT_EQ(h.values[1], -5e6);
  EXPECT_EQ(std::fabs(h.vectors[1][2]), 1);
  EXPECT_EQ(h.vectors[0][2], 0);
  EXPECT_EQ(h.vectors[2][2], 0);
}

} // namespace
} // namespace korva::test
