#include "generators/depth_kernel.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "model/medium.hpp"

namespace korva {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The amplitude polynomial (I + alpha k N) R (I + beta k N) v with
// N = [[0, 1], [0, 0]]: the factors Phi of the propagation without their
// exponential. Coefficients of k^0, k^1, k^2.
void amplitude_poly(double alpha, const m2& r, double beta, const v2& v, v2 c[3]) {
  const v2 w = r * v;
  const v2 rn = r * v2{v.y, 0};
  c[0] = w;
  c[1] = v2{alpha * w.y, 0} + beta * rn;
  c[2] = v2{alpha * beta * rn.y, 0};
}

// Adds the state vectors E_block c_i of a P-SV amplitude polynomial (down or
// up modes of l) and the SH one (degree 0) to part p for order m.
void add_state(const layer_modes& l, bool down, const v2 c[3], double sh_c, closed_part& p, int m) {
  for (int i = 0; i < 3; ++i) {
    double y[4];
    if (down)
      psv_state(l, c[i], {}, y);
    else
      psv_state(l, {}, c[i], y);
    p.x[m][i][kf::U] = y[0];
    p.x[m][i][kf::V] = y[1];
    p.x[m][i][kf::Tz] = y[2];
    p.x[m][i][kf::Tr] = y[3];
  }
  double ysh[2];
  if (down)
    sh_state(l, sh_c, 0, ysh);
  else
    sh_state(l, 0, sh_c, ysh);
  p.x[m][0][kf::W] = ysh[0];
  p.x[m][0][kf::Tt] = ysh[1];
}

} // namespace

depth_kernel::depth_kernel(const layer_stack& stack, double zs, double zr, double near, int sources)
    : st_(stack), zs_(zs), zr_(zr), s_(stack.layer_at(zs)), r_(stack.layer_at(zr)), sources_(sources) {
  const medium& ms = st_.material[static_cast<size_t>(s_)];
  const layer_modes& ls = st_.modes[static_cast<size_t>(s_)];
  const layer_modes& lr = st_.modes[static_cast<size_t>(r_)];
  const double lam = ms.lambda, mu = ms.mu, mu0 = st_.mu0, pi = std::numbers::pi;
  const double ks = bulk_modulus(ms);
  const double psv[kernel_sources][4] = {
      {mu / (2 * pi * (lam + 2 * mu)), 0, 0, -mu * (3 * lam + 2 * mu) / (8 * pi * mu0 * (lam + 2 * mu))},
      {0, 1 / (2 * pi), 0, 0},
      {0, 0, 0, -mu / (4 * pi * mu0)},
      {ks / (2 * pi * (lam + 2 * mu)), 0, 0, mu * ks / (2 * pi * mu0 * (lam + 2 * mu))}};
  const double sh[kernel_sources][2] = {{0, 0}, {1 / (2 * pi), 0}, {0, -mu / (2 * pi * mu0)}, {0, 0}};
  // The dip-slip source is a jump of the horizontal displacement across the
  // plane z = zs; at the free surface that moves nothing but the (empty) layer
  // above it, so its field vanishes, and exactly rather than to rounding.
  const bool on_surface = zs == 0;
  for (int m = 0; m < sources_; ++m) {
    if (m == 1 && on_surface) continue; // amplitudes stay zero
    psv_amplitudes(ls, psv[m], dd_[m], du_[m]);
    sh_amplitudes(ls, sh[m], sh_dd_[m], sh_du_[m]);
  }

  const int qs = st_.run[static_cast<size_t>(s_)], qr = st_.run[static_cast<size_t>(r_)];
  const m2 zero{};
  auto other = [&](int q) -> const layer_modes& {
    return st_.modes[static_cast<size_t>(st_.run_first[static_cast<size_t>(q)])];
  };
  int removed_boundary = -1; // run whose top is the boundary of a removed image
  bool removed_transmission = false;

  if (qs == qr) {
    // The whole-space field of the source's material.
    parts_.push_back(direct_part());

    // Its image at the nearer boundary of the material layer.
    const double top = st_.run_top[static_cast<size_t>(qs)], bottom = st_.run_bottom(qs);
    const double p_top = (zs - top) + (zr - top);
    const double p_bottom = std::isinf(bottom) ? inf : (bottom - zs) + (bottom - zr);
    if (std::min(p_top, p_bottom) < near) {
      closed_part image;
      if (p_top <= p_bottom) {
        image.D = p_top;
        m2 r;
        double sh_r;
        if (qs == 0) {
          r = free_surface(ls);
          sh_r = 1;
        } else {
          const up_step u = step_up(other(qs - 1), ls, zero, 0);
          r = u.r_below;
          sh_r = u.sh_r_below;
        }
        for (int m = 0; m < sources_; ++m) {
          v2 c[3];
          amplitude_poly(zr - top, r, -(zs - top), -1.0 * du_[m], c);
          add_state(ls, true, c, sh_r * -sh_du_[m], image, m);
        }
        removed_boundary = qs;
      } else {
        image.D = p_bottom;
        const down_step d = step_down(ls, other(qs + 1), zero, 0);
        for (int m = 0; m < sources_; ++m) {
          v2 c[3];
          amplitude_poly(-(bottom - zr), d.r_above, bottom - zs, dd_[m], c);
          add_state(ls, false, c, d.sh_r_above * sh_dd_[m], image, m);
        }
        removed_boundary = qs + 1;
      }
      parts_.push_back(image);
    }
  } else if (std::abs(qs - qr) == 1 && std::abs(zr - zs) < near) {
    // Transmission through the one boundary between two welded half-spaces.
    closed_part through;
    through.D = std::abs(zr - zs);
    if (zr > zs) {
      const double zb = st_.run_top[static_cast<size_t>(qr)];
      const down_step d = step_down(ls, lr, zero, 0);
      for (int m = 0; m < sources_; ++m) {
        v2 c[3];
        amplitude_poly(zr - zb, d.t_down, zb - zs, dd_[m], c);
        add_state(lr, true, c, d.sh_t_down * sh_dd_[m], through, m);
      }
    } else {
      const double zb = st_.run_top[static_cast<size_t>(qs)];
      const up_step u = step_up(lr, ls, zero, 0);
      for (int m = 0; m < sources_; ++m) {
        v2 c[3];
        amplitude_poly(-(zb - zr), u.t_up, -(zs - zb), -1.0 * du_[m], c);
        add_state(lr, false, c, u.sh_t_up * -sh_du_[m], through, m);
      }
    }
    parts_.push_back(through);
    removed_transmission = true;
  }

  // What remains: single reflections at every boundary not between source and
  // observation (any longer path of several reflections is longer than one of
  // these), and the transmitted field unless removed.
  const double lo = std::min(zs, zr), hi = std::max(zs, zr);
  decay_ = (qs != qr && !removed_transmission) ? hi - lo : inf;
  for (int q = 0; q < st_.runs(); ++q) {
    if (q == removed_boundary) continue;
    const double zb = st_.run_top[static_cast<size_t>(q)];
    if (lo < zb && zb <= hi) continue;
    decay_ = std::min(decay_, std::abs(zs - zb) + std::abs(zr - zb));
  }

  const size_t n = static_cast<size_t>(st_.layers());
  rd_bottom_.resize(n), rd_top_.resize(n), ru_top_.resize(n), td_.resize(n), tu_.resize(n);
  sh_rd_bottom_.resize(n), sh_rd_top_.resize(n), sh_ru_top_.resize(n), sh_td_.resize(n), sh_tu_.resize(n);
}

