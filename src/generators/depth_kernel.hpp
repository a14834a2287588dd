#pragma once
// The wavenumber-domain response at the observation depth zr to the three
// unit sources at depth zs, and optionally the explosion
// (generators/static_modes.hpp for the notation).
//
// Sources. Each table's source is a moment tensor M = mu_s W of unit potency
// (mu_s, lambda_s of the layer that holds the source), with azimuthal order m:
// clvd (m = 0, W = diag(-1/2, -1/2, 1)), dip-slip (m = 1, W = xz + zx) and
// strike-slip (m = 2, W = diag(1, -1, 0)). Its equivalent body force
// -M_ij d_j delta makes the state vectors jump across z = zs by constants
// (expansion u = sum over k of (U Y z^ + V S[Y] + W T[Y']) k dk, with
// Y = J_m cos(m t)):
//   clvd:        [U] = mu_s / (2 pi (lambda_s + 2 mu_s)),
//                [Tr] = -mu_s (3 lambda_s + 2 mu_s) / (8 pi mu0 (lambda_s + 2 mu_s));
//   dip-slip:    [V] = [W] = 1 / (2 pi);
//   strike-slip: [Tr] = -mu_s / (4 pi mu0), [Tt] = -mu_s / (2 pi mu0);
//   explosion:   [U] = Ks / (2 pi (lambda_s + 2 mu_s)),
//                [Tr] = mu_s Ks / (2 pi mu0 (lambda_s + 2 mu_s)).
// The explosion (m = 0) is the isotropic moment M = Ks I, Ks = lambda_s +
// 2 mu_s / 3, of one unit of transformational volume change. For any
// axially symmetric M = diag(Mh, Mh, Mzz) the body force balances only if
// sigma_zz carries Mzz delta across the plane, so [u_z] = Mzz / (lambda_s +
// 2 mu_s) delta_h, and the horizontal stress it leaves there, lambda_s
// [u_z], reduces the horizontal source: the jump of the horizontal traction
// is (Mh - lambda_s Mzz / (lambda_s + 2 mu_s)) grad_h delta_h. With delta_h
// = (1 / 2 pi) integral of J_0 k dk and Q = k (that factor) / 2 pi these give
// the clvd's jumps above (Mh = -mu_s / 2, Mzz = mu_s) and the explosion's
// (Mh = Mzz = Ks).
//
// Total field. Reflection matrices from the free surface down and from the
// half-space up meet at the source, where the jump fixes the amplitudes
// leaving it; those are carried to zr through the layers in between.
//
// Parts with closed forms. The total never decays with k faster than the
// shortest vertical path from source to observation that it contains: not at
// all for the whole-space field when zs = zr, and slowly wherever both are
// near one boundary. Those parts are sums of k^p e^(-k D) and have closed
// Hankel transforms (generators/hankel_forms.hpp). Removed from the total here, and
// added back in closed form by the caller, are:
//   - the whole-space field of the source's material when source and
//     observation lie in one material layer (always);
//   - its image at the nearer boundary of that material layer (the free
//     surface, or the interface to the next material, as the two half-spaces
//     meeting there would reflect it) when that path is shorter than `near`;
//   - the field transmitted through the one boundary between adjacent
//     material layers (two welded half-spaces) when |zs - zr| < `near`.
// What remains decays like e^(-k P) with P = decay_length(), the shortest
// path left: the numerical integral needs k up to a few tens over P.

#include <array>
#include <vector>

#include "generators/layer_stack.hpp"

namespace korva {

// Per source (0 clvd, 1 dip-slip, 2 strike-slip, whose index is their
// azimuthal order m, and 3 the explosion, of order 0) the six kernel
// functions U V W Tz Tr Tt at the observation depth.
inline constexpr int kernel_functions = 6;
inline constexpr int kernel_sources = 4;
inline constexpr int explosion_source = 3;
inline constexpr int order_of_source(int source) { return source == explosion_source ? 0 : source; }
namespace kf {
inline constexpr int U = 0, V = 1, W = 2, Tz = 3, Tr = 4, Tt = 5;
}
using kernel_values = std::array<std::array<double, kernel_functions>, kernel_sources>;

// One removed part: e^(-k D) (x0 + x1 k + x2 k^2) for each kernel function.
struct closed_part {
  double D = 0;
  double x[kernel_sources][3][kernel_functions] = {}; // [source][power of k][function]
};

class depth_kernel {
public:
  // sources: 3 (clvd, dip-slip, strike-slip) or 4 (and the explosion); the
  // values of the sources left out stay zero.
  depth_kernel(const layer_stack& stack, double zs, double zr, double near, int sources = 3);

  // The total response at wavenumber k > 0.
  void total(double k, kernel_values& X);
  // The removed parts at wavenumber k.
  void removed(double k, kernel_values& X) const;
  // The total less the removed parts.
  void remainder(double k, kernel_values& X);

  const std::vector<closed_part>& parts() const { return parts_; }
  // The wavenumber response of the homogeneous half-space with the source
  // layer's constants everywhere (free surface at depth 0) when source and
  // observation lie in one layer: the whole-space field, the same bits as
  // the first removed part, and its image at the free surface (the same bits
  // as the removed image when that is the one removed). Empty otherwise.
  std::vector<closed_part> halfspace_parts() const;
  // Shortest vertical path of what remains (infinite when nothing remains).
  double decay_length() const { return decay_; }

  int source_layer() const { return s_; }
  int receiver_layer() const { return r_; }

private:
  closed_part direct_part() const;

  const layer_stack& st_;
  double zs_, zr_;
  int s_, r_;
  int sources_;
  // Jumps of the sources as mode amplitudes of the source layer.
  v2 dd_[kernel_sources], du_[kernel_sources];
  double sh_dd_[kernel_sources] = {}, sh_du_[kernel_sources] = {};
  std::vector<closed_part> parts_;
  double decay_ = 0;
  // Working storage of total(), per layer.
  std::vector<m2> rd_bottom_, rd_top_, ru_top_, td_, tu_;
  std::vector<double> sh_rd_bottom_, sh_rd_top_, sh_ru_top_, sh_td_, sh_tu_;
};

} // namespace korva
