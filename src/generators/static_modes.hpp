#pragma once
// The static elastic field of one horizontal wavenumber k in a stack of
// homogeneous layers: its solutions in one layer and what happens to them at
// an interface and at the free surface.
//
// Notation. z down. A field of horizontal wavenumber k and azimuthal order m
// is written with the surface harmonics Y = J_m(kr) cos(m t) (P-SV part) and
// Y' = J_m(kr) sin(m t) (SH part):
//   u = U(z) Y z^ + V(z) S[Y] + W(z) T[Y'],   S = (1/k) grad_h,  T = S x z^,
// and the traction on a horizontal plane likewise with P (sigma_zz), Q and
// Sigma. Scaled by a reference modulus mu0 so that all four P-SV and both SH
// quantities have the unit of displacement, the state vectors are
//   P-SV: (U, V, Tz, Tr) with Tz = P / (2 k mu0), Tr = Q / (2 k mu0),
//   SH:   (W, Tt)        with Tt = Sigma / (k mu0).
// They are continuous across a welded interface, and the free surface has
// Tz = Tr = Tt = 0.
//
// Modes. In a layer with a = mu / (lambda + mu) = 1 - 2 nu and g = mu / mu0,
// with xi = k (z - z_ref), the static equations have the P-SV solutions
//   down: d1 = (1, -1, -g, g) e^-xi,   d2 = [(0, 1+2a, g a, -g(1+a)) + xi d1] e^-xi,
//   up:   u1 = (1, 1, g, g) e^xi,      u2 = [(0, 1+2a, g a, g(1+a)) + xi u1] e^xi,
// and the SH solutions (1, -g) e^-xi (down) and (1, g) e^xi (up). "Down"
// modes decay downwards, "up" modes upwards. The mode matrix E (columns d1,
// d2, u1, u2 at xi = 0) depends on the layer's material only, not on k.
//
// Amplitudes. A field is E (c_d, c_u) with amplitude pairs referred to a depth.
// Referred to a depth h below, down amplitudes become Phi(kh) c_d with
// Phi(x) = e^-x [[1, x], [0, 1]]; referred to a depth h above, up amplitudes
// become Phi-(kh) c_u with Phi-(x) = e^-x [[1, -x], [0, 1]] (the e^-x alone for
// SH). Every factor that propagation multiplies with is such a factor, bounded
// by 1, so nothing overflows however deep a source, however thin a layer or
// large a wavenumber: the stable replacement of the Thomson-Haskell product.
//
// Reflection matrices R relate up to down amplitudes at one depth: R_dn
// (c_u = R_dn c_d) describes what lies below, R_up (c_d = R_up c_u) what lies
// above. Interface steps carry them across an interface and give the
// transmission matrices of the amplitudes that pass.

#include <cmath>

#include "model/medium.hpp"

namespace korva {

// 2 x 2 matrices and 2-vectors of the amplitude pairs.
struct m2 {
  double a = 0, b = 0, c = 0, d = 0; // [[a, b], [c, d]]
};
struct v2 {
  double x = 0, y = 0;
};

inline m2 operator*(const m2& p, const m2& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c, p.c * q.b + p.d * q.d};
}
inline v2 operator*(const m2& p, const v2& v) { return {p.a * v.x + p.b * v.y, p.c * v.x + p.d * v.y}; }
inline m2 operator+(const m2& p, const m2& q) { return {p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d}; }
inline m2 operator-(const m2& p, const m2& q) { return {p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d}; }
inline v2 operator+(const v2& p, const v2& q) { return {p.x + q.x, p.y + q.y}; }
inline v2 operator-(const v2& p, const v2& q) { return {p.x - q.x, p.y - q.y}; }
inline m2 operator*(double s, const m2& p) { return {s * p.a, s * p.b, s * p.c, s * p.d}; }
inline v2 operator*(double s, const v2& v) { return {s * v.x, s * v.y}; }
inline m2 identity2() { return {1, 0, 0, 1}; }
// (I - p)^-1 q for the source's multiple-reflection factor.
v2 solve2(const m2& p, const v2& q);

// The propagation factor for x = k h >= 0: e^-x and x, and its use.
struct phase {
  double e = 1; // e^-x
  double x = 0; // k h
};
inline phase phase_of(double kh) { return {std::exp(-kh), kh}; }
// Down amplitudes referred h further down: Phi c.
inline v2 down_by(const phase& f, const v2& c) { return {f.e * (c.x + f.x * c.y), f.e * c.y}; }
// Up amplitudes referred h further up: Phi- c.
inline v2 up_by(const phase& f, const v2& c) { return {f.e * (c.x - f.x * c.y), f.e * c.y}; }
// R_dn referred h further up: c_u = R c_d below becomes c_u = Phi- R Phi c_d.
inline m2 reflection_up_by(const m2& r, const phase& f) {
  const double e2 = f.e * f.e, x = f.x;
  // Phi- R Phi = e^-2x [[a - x c, x a + b - x (x c + d)], [c, x c + d]]
  return {e2 * (r.a - x * r.c), e2 * (x * r.a + r.b - x * (x * r.c + r.d)), e2 * r.c, e2 * (x * r.c + r.d)};
}
// R_up referred h further down: c_d = R c_u above becomes c_d = Phi R Phi- c_u.
inline m2 reflection_down_by(const m2& r, const phase& f) {
  const double e2 = f.e * f.e, x = f.x;
  // Phi R Phi- = e^-2x [[a + x c, -x (a + x c) + b + x d], [c, d - x c]]
  return {e2 * (r.a + x * r.c), e2 * (-x * (r.a + x * r.c) + r.b + x * r.d), e2 * r.c, e2 * (r.d - x * r.c)};
}

// The modes of one layer's material for reference modulus mu0.
struct layer_modes {
  double a = 0;        // mu / (lambda + mu)
  double g = 0;        // mu / mu0
  double E[4][4] = {}; // rows U V Tz Tr, columns d1 d2 u1 u2
  double Einv[4][4] = {};
};
layer_modes modes_of(const medium& m, double mu0);

// The state vector E (c_d, c_u) of a P-SV amplitude set, and the SH one.
void psv_state(const layer_modes& l, const v2& cd, const v2& cu, double y[4]);
inline void sh_state(const layer_modes& l, double cd, double cu, double y[2]) {
  y[0] = cd + cu;
  y[1] = l.g * (cu - cd);
}
// The amplitudes (c_d, c_u) of a P-SV state vector, and the SH ones.
void psv_amplitudes(const layer_modes& l, const double y[4], v2& cd, v2& cu);
inline void sh_amplitudes(const layer_modes& l, const double y[2], double& cd, double& cu) {
  cd = 0.5 * (y[0] - y[1] / l.g);
  cu = 0.5 * (y[0] + y[1] / l.g);
}

// An interface between material `above` and material `below`, both amplitude
// pairs referred to the interface.
// Downward step: given R_dn just below, R_dn just above and the transmission
// T_dn of down amplitudes from above to below.
struct down_step {
  m2 r_above, t_down;
  double sh_r_above = 0, sh_t_down = 0;
};
down_step step_down(const layer_modes& above, const layer_modes& below, const m2& r_below, double sh_r_below);
// Upward step: given R_up just above, R_up just below and the transmission
// T_up of up amplitudes from below to above.
struct up_step {
  m2 r_below, t_up;
  double sh_r_below = 0, sh_t_up = 0;
};
up_step step_up(const layer_modes& above, const layer_modes& below, const m2& r_above, double sh_r_above);

// R_up at a free surface on the material of l (tractions zero): SH gives 1.
m2 free_surface(const layer_modes& l);

} // namespace korva
