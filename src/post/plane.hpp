#pragma once
// Receiver planes: strike, dip and rake in korva's frame and the unit vectors
// they stand for.
//
// Frame: right-handed, x north, y east, z down. The strike is measured
// clockwise from north (from x towards y); the plane dips to the right of the
// strike direction; the rake is the slip direction of the hanging wall in the
// plane, counted from the strike direction (0 left-lateral, 90 reverse,
// -90 normal, 180 right-lateral). With phi the strike, delta the dip and
// lambda the rake:
//
//   strike direction  s = ( cos phi,             sin phi,             0         )
//   down-dip          d = (-sin phi cos delta,   cos phi cos delta,   sin delta )
//   normal            n = d x s = (-sin phi sin delta, cos phi sin delta, -cos delta)
//   slip              u = cos lambda s - sin lambda d
//
// Which side is the hanging wall: the down-dip direction d points into the
// ground on the right of the strike (its horizontal part is s turned by 90
// degrees from x towards y), so the block above the plane, on the dip side,
// is the hanging wall. n points up (-cos delta <= 0 for dips up to 90) and
// towards the dip side: it is the normal pointing out of the footwall into
// the hanging wall. Rake 90 gives u = -d, the hanging wall moving up the dip:
// a reverse fault. For a vertical plane n points to the right of the strike
// and that block plays the hanging wall.
//
// The formulas hold for any angles. A dip above 90 describes the plane from
// its other side: (phi + 180, 180 - delta, -lambda) has s' = -s, d' = d,
// n' = -n and u' = -u, the same plane with the roles of the blocks swapped and
// the same relative motion.

#include <array>
#include <cmath>

namespace korva {

using vec3 = std::array<double, 3>;

inline double dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline vec3 cross(const vec3& a, const vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

struct sin_cos {
  double sin, cos;
};

// Sine and cosine of an angle in degrees. The angle is first reduced exactly
// (remainder by 360 and by 90 lose nothing in binary), so multiples of 90
// degrees give exact zeros and ones, and phi + 180, whenever that sum is
// itself exact in binary (as for angles in multiples of 1/1024 degree), gives
// exactly the negated sine and cosine of phi.
sin_cos sincos_degrees(double degrees);

// atan2 in degrees, in [-180, 180]: exact at the axes, and
// reduced to the first octant so that atan2_degrees(y, x) and
// atan2_degrees(x, y) add up to 90 to within rounding.
double atan2_degrees(double y, double x);

struct plane_angles {
  double strike, dip, rake; // degrees
};

// The unit vectors of a plane (see above), in korva's frame.
struct plane_vectors {
  vec3 strike_dir; // s
  vec3 down_dip;   // d
  vec3 normal;     // n, out of the footwall into the hanging wall
  vec3 slip;       // u, the slip direction of the hanging wall
};

// Any finite angles, in degrees.
plane_vectors plane_from_angles(const plane_angles& a);

// The angles of the plane with unit normal `normal` on which the block that
// `normal` points into moves along the unit vector `slip` (perpendicular to
// `normal`). The result is in korva's ranges: strike in [0, 360), dip in
// [0, 90], rake in (-180, 180]. The side that the normal points into becomes
// the hanging wall when the normal points up; when it points down, both
// vectors are reversed first. Two cases have no unique description and are
// fixed as follows:
//   - a vertical plane (|normal z| <= vertical_tolerance): either side may be
//     the hanging wall; the strike is taken in [0, 180);
//   - a horizontal plane (horizontal part of the normal <= vertical_tolerance):
//     the strike is undefined; it is taken as 0 (north) and the rake gives
//     the direction of slip of the upper block, counted from north towards
//     west: u = (cos rake, -sin rake, 0).
plane_angles angles_from_vectors(const vec3& normal, const vec3& slip);

// Directions closer than this (in radians) to the vertical or the horizontal
// are treated as exactly vertical or horizontal by angles_from_vectors. It
// absorbs the rounding of vectors computed from exact configurations, a few
// hundred units in the last place.
inline constexpr double vertical_tolerance = 1e-13;

} // namespace korva
