#include "post/plane.hpp"

#include <utility>

#include "base/constants.hpp"

namespace korva {

sin_cos sincos_degrees(double degrees) {
  // r in [-180, 180], then q quarter turns and a remainder in [-45, 45]; both
  // steps are exact. Halves go to the even q, so that angles 180 degrees
  // apart (q differing by 2) share the remainder even at +-45 degrees.
  double r = std::remainder(degrees, 360.0);
  const int q = static_cast<int>(std::nearbyint(r / 90.0));
  r -= 90.0 * q;
  const double rad = r * deg2rad_double;
  const double s = std::sin(rad), c = std::cos(rad);
  // Adding 0.0 turns a negative zero into +0: a plane's vectors carry no
  // meaningful sign of zero.
  switch (q & 3) {
  case 0: return {s + 0.0, c + 0.0};
  case 1: return {c + 0.0, -s + 0.0};
  case 2: return {-s + 0.0, -c + 0.0};
  default: return {-c + 0.0, s + 0.0};
  }
}

double atan2_degrees(double y, double x) {
  constexpr double rad2deg = 180.0 / std::numbers::pi;
  // Bring (x, y) to the sector |y| <= x, remembering how.
  int q = 0;
  if (std::fabs(y) > std::fabs(x)) {
    std::swap(x, y);
    q = 2;
  }
  if (std::signbit(x)) {
    x = -x;
    ++q;
  }
  const double a = std::atan2(y, x) * rad2deg; // in [-45, 45]
  switch (q) {
  case 1: return (std::signbit(y) ? -180.0 : 180.0) - a;
  case 2: return 90.0 - a;
  case 3: return -90.0 + a;
  default: return a;
  }
}

plane_vectors plane_from_angles(const plane_angles& a) {
  const sin_cos phi = sincos_degrees(a.strike);
  const sin_cos delta = sincos_degrees(a.dip);
  const sin_cos lambda = sincos_degrees(a.rake);
  plane_vectors p;
  p.strike_dir = {phi.cos, phi.sin, 0.0};
  p.down_dip = {-phi.sin * delta.cos, phi.cos * delta.cos, delta.sin};
  p.normal = {-phi.sin * delta.sin, phi.cos * delta.sin, -delta.cos};
  for (int k = 0; k < 3; ++k) p.slip[k] = lambda.cos * p.strike_dir[k] - lambda.sin * p.down_dip[k];
  return p;
}

plane_angles angles_from_vectors(const vec3& normal, const vec3& slip) {
  vec3 n = normal, u = slip;
  const auto reverse = [&] {
    for (int k = 0; k < 3; ++k) n[k] = -n[k], u[k] = -u[k];
  };
  const double h = std::hypot(n[0], n[1]);
  const bool vertical = std::fabs(n[2]) <= vertical_tolerance;
  const bool horizontal = h <= vertical_tolerance;

  // The strike direction is the horizontal part of the normal turned by 90
  // degrees from y towards x: s = (n_y, -n_x, 0) / h.
  if (vertical) {
    const double strike = atan2_degrees(-n[0], n[1]); // in [-180, 180]
    if (strike < 0.0 || strike >= 180.0) reverse();
  } else if (n[2] > 0.0) {
    reverse();
  }

  plane_angles a;
  vec3 s;
  if (horizontal) {
    s = {1.0, 0.0, 0.0};
    a.strike = 0.0;
  } else {
    s = {n[1] / h, -n[0] / h, 0.0};
    a.strike = atan2_degrees(-n[0], n[1]);
    if (a.strike < 0.0) a.strike += 360.0;
    // -1e-20 + 360 rounds to 360, which belongs to 0.
    if (a.strike >= 360.0) a.strike = 0.0;
    a.strike += 0.0;
  }
  // In the vertical band the normal may still point down by a rounding
  // error; the dip is then reported as at most 90.
  a.dip = atan2_degrees(h, std::fabs(n[2]));
  const vec3 d = cross(s, n); // the down-dip direction: (d, s, n) with n = d x s
  a.rake = atan2_degrees(-dot(u, d), dot(u, s));
  if (a.rake <= -180.0) a.rake = 180.0;
  a.rake += 0.0;
  return a;
}

} // namespace korva
