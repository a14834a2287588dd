#include "generators/wavenumber_grid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korva {

namespace {

// e^-x (1 + x + ... + x^5 / 5!), the share of the integral of t^5 e^-t beyond x.
double tail(double x) {
  double term = 1, sum = 1;
  for (int j = 1; j <= 5; ++j) {
    term *= x / j;
    sum += term;
  }
  return std::exp(-x) * sum;
}

// The nodes (increasing, in (-1, 1)) and weights of n-point Gauss-Legendre
// quadrature: the roots of the Legendre polynomial P_n by Newton's method from
// the asymptotic first guesses cos(pi (i - 1/4) / (n + 1/2)), the weights
// 2 / ((1 - x^2) P_n'(x)^2) (Golub and Welsch 1969; Abramowitz and Stegun
// 25.4.29). For n = 12 the iteration converges in a few steps to rounding.
void gauss_legendre(int n, double* x, double* w) {
  for (int i = 0; i < n; ++i) {
    double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    double dp = 1;
    for (int it = 0; it < 100; ++it) {
      // P_n(z) and P_n'(z) by the three-term recurrence.
      double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const double step = p1 / dp;
      z -= step;
      if (std::abs(step) < 1e-16) break;
    }
    x[n - 1 - i] = z;
    w[n - 1 - i] = 2 / ((1 - z * z) * dp * dp);
  }
}

} // namespace

long long wavenumber_grid::panels_for(double P) const {
  if (std::isinf(P)) return 0;
  // Far more than any depth may use (layered_grn.cpp refuses them), and no
  // conversion beyond the range of the integer.
  return static_cast<long long>(std::min(std::ceil(x_end / (P * width)), 1e15));
}

void wavenumber_grid::extend(long long panels) {
  double x[nodes_per_panel], wt[nodes_per_panel];
  gauss_legendre(nodes_per_panel, x, wt);
  const long long have = static_cast<long long>(k.size()) / nodes_per_panel;
  for (long long p = have; p < panels; ++p) {
    const double mid = (static_cast<double>(p) + 0.5) * width, half = 0.5 * width;
    for (int i = 0; i < nodes_per_panel; ++i) {
      k.push_back(mid + half * x[i]);
      w.push_back(half * wt[i]);
    }
  }
}

wavenumber_grid make_wavenumber_grid(double rmax, double pmax, double accuracy) {
  wavenumber_grid g;
  const double scale = std::max(rmax, pmax);
  g.width = 2 * std::numbers::pi / scale * std::min(1.0, std::pow(accuracy / default_accuracy, 1.0 / 24));
  // tail() falls monotonically: bisection.
  double lo = 0, hi = 1000;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (tail(mid) > accuracy ? lo : hi) = mid;
  }
  g.x_end = hi;
  return g;
}

} // namespace korva
