#pragma once
// The wavenumbers at which korva-grn evaluates its kernels: panels of equal
// width in k, each with the 12 nodes and weights of Gauss-Legendre
// quadrature, the same for every source depth (so that the Bessel values at
// the nodes serve every depth), each depth using as many panels from k = 0 as
// its remainder kernel needs.
//
// Width. The integrands are kernels times J_n(k r). Over one panel the Bessel
// factor turns by at most width * rmax and the kernel varies on the scale of
// its longest significant vertical path, at most P_max = zsmax + zrec0 + twice
// the deepest boundary; a panel of width 2 pi / max(rmax, P_max) spans one
// oscillation, which the 12-node rule integrates to about 1e-12 relative.
// Tighter accuracies narrow it slowly (by (accuracy / 1e-7)^(1/24)).
//
// Length. A remainder that decays like e^(-k P) (polynomial factors up to
// k^5 included) is cut where its tail beyond k P = x_end holds less than the
// accuracy of the whole: e^-x (1 + x + ... + x^5 / 5!) = accuracy.

#include <vector>

namespace korva {

// The default relative accuracy of the wavenumber integration.
inline constexpr double default_accuracy = 1e-7;
inline constexpr int nodes_per_panel = 12;

struct wavenumber_grid {
  double width = 0;         // panel width, 1/m
  double x_end = 0;         // k P at the end of the integration
  std::vector<double> k, w; // nodes and weights of the panels made so far

  // Panels needed for a remainder of decay length P (0 when P is infinite).
  long long panels_for(double P) const;
  // Makes sure the first `panels` panels exist.
  void extend(long long panels);
};

// The grid for distances up to rmax and paths up to pmax.
wavenumber_grid make_wavenumber_grid(double rmax, double pmax, double accuracy);

} // namespace korva
