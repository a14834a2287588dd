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
  const double c = std::cos(x), s = std::sin(x);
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