closed_part depth_kernel::direct_part() const {
  const layer_modes& ls = st_.modes[static_cast<size_t>(s_)];
  closed_part direct;
  direct.D = std::abs(zr_ - zs_);
  for (int m = 0; m < sources_; ++m) {
    v2 c[3];
    if (zr_ >= zs_) {
      amplitude_poly(direct.D, identity2(), 0, dd_[m], c);
      add_state(ls, true, c, sh_dd_[m], direct, m);
    } else {
      amplitude_poly(-direct.D, identity2(), 0, -1.0 * du_[m], c);
      add_state(ls, false, c, -sh_du_[m], direct, m);
    }
  }
  return direct;
}

std::vector<closed_part> depth_kernel::halfspace_parts() const {
  if (s_ != r_) return {};
  const layer_modes& ls = st_.modes[static_cast<size_t>(s_)];
  // The image at the free surface, as the constructor forms the image at the
  // top of the first material layer (top = 0).
  closed_part image;
  const double top = 0;
  image.D = (zs_ - top) + (zr_ - top);
  const m2 r = free_surface(ls);
  const double sh_r = 1;
  for (int m = 0; m < sources_; ++m) {
    v2 c[3];
    amplitude_poly(zr_ - top, r, -(zs_ - top), -1.0 * du_[m], c);
    add_state(ls, true, c, sh_r * -sh_du_[m], image, m);
  }
  return {direct_part(), image};
}

