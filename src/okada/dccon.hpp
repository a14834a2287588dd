#pragma once
// Constant records of the dislocation solutions and the routines that fill
// them. Every record lives in one evaluation (a local of dc3d or dc3d0, passed
// down to the kernels), so evaluations on different threads never share state.
//
// Frame: the source frame of the Okada solutions, x along strike, y horizontal
// and perpendicular to it, z up; the medium is z <= 0. All fields are double
// precision.

#include <array>

namespace korva {

// One result vector of a kernel or an evaluation: ux, uy, uz, then the
// derivatives with respect to x (uxx, uyx, uzx), y (uxy, uyy, uzy) and z
// (uxz, uyz, uzz); uyx is d(uy)/dx.
using vec12 = std::array<double, 12>;

// 2 pi, the divisor of every dislocation or potency before it multiplies the terms.
inline constexpr double pi2 = 6.283185307179586;

// Medium and dip constants (dccon0). sd and cd are the stored, possibly
// clamped, sine and cosine of the dip; the products are formed from them.
struct c0_t {
  double alp1, alp2, alp3, alp4, alp5;
  double sd, cd, sdsd, cdcd, sdcd, s2d, c2d;
};

// Station constants of the point source for one offset (x, y, d) (dccon1).
struct c1_t {
  double p, q, s, t, xy, x2, y2, d2, r, r2, r3, r5;
  double qr, qrx, a3, a5, b3, c3, uy0, vy0, wy0, uz0, vz0, wz0;
};

// Station constants of the finite source for one corner (xi, eta, q) (dccon2).
// T is double for one station, or a vector of lanes holding several stations
// at once (okada/dccon_lanes.hpp).
//
// Where R + xi cancels (xi < 0 and eta^2 + q^2 small beside xi^2) it is
// formed as (eta^2 + q^2)/(R - xi), its algebraically equal form, and R + eta
// likewise; ret holds the R + eta so formed. With kxi set (the two corners of
// an edge beyond its xi end, where R + xi may vanish) the xi terms take their
// reflected forms: logxi = -ln(R - xi), and x11, x32, x53 the negated values
// of the same functions at -xi. Each differs from the true one by a function
// of eta and q alone (X11(xi) + X11(-xi) = 2/(eta^2 + q^2), for X32 4/()^2,
// for X53 16/()^3, ln(R + xi) + ln(R - xi) = ln(eta^2 + q^2)), which is the
// same at both corners of the edge and cancels exactly in their difference.
// ket does the same for eta at the two corners of a side edge beyond its eta
// end.
template <class T>
struct basic_c2 {
  T xi2, et2, q2, r, r2, r3, r5;
  T ytil, dtil, theta, logxi, loget;
  T x11, y11, x32, y32, x53, y53, ret;
  T ey, ez, fy, fz, gy, gz, hy, hz;
};
using c2_t = basic_c2<double>;

// R + xi (R + eta, R + dtil) is formed as (eta^2 + q^2)/(R - xi) where xi < 0
// and eta^2 + q^2 < cancel_ratio xi^2: there the direct sum would keep fewer
// than 12 of its 16 digits. The two corners of an edge beyond its xi end take
// the reflected forms (kxi) under the same condition.
inline constexpr double cancel_ratio = 0x1p-12;

// Dips whose cosine is below this in magnitude (and not clamped to 0) take
// the near-vertical forms of the B kernel, whose divisions by cos(dip) are
// carried out algebraically. The general forms are differences of terms
// 1/cos^2(dip) larger than their result: against an 80-digit evaluation their
// error grows as 1/cos^2 from about 5e-14 of the field at mid dips (median
// over stations near and far) to 4e-13 at cos 1/4, 2e-10 at 1e-2 and 2e-4 at
// 1e-5, while the near-vertical forms stay at 3e-14 at any dip. Below cos 1/4
// the general forms are thus more than a few times worse than at mid dips;
// above it they are kept, so that dips up to 75.5 degrees keep every bit.
inline constexpr double near_vertical_cos = 0x1p-2;

// A station closer than edge_band times the scale of the rectangle (the
// largest of its corner offsets |xi|, |eta|, |q|, its length and width), and
// at least edge_band_floor, to an edge is on it: a few units in the last place
// of single precision, the precision in which the station and the rectangle
// reach the kernels.
inline constexpr double edge_band = 0x1p-21;
inline constexpr double edge_band_floor = 1e-6;

// Medium constant alpha = (lambda + mu)/(lambda + 2 mu) and dip in degrees.
// A dip whose cosine is below 1e-6 in magnitude is clamped to exactly
// vertical (cd = 0, sd = +-1), so that the kernels take their vertical forms.
void dccon0(double alpha, double dip, c0_t& c0);

// Point-source station constants. Offsets below 1e-6 in magnitude are
// replaced by exactly 0 in the caller's variables. For r = 0 the fields from
// r3 on are left as they were (the caller treats that station as singular).
void dccon1(double& x, double& y, double& d, const c0_t& c0, c1_t& c1);

// The finite-source station constants (dccon2) are formed for several
// stations at once in the kernels' lanes (okada/dccon_lanes.hpp); the
// one-corner form, the reference, lives in the tests
// (tests/okada/literal_dc3d.hpp).

} // namespace korva
