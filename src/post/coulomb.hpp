#pragma once
// Coulomb stress on receiver faults, from the stress change that korva
// computes (or any stress field given in its frame and order).
//
// Frame and orientation: post/plane.hpp (x north, y east, z down; strike
// clockwise from north, dip to the right of the strike, rake of the hanging
// wall's slip). Stress: six components per station in the tables' order
// Sxx, Syy, Szz, Sxy, Syz, Szx, in Pa, tension positive.
//
// On a plane with unit normal n pointing out of the footwall into the hanging
// wall and the hanging wall's unit slip direction u (plane.hpp):
//
//   traction  t = sigma n, the force per area that the hanging wall exerts on
//             the footwall across the plane (n is the footwall's outward
//             normal). Where t . u > 0 the hanging wall drags the footwall
//             along u: the plane holds it back from moving along u, and once
//             the plane lets go, the hanging wall slips along u relative to
//             the footwall.
//   shear     = u . sigma n, positive where the stress promotes the slip u of
//             the hanging wall. Check: simple shear Sxy > 0 on the vertical
//             plane of strike 0 (n = +y, the east block is the hanging wall)
//             moves the east block north, rake 0, left-lateral: shear = Sxy.
//   normal    = n . sigma n, positive in tension (unclamping); the sign of n
//             does not matter.
//   cfs       = shear + friction (normal - skempton (Sxx + Syy + Szz)/3).
//             The pore-pressure change is -skempton times the mean stress
//             (compression raises it), and it lowers the effective normal
//             compression.
//
// Describing the plane from its other side, (strike + 180, 180 - dip,
// -rake), reverses both n and u and gives the same three values.
//
// Worked example (README): uniaxial compression P along x (Sxx = -P) on the
// plane of strike 90 (east), dip delta, rake 90 (a thrust dipping south):
// n = (-sin delta, 0, -cos delta), u = (cos delta, 0, -sin delta), shear =
// P sin(2 delta)/2, normal = -P sin^2 delta; cfs is greatest at
// tan(2 delta) = 1/friction, delta = atan(1/friction)/2, the optimal angle to
// the compression.
//
// What is accepted (std::invalid_argument otherwise, naming the argument and,
// for per-station values, the station counted from 0):
//   - stress: a multiple of six values, all finite; any number of stations;
//   - strike, dip, rake: one value for every station or one per station;
//     finite; strike and rake any angle (taken modulo 360); dip in [0, 180]
//     degrees, where a dip above 90 is the plane seen from its other side;
//   - friction: finite, >= 0; skempton: within [0, 1];
//   - output spans: exactly one value per station (two for optimal planes);
//   - results within the range of a double: finite stresses and friction whose
//     traction, friction term or principal axes overflow (1e308 Pa) are
//     refused after the computation, naming the first such station, rather
//     than returned as NaN (which only an isotropic field gives, below).
// Degrees are converted with the double pi/180, after an exact reduction to
// [-45, 45] degrees (plane.hpp); everything is in double precision.
//
// Large problems run on all cores (OpenMP); every station is computed alone,
// so the results do not depend on the number of threads. The functions keep
// no state and may be called from several threads at once.

#include <array>
#include <span>
#include <vector>

#include "post/plane.hpp"
#include "post/symmetric_eigen.hpp"

namespace korva {

// Receiver orientation, degrees: each span holds one value (for all stations)
// or one per station.
struct receiver_orientation {
  std::span<const double> strike, dip, rake;
};

struct coulomb_out {
  std::span<double> shear, normal, cfs;
};

struct coulomb_result {
  std::vector<double> shear, normal, cfs;
};

// stress: n stations times six components, station by station.
void coulomb(std::span<const double> stress, const receiver_orientation& receiver, double friction, double skempton,
             const coulomb_out& out);
coulomb_result coulomb(std::span<const double> stress, const receiver_orientation& receiver, double friction,
                       double skempton = 0.0);

// One station on one plane, unchecked: the kernel of both functions above.
struct resolved_stress {
  double shear, normal, cfs;
};
resolved_stress resolve(const sym6& stress, const vec3& normal, const vec3& slip, double friction, double skempton);

// Optimal planes. At every station the total field is the regional stress
// plus the change. Of all planes, those of greatest Coulomb stress in the
// total field contain its intermediate principal axis and make the angle
// theta = atan(1/friction)/2 with the axis of greatest compression (45 deg for
// friction 0); the slip on them is perpendicular to the intermediate axis, in
// the sense that the total shear promotes. There are two such planes,
// conjugate about the axis of greatest compression. For each, the result
// holds its orientation in korva's ranges (strike [0, 360), dip [0, 90], rake
// (-180, 180]; plane.hpp fixes vertical and horizontal planes) and the change's
// shear, normal and cfs on it (with skempton as in coulomb; the orientation
// itself does not depend on skempton, which shifts the normal stress of all
// planes alike). Values are stored station by station, two per station: the
// plane of smaller strike first (of smaller dip when the strikes are equal).
// The order changes where a plane's strike passes north (0/360), so maps of
// the orientations jump there; any fixed rule jumps somewhere.
// The change's cfs is the same on both planes (to rounding), its shear and
// normal parts are not: of the change, in the frame of the total field's
// principal axes e1 (greatest compression), e2, e3, the e1-e3 shear tells
// the planes apart, and it enters their cfs with the factor
// cos(2 theta) - friction sin(2 theta), the slope of the total field's
// Coulomb stress with the angle, which vanishes at the optimum.
//
// Equal principal values leave a choice, made so that maps stay smooth under
// rotations about the vertical:
//   - two equal least compressions (uniaxial compression): the planes form a
//     cone about the compression axis; the intermediate axis is taken
//     horizontal, perpendicular to that axis (a horizontal compression then
//     gives two reverse faults striking across it);
//   - two equal greatest compressions (uniaxial tension): the cone is about
//     the tension axis; the intermediate axis is again taken horizontal (a
//     horizontal tension gives two normal faults striking across it);
//   - in either case, when the distinct axis is vertical (within 1e-12 rad),
//     the intermediate axis is taken along x (north);
//   - all three equal (an isotropic total field, no shear on any plane): no
//     plane is preferred and every value of the station is NaN.
// Principal values count as equal when they differ by at most 64 units in
// the last place of the largest principal value, the accuracy of the
// eigen-solver (post/symmetric_eigen.hpp).
struct optimal_out {
  std::span<double> strike, dip, rake, shear, normal, cfs;
};

struct optimal_result {
  std::vector<double> strike, dip, rake, shear, normal, cfs;
};

void optimal_planes(std::span<const double> stress, const sym6& regional, double friction, double skempton,
                    const optimal_out& out);
optimal_result optimal_planes(std::span<const double> stress, const sym6& regional, double friction,
                              double skempton = 0.0);

// The two optimal planes of one total field as unit normals and slip
// directions (before they are turned into angles), unchecked. The normals
// point into the block whose slip is given. False for an isotropic field.
struct optimal_pair {
  std::array<vec3, 2> normal, slip;
};
bool optimal_vectors(const sym6& total, double friction, optimal_pair& pair);

} // namespace korva
