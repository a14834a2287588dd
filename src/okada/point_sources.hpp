#pragma once
// Point sources of any kind in the homogeneous half-space, as the point
// rectangles (length = width = 0) that the route evaluates with dc3d0: a
// moment tensor, an opening of given potency on a plane, a Mogi source.
//
// Frame: x north, y east, z down; moments in N m. A point rectangle of
// potency P (its slip), strike, dip and rake is the double couple of moment
// tensor mu P (n s + s n), n the normal of its plane towards the hanging wall
// and s the slip direction; its opening P (the tenth value) is the tensile
// source of moment tensor P (lambda I + 2 mu n n) (Okada's pot3).
//
// A moment tensor M is written as
//   M = (off-diagonal part) + (diagonal part),
// the off-diagonal part Mxy (xy + yx) + Myz (yz + zy) + Mzx (zx + xz) as
// three double couples on the planes of the axes (each a point rectangle of
// potency -Mij/mu: the vertical plane of strike 90 slipping along strike,
// the vertical plane of strike 0 slipping down dip, the horizontal plane
// slipping along x), and the diagonal part diag(a, b, c) as three openings on
// the planes normal to x, y and z: openings P_i on the three planes give
// lambda (Px + Py + Pz) I + 2 mu diag(Px, Py, Pz), so that Px + Py + Pz =
// (a + b + c)/(3 lambda + 2 mu) and P_i = (M_ii - lambda (Px + Py + Pz))/
// (2 mu). The isotropic part tr(M)/3 I thus goes into the openings alone, the
// deviatoric part into the double couples and the unequal openings.
//
// A Mogi source, a small spherical cavity of volume change dV (valid while
// its radius is much smaller than its depth), has M = (lambda + 2 mu) dV I: in
// Okada's inflation potency pot4 (moment tensor mu pot4 I) that is pot4 =
// (lambda + 2 mu)/mu dV, and as openings P = (lambda + 2 mu) dV/(3 lambda +
// 2 mu) on each of the three planes.

#include <span>
#include <string>
#include <vector>

#include "model/medium.hpp"
#include "model/rectangle.hpp"

namespace korva {

// Components of a symmetric moment tensor, x north, y east, z down, N m.
struct moment_tensor {
  double xx = 0, yy = 0, zz = 0, xy = 0, yz = 0, zx = 0;
};

// The catalogue order (r, theta, phi = up, south, east): Mrr, Mtt, Mpp, Mrt,
// Mrp, Mtp, turned into x north, y east, z down: Mxx = Mtt, Myy = Mpp,
// Mzz = Mrr, Mxy = -Mtp, Mzx = Mrt, Myz = -Mrp.
moment_tensor from_rtp(double rr, double tt, double pp, double rt, double rp, double tp);

// The isotropic part tr(M)/3 and the deviatoric rest.
double isotropic_part(const moment_tensor& m);
moment_tensor deviatoric_part(const moment_tensor& m);

// The moment tensor of an opening of potency p (m^3) on the plane of the
// given strike and dip (degrees): p (lambda I + 2 mu n n).
moment_tensor opening_tensor(double p, double strike, double dip, const medium& elastic);

// pot4 of a Mogi source of volume change dv (m^3): (lambda + 2 mu)/mu dv.
double mogi_pot4(double dv, const medium& elastic);

// The point rectangles of a moment tensor at (x, y, depth), appended to out:
// zeros are left out (a tensor of zeros appends nothing).
void add_moment_tensor(double x, double y, double depth, const moment_tensor& m, const medium& elastic,
                       std::vector<rectangle>& out);
// The point rectangle of an opening of potency p on a plane.
rectangle point_opening(double x, double y, double depth, double p, double strike, double dip);
// The point rectangles of a Mogi source (its three openings).
void add_mogi(double x, double y, double depth, double dv, const medium& elastic, std::vector<rectangle>& out);

// The checks of one source's values: each finite, the depth above 0; a
// stop_error naming the source ("source 3") and the value otherwise.
void check_point_source(std::span<const double> values, std::span<const char* const> names, std::size_t index);

} // namespace korva