void depth_kernel::total(double k, kernel_values& X) {
  const int n = st_.layers();
  const int lo = std::min(s_, r_), hi = std::max(s_, r_);
  auto modes = [&](int j) -> const layer_modes& { return st_.modes[static_cast<size_t>(j)]; };
  auto top = [&](int j) { return st_.top[static_cast<size_t>(j)]; };
  const auto at = [](int j) { return static_cast<size_t>(j); };

  // From the half-space up: R_dn at the bottom and top of every layer from lo down.
  rd_top_[at(n - 1)] = {};
  sh_rd_top_[at(n - 1)] = 0;
  for (int j = n - 2; j >= lo; --j) {
    const down_step d = step_down(modes(j), modes(j + 1), rd_top_[at(j + 1)], sh_rd_top_[at(j + 1)]);
    rd_bottom_[at(j)] = d.r_above;
    sh_rd_bottom_[at(j)] = d.sh_r_above;
    td_[at(j + 1)] = d.t_down;
    sh_td_[at(j + 1)] = d.sh_t_down;
    const phase f = phase_of(k * st_.thickness(j));
    rd_top_[at(j)] = reflection_up_by(d.r_above, f);
    sh_rd_top_[at(j)] = f.e * f.e * d.sh_r_above;
  }
  // From the free surface down: R_up at the top of every layer down to hi.
  ru_top_[0] = free_surface(modes(0));
  sh_ru_top_[0] = 1;
  for (int j = 0; j < hi; ++j) {
    const phase f = phase_of(k * st_.thickness(j));
    const m2 bottom = reflection_down_by(ru_top_[at(j)], f);
    const up_step u = step_up(modes(j), modes(j + 1), bottom, f.e * f.e * sh_ru_top_[at(j)]);
    ru_top_[at(j + 1)] = u.r_below;
    sh_ru_top_[at(j + 1)] = u.sh_r_below;
    tu_[at(j + 1)] = u.t_up;
    sh_tu_[at(j + 1)] = u.sh_t_up;
  }
  // R_dn and R_up at a depth z of layer j.
  auto r_dn = [&](int j, double z, double& sh) -> m2 {
    if (j == n - 1) {
      sh = 0;
      return {};
    }
    const phase f = phase_of(k * (top(j + 1) - z));
    sh = f.e * f.e * sh_rd_bottom_[at(j)];
    return reflection_up_by(rd_bottom_[at(j)], f);
  };
  auto r_up = [&](int j, double z, double& sh) -> m2 {
    const phase f = phase_of(k * (z - top(j)));
    sh = f.e * f.e * sh_ru_top_[at(j)];
    return reflection_down_by(ru_top_[at(j)], f);
  };

  double sh_ru, sh_rd;
  const m2 ru = r_up(s_, zs_, sh_ru), rd = r_dn(s_, zs_, sh_rd);
  const m2 rurd = ru * rd;
  double sh_rr = 0;
  const m2 rr = zr_ >= zs_ ? r_dn(r_, zr_, sh_rr) : r_up(r_, zr_, sh_rr);

  for (int m = 0; m < sources_; ++m) {
    // Amplitudes leaving the source: down below it, up above it.
    const v2 cd_plus = solve2(rurd, dd_[m] - ru * du_[m]);
    const v2 cu_minus = rd * cd_plus - du_[m];
    const double sh_cd_plus = (sh_dd_[m] - sh_ru * sh_du_[m]) / (1 - sh_ru * sh_rd);
    const double sh_cu_minus = sh_rd * sh_cd_plus - sh_du_[m];
    v2 cd, cu;
    double sh_cd, sh_cu;
    if (zr_ >= zs_) {
      if (r_ == s_) {
        const phase f = phase_of(k * (zr_ - zs_));
        cd = down_by(f, cd_plus);
        sh_cd = f.e * sh_cd_plus;
      } else {
        phase f = phase_of(k * (top(s_ + 1) - zs_));
        cd = down_by(f, cd_plus);
        sh_cd = f.e * sh_cd_plus;
        for (int i = s_ + 1; i <= r_; ++i) {
          cd = td_[at(i)] * cd;
          sh_cd = sh_td_[at(i)] * sh_cd;
          f = phase_of(k * (i == r_ ? zr_ - top(i) : st_.thickness(i)));
          cd = down_by(f, cd);
          sh_cd = f.e * sh_cd;
        }
      }
      cu = rr * cd;
      sh_cu = sh_rr * sh_cd;
    } else {
      if (r_ == s_) {
        const phase f = phase_of(k * (zs_ - zr_));
        cu = up_by(f, cu_minus);
        sh_cu = f.e * sh_cu_minus;
      } else {
        phase f = phase_of(k * (zs_ - top(s_)));
        cu = up_by(f, cu_minus);
        sh_cu = f.e * sh_cu_minus;
        for (int i = s_; i > r_; --i) {
          cu = tu_[at(i)] * cu;
          sh_cu = sh_tu_[at(i)] * sh_cu;
          f = phase_of(k * (i - 1 == r_ ? top(i) - zr_ : st_.thickness(i - 1)));
          cu = up_by(f, cu);
          sh_cu = f.e * sh_cu;
        }
      }
      cd = rr * cu;
      sh_cd = sh_rr * sh_cu;
    }
    double y[4], ysh[2];
    psv_state(modes(r_), cd, cu, y);
    sh_state(modes(r_), sh_cd, sh_cu, ysh);
    X[at(m)] = {y[0], y[1], ysh[0], y[2], y[3], ysh[1]};
  }
}

void depth_kernel::removed(double k, kernel_values& X) const {
  for (auto& row : X) row.fill(0);
  for (const closed_part& p : parts_) {
    const double e = std::exp(-k * p.D);
    for (int m = 0; m < sources_; ++m)
      for (int f = 0; f < kernel_functions; ++f)
        X[static_cast<size_t>(m)][static_cast<size_t>(f)] += e * (p.x[m][0][f] + k * (p.x[m][1][f] + k * p.x[m][2][f]));
  }
}

void depth_kernel::remainder(double k, kernel_values& X) {
  kernel_values R;
  total(k, X);
  removed(k, R);
  for (size_t m = 0; m < static_cast<size_t>(sources_); ++m)
    for (size_t f = 0; f < kernel_functions; ++f) X[m][f] -= R[m][f];
}

} // namespace korva
