#include "greens/wavenumber_grid.hpp"

#include <boost/math/quadrature/gauss.hpp>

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

} // namespace

long long wavenumber_grid::panels_for(double P) const {
  if (std::isinf(P)) return 0;
  // Far more than any depth may use (layered_grn.cpp refuses them), and no
  // conversion beyond the range of the integer.
  return static_cast<long long>(std::min(std::ceil(x_end / (P * width)), 1e15));
}

void wavenumber_grid::extend(long long panels) {
  using rule = boost::math::quadrature::gauss<double, nodes_per_panel>;
  const auto& x = rule::abscissa();
  const auto& wt = rule::weights();
  const long long have = static_cast<long long>(k.size()) / nodes_per_panel;
  for (long long p = have; p < panels; ++p) {
    const double mid = (static_cast<double>(p) + 0.5) * width, half = 0.5 * width;
    // Nodes in increasing k: the negative abscissae first.
    for (int i = nodes_per_panel / 2 - 1; i >= 0; --i) {
      k.push_back(mid - half * x[static_cast<size_t>(i)]);
      w.push_back(half * wt[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < nodes_per_panel / 2; ++i) {
      k.push_back(mid + half * x[static_cast<size_t>(i)]);
      w.push_back(half * wt[static_cast<size_t>(i)]);
    }
  }
}

wavenumber_grid make_wavenumber_grid(double rmax, double pmax, double accuracy) {
  static_assert(nodes_per_panel % 2 == 0);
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
