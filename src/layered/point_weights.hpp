#pragma once
// The weights of the superposition (model/point_sources.hpp) for sources of
// any kind: the five deviatoric weights and the explosion weight.
//
// The tables respond to w1 = Wxy, w2 = Wxz, w3 = Wzz, w4 = (Wxx - Wyy)/2 and
// w5 = Wyz of a traceless potency tensor W (the deviatoric moment divided by
// mu at the source), and to w6, a volume change: the isotropic moment
// tr(M)/3 I divided by the bulk modulus Ks = lambda + 2 mu / 3 at the source.
// A moment tensor M thus has
//   W = (M - tr(M)/3 I) / mu_s,   w6 = tr(M) / (3 Ks);
// an opening of potency P = b A on a plane of normal n, whose moment tensor
// is P (lambda I + 2 mu n n) = P Ks I + mu 2 P (n n - I/3), has
//   W = 2 P (n n - I/3),          w6 = P,
// with no elastic constant at all; and a Mogi source of volume change dV,
// M = (lambda + 2 mu) dV I, has W = 0 and w6 = (lambda + 2 mu) dV / Ks.
//
// Frame x north, y east, z down; the normal of a plane of strike phi and dip
// delta is n = (sin phi sin delta, -cos phi sin delta, cos delta), its sign
// immaterial here.

#include <array>

#include "model/medium.hpp"
#include "okada/point_sources.hpp"

namespace korva {

// The six weights: w1 .. w5 and w6.
struct source_weights {
  std::array<double, 5> w{};
  double ex = 0;
};

// The deviatoric weights of the symmetric tensor W (its trace is ignored:
// w3 = Wzz - tr(W)/3 and w4 = (Wxx - Wyy)/2).
std::array<double, 5> deviatoric_weights(const moment_tensor& w);

// An opening of potency p (m^3) on the plane of strike and dip (degrees,
// converted with the routes' single-precision degree factor).
source_weights opening_weights(double p, double strike, double dip);

// A moment tensor m (N m) in the medium of its source. With
// drop_trace its isotropic part is left out (w6 = 0).
source_weights moment_weights(const moment_tensor& m, const medium& at_source, bool drop_trace);

// A Mogi source of volume change dv (m^3) in the medium of its source.
source_weights mogi_weights(double dv, const medium& at_source);

// The Frobenius norm of the potency tensor that the weights w1 .. w5 and w6
// stand for: the geometric potency T, the integral of sym(b n) over the
// source (slip b, normal n), whose moment is lambda tr(T) I + 2 mu T. Its
// deviatoric part is half the weights' tensor (W = M_dev / mu = 2 T_dev) and
// its trace is w6 (tr M = 3 Ks tr T), so T = W/2 + (w6/3) I with
//   Wxy = w1, Wxz = w2, Wyz = w5, Wzz = w3, Wxx = w4 - w3/2, Wyy = -w4 - w3/2,
//   |T|^2 = (2 w4^2 + 3/2 w3^2 + 2 (w1^2 + w2^2 + w5^2)) / 4 + w6^2 / 3.
// For a patch of shear slip s and area A it is s A / sqrt(2); it measures a
// source's size whatever its kind, for the share of the sources a station's
// sum misses.
double potency_norm(const std::array<double, 5>& w, double ex);

// Whether the trace of m is rounding next to the rest: |tr M| <= 1e-3 of its
// Frobenius norm (catalogues print deviatoric tensors with such traces).
bool counts_as_deviatoric(const moment_tensor& m);

} // namespace korva
