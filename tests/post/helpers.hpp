#pragma once
// Shared pieces of the Coulomb-stress tests: rotations, tensors built from
// principal values and axes, and a small deterministic generator (the same
// numbers with every compiler and standard library, unlike the
// distributions of <random>).

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "post/plane.hpp"
#include "post/symmetric_eigen.hpp"

namespace korva::test {

using mat3 = std::array<vec3, 3>; // rows

inline constexpr double pi = std::numbers::pi;
inline double radians(double degrees) { return degrees * pi / 180; }

// Rotation by angle (radians) about a unit axis (Rodrigues' formula).
inline mat3 rotation(vec3 axis, double angle) {
  const double l = std::sqrt(dot(axis, axis));
  for (double& a : axis) a /= l;
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
           {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
           {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

inline vec3 times(const mat3& r, const vec3& v) { return {dot(r[0], v), dot(r[1], v), dot(r[2], v)}; }

inline mat3 full(const sym6& t) { return {{{t[0], t[3], t[5]}, {t[3], t[1], t[4]}, {t[5], t[4], t[2]}}}; }

inline sym6 packed(const mat3& m) { return {m[0][0], m[1][1], m[2][2], m[0][1], m[1][2], m[2][0]}; }

// R T R^T.
inline sym6 rotated(const mat3& r, const sym6& t) {
  const mat3 a = full(t);
  mat3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) sum += r[i][k] * a[k][l] * r[j][l];
      out[i][j] = sum;
    }
  return packed(out);
}

// sum_k values[k] axes[k] axes[k]^T for orthonormal axes.
inline sym6 from_principal(const std::array<double, 3>& values, const std::array<vec3, 3>& axes) {
  mat3 m{};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += values[k] * axes[k][i] * axes[k][j];
  return packed(m);
}

inline sym6 plus(const sym6& a, const sym6& b) {
  sym6 s;
  for (int c = 0; c < 6; ++c) s[c] = a[c] + b[c];
  return s;
}

inline double norm(const vec3& v) { return std::sqrt(dot(v, v)); }

inline double largest(const sym6& t) {
  double m = 0;
  for (double c : t) m = std::fmax(m, std::fabs(c));
  return m;
}

// splitmix64: a fixed sequence of doubles in [0, 1).
class numbers {
public:
  explicit numbers(std::uint64_t seed) : state_(seed) {}
  double uniform() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1p-53;
  }
  double between(double a, double b) { return a + (b - a) * uniform(); }
  vec3 direction() {
    for (;;) {
      const vec3 v = {between(-1, 1), between(-1, 1), between(-1, 1)};
      const double l = norm(v);
      if (l > 0.1 && l <= 1) return {v[0] / l, v[1] / l, v[2] / l};
    }
  }
  mat3 rotation() { return korva::test::rotation(direction(), between(-pi, pi)); }
  // A stress of components up to `scale` in size.
  sym6 stress(double scale) {
    sym6 s;
    for (double& c : s) c = between(-scale, scale);
    return s;
  }

private:
  std::uint64_t state_;
};

} // namespace korva::test
