#include "generators/bessel.hpp"

#include <cmath>
#include <numbers>

namespace korva {

namespace {

// Where the ascending series ends and Miller's recurrence begins, and where
// Hankel's expansion takes over.
constexpr double series_end = 2;
constexpr double asymptotic_start = 25;

// J_n(x) = (x/2)^n / n! sum_k (-x^2/4)^k / (k! (n+1)_k)  (A&S 9.1.10). For
// x < 2 the terms fall by at least 1 / (k (n + k)) each; they are summed
// until they no longer touch the sum.
void ascending_series(double x, double j[bessel_orders]) {
  const double y = 0.25 * x * x;
  double lead = 1; // (x/2)^n / n!
  for (int n = 0; n < bessel_orders; ++n) {
    double term = lead, sum = lead;
    for (int k = 1; k < 40 && term != 0; ++k) {
      term *= -y / (k * (n + k));
      const double next = sum + term;
      if (next == sum) break;
      sum = next;
    }
    j[n] = sum;
    lead *= 0.5 * x / (n + 1);
  }
}

// Miller's algorithm (A&S 9.12): J_(n-1) = (2n / x) J_n - J_(n+1) downwards
// from J_(M+1) = 0, J_M = 1, then scaled by the sum rule
// J_0 + 2 sum J_2k = 1 (A&S 9.1.46). The relative error of the start,
// about (J_M(x) / Y_M(x)) (Y_n / J_n), falls below 1e-17 for every order
// kept at M = 1.3 x + 28 (checked against 30-digit values); the values grow
// by at most M! / (x/2)^M < 1e60 on the way down, far from overflow.
void miller(double x, double j[bessel_orders]) {
  const int M = 2 * static_cast<int>((1.3 * x + 28) / 2); // even
  const double two_over_x = 2 / x;
  double above = 0, here = 1, norm = 0; // J_(n+1), J_n (unscaled)
  for (int n = M; n > 0; --n) {
    if (n % 2 == 0) norm += here;
    if (n < bessel_orders) j[n] = here;
    const double below = n * two_over_x * here - above;
    above = here;
    here = below;
  }
  j[0] = here;
  norm = 2 * norm + here;
  for (int n = 0; n < bessel_orders; ++n) j[n] /= norm;
}

// sin x and cos x for 0 <= x < 2e5 in plain arithmetic, so that they are
// the same bits wherever korva-grn runs, whichever libm it meets. Cody and
// Waite's reduction x = n pi/2 + r with pi/2 in three parts: the first two
// have 33 significant bits, so that n p1 and n p2 are exact for n < 2^17 and
// x - n p1 is exact (Sterbenz); the three parts miss pi/2 by 1e-37. Then the
// Taylor series of sin r and cos r for |r| <= pi/4 to the terms r^17 / 17!
// and r^18 / 18! (the next are below 1e-19), summed by Horner's rule in r^2.
// Absolute error about 2e-16. Beyond 2e5, std::sin and std::cos.
constexpr double sincos_end = 2e5;
void sin_cos(double x, double& s, double& c) {
  if (x >= sincos_end) {
    s = std::sin(x), c = std::cos(x);
    return;
  }
  constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
  constexpr double p1 = 0x1.921fb54400000p+0, p2 = 0x1.0b4611a600000p-34, p3 = 0x1.3198a2e037073p-69;
  const long long n = static_cast<long long>(x * two_over_pi + 0.5);
  const double dn = static_cast<double>(n);
  const double r = ((x - dn * p1) - dn * p2) - dn * p3, q = r * r;
  // 1/k! for k = 2 ... 18: every k! up to 18! is exact in double.
  constexpr double f3 = 1 / 6.0, f5 = 1 / 120.0, f7 = 1 / 5040.0, f9 = 1 / 362880.0, f11 = 1 / 39916800.0,
                   f13 = 1 / 6227020800.0, f15 = 1 / 1307674368000.0, f17 = 1 / 355687428096000.0;
  constexpr double f2 = 1 / 2.0, f4 = 1 / 24.0, f6 = 1 / 720.0, f8 = 1 / 40320.0, f10 = 1 / 3628800.0,
                   f12 = 1 / 479001600.0, f14 = 1 / 87178291200.0, f16 = 1 / 20922789888000.0,
                   f18 = 1 / 6402373705728000.0;
  const double sr = r + r * q * (-f3 + q * (f5 + q * (-f7 + q * (f9 + q * (-f11 + q * (f13 + q * (-f15 + q * f17)))))));
  const double cr =
      1 + q * (-f2 + q * (f4 + q * (-f6 + q * (f8 + q * (-f10 + q * (f12 + q * (-f14 + q * (f16 - q * f18))))))));
  switch (n % 4) {
  case 0: s = sr, c = cr; break;
  case 1: s = cr, c = -sr; break;
  case 2: s = -sr, c = -cr; break;
  default: s = -cr, c = sr; break;
  }
}

// Hankel's expansion (A&S 9.2.5, 9.2.9, 9.2.10) for orders 0 and 1,
//   J_v(x) = sqrt(2 / (pi x)) (P_v cos chi - Q_v sin chi), chi = x - (2v + 1) pi / 4,
// P_v = a_0 - a_2 + a_4 ..., Q_v = a_1 - a_3 + ..., a_k = a_(k-1) (4v^2 - (2k-1)^2) / (8 k x).
// The terms fall until k is about 2x; for x >= 25 they pass 1e-17 first.
// With c = cos x, s = sin x: cos chi_0 = (c + s) / sqrt 2,
// sin chi_0 = (s - c) / sqrt 2, cos chi_1 = (s - c) / sqrt 2, sin chi_1 = -(s + c) / sqrt 2.
void hankel(double x, double j[bessel_orders]) {
  const double r = 0.125 / x;
  double p0 = 1, q0 = 0, p1 = 1, q1 = 0, a0 = 1, a1 = 1;
  for (int k = 1; k < 80; ++k) {
    const double odd = (2.0 * k - 1) * (2.0 * k - 1);
    a0 *= -odd / k * r;
    a1 *= (4 - odd) / k * r;
    switch (k % 4) {
    case 1: q0 += a0, q1 += a1; break;
    case 2: p0 -= a0, p1 -= a1; break;
    case 3: q0 -= a0, q1 -= a1; break;
    default: p0 += a0, p1 += a1; break;
    }
    if (std::abs(a0) < 1e-17 && std::abs(a1) < 1e-17) break;
  }
  double s = 0, c = 0;
  sin_cos(x, s, c);
  const double amplitude = std::sqrt(1 / (std::numbers::pi * x)); // sqrt(2 / (pi x)) / sqrt 2
  j[0] = amplitude * (p0 * (c + s) - q0 * (s - c));
  j[1] = amplitude * (p1 * (s - c) + q1 * (s + c));
  // Forward recurrence J_(n+1) = (2n / x) J_n - J_(n-1): stable for x > n.
  for (int n = 1; n + 1 < bessel_orders; ++n) j[n + 1] = 2 * n / x * j[n] - j[n - 1];
}

} // namespace

void bessel_j0_to_j4(double x, double j[bessel_orders]) {
  if (x < series_end)
    ascending_series(x, j);
  else if (x < asymptotic_start)
    miller(x, j);
  else
    hankel(x, j);
}

} // namespace korva
