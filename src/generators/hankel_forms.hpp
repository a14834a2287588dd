#pragma once
// Closed forms of the Hankel integrals of exponentials,
//   L(p, n; D, r) = integral from 0 to infinity of k^p e^(-k D) J_n(k r) dk,
// for D >= 0, r >= 0 (not both zero), 0 <= p <= 4 and 0 <= n <= 4: the parts of
// the wavenumber integrals that korva-grn removes before integrating
// numerically (the homogeneous solution of the source layer and the images at
// the nearest interfaces are sums of k^p e^(-k D) in the wavenumber domain).
//
// With rho = sqrt(r^2 + D^2), s = r / rho and c = D / rho,
//   L(0, n) = (rho - D)^n / (r^n rho) = s^n / (rho (1 + c)^n),
// and L(p + 1, n) = -dL(p, n)/dD. Written as L(p, n) = G(s, c) / rho^(p+1), the
// derivative maps each term s^b c^e (1 + c)^-f of G into three of the same kind
// (ds/dD = -s c / rho, dc/dD = s^2 / rho), so every L is a short sum of such
// terms with integer coefficients, built once. 1 + c >= 1 keeps every term
// bounded for all r and D, and at D = 0 (source and observation at one depth)
// the forms are the limits for r > 0, the values of the integrals taken as
// limits of e^(-k D) -> 1.

namespace korva {

inline constexpr int hankel_max_power = 4;
inline constexpr int hankel_max_order = 4;

// L[p][n] for p, n = 0 .. 4.
void hankel_exp_integrals(double r, double D, double L[hankel_max_power + 1][hankel_max_order + 1]);

} // namespace korva
