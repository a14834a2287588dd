#include "generators/static_modes.hpp"

#include <cmath>
#include <utility>

namespace korva {

namespace {

// Solves M X = B for a 4 x 4 M and a 4 x 2 B by Gaussian elimination with
// partial pivoting; B is overwritten with X. The matrices of the interface
// steps are well conditioned (their columns are modes of two materials), so
// this plain elimination is accurate to rounding.
void solve4(double m[4][4], double b[4][2]) {
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
    if (pivot != col) {
      for (int k = 0; k < 4; ++k) std::swap(m[col][k], m[pivot][k]);
      std::swap(b[col][0], b[pivot][0]);
      std::swap(b[col][1], b[pivot][1]);
    }
    for (int row = col + 1; row < 4; ++row) {
      const double f = m[row][col] / m[col][col];
      for (int k = col; k < 4; ++k) m[row][k] -= f * m[col][k];
      b[row][0] -= f * b[col][0];
      b[row][1] -= f * b[col][1];
    }
  }
  for (int col = 3; col >= 0; --col) {
    for (int j = 0; j < 2; ++j) {
      double s = b[col][j];
      for (int k = col + 1; k < 4; ++k) s -= m[col][k] * b[k][j];
      b[col][j] = s / m[col][col];
    }
  }
}

// Column pair (0: down modes, 2: up modes) of E as a 4 x 2 block times R.
void block_times(const layer_modes& l, int first, const m2& r, double out[4][2]) {
  for (int i = 0; i < 4; ++i) {
    const double p = l.E[i][first], q = l.E[i][first + 1];
    out[i][0] = p * r.a + q * r.c;
    out[i][1] = p * r.b + q * r.d;
  }
}

// Solves the 2 x 2 system [[p, q], [s, t]] (x, y) = (u, v).
void solve_pair(double p, double q, double s, double t, double u, double v, double& x, double& y) {
  const double det = p * t - q * s;
  x = (u * t - q * v) / det;
  y = (p * v - s * u) / det;
}

} // namespace

v2 solve2(const m2& p, const v2& q) {
  // (I - p) x = q
  const double a = 1 - p.a, b = -p.b, c = -p.c, d = 1 - p.d;
  const double det = a * d - b * c;
  return {(q.x * d - b * q.y) / det, (a * q.y - c * q.x) / det};
}

layer_modes modes_of(const medium& m, double mu0) {
  layer_modes l;
  l.a = m.mu / (m.lambda + m.mu);
  l.g = m.mu / mu0;
  const double a = l.a, g = l.g;
  const double cols[4][4] = {
      {1, -1, -g, g}, {0, 1 + 2 * a, g * a, -g * (1 + a)}, {1, 1, g, g}, {0, 1 + 2 * a, g * a, g * (1 + a)}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) l.E[i][j] = cols[j][i];
  // The inverse, column pair by column pair of the identity.
  for (int pair = 0; pair < 2; ++pair) {
    double work[4][4], rhs[4][2] = {};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) work[i][j] = l.E[i][j];
    rhs[2 * pair][0] = 1;
    rhs[2 * pair + 1][1] = 1;
    solve4(work, rhs);
    for (int i = 0; i < 4; ++i) {
      l.Einv[i][2 * pair] = rhs[i][0];
      l.Einv[i][2 * pair + 1] = rhs[i][1];
    }
  }
  return l;
}

void psv_state(const layer_modes& l, const v2& cd, const v2& cu, double y[4]) {
  for (int i = 0; i < 4; ++i) y[i] = l.E[i][0] * cd.x + l.E[i][1] * cd.y + l.E[i][2] * cu.x + l.E[i][3] * cu.y;
}

void psv_amplitudes(const layer_modes& l, const double y[4], v2& cd, v2& cu) {
  double c[4];
  for (int i = 0; i < 4; ++i)
    c[i] = l.Einv[i][0] * y[0] + l.Einv[i][1] * y[1] + l.Einv[i][2] * y[2] + l.Einv[i][3] * y[3];
  cd = {c[0], c[1]};
  cu = {c[2], c[3]};
}

down_step step_down(const layer_modes& above, const layer_modes& below, const m2& r_below, double sh_r_below) {
  // Continuity E_above (c_d, c_u) = E_below (c_d', R c_d') with c_d given:
  // [E_above,u | -(E_below,d + E_below,u R)] (c_u, c_d') = -E_above,d c_d.
  double m[4][4], b[4][2], eur[4][2];
  block_times(below, 2, r_below, eur);
  for (int i = 0; i < 4; ++i) {
    m[i][0] = above.E[i][2];
    m[i][1] = above.E[i][3];
    m[i][2] = -(below.E[i][0] + eur[i][0]);
    m[i][3] = -(below.E[i][1] + eur[i][1]);
    b[i][0] = -above.E[i][0];
    b[i][1] = -above.E[i][1];
  }
  solve4(m, b);
  down_step s;
  s.r_above = {b[0][0], b[0][1], b[1][0], b[1][1]};
  s.t_down = {b[2][0], b[2][1], b[3][0], b[3][1]};
  // SH: [[1, -(1 + R)], [g_a, g_b (1 - R)]] (c_u, c_d') = (-1, g_a) c_d.
  solve_pair(1, -(1 + sh_r_below), above.g, below.g * (1 - sh_r_below), -1, above.g, s.sh_r_above, s.sh_t_down);
  return s;
}

up_step step_up(const layer_modes& above, const layer_modes& below, const m2& r_above, double sh_r_above) {
  // Continuity E_above (R c_u, c_u) = E_below (c_d', c_u') with c_u' given:
  // [E_above,d R + E_above,u | -E_below,d] (c_u, c_d') = E_below,u c_u'.
  double m[4][4], b[4][2], edr[4][2];
  block_times(above, 0, r_above, edr);
  for (int i = 0; i < 4; ++i) {
    m[i][0] = edr[i][0] + above.E[i][2];
    m[i][1] = edr[i][1] + above.E[i][3];
    m[i][2] = -below.E[i][0];
    m[i][3] = -below.E[i][1];
    b[i][0] = below.E[i][2];
    b[i][1] = below.E[i][3];
  }
  solve4(m, b);
  up_step s;
  s.t_up = {b[0][0], b[0][1], b[1][0], b[1][1]};
  s.r_below = {b[2][0], b[2][1], b[3][0], b[3][1]};
  // SH: [[R + 1, -1], [g_a (1 - R), g_b]] (c_u, c_d') = (1, g_b) c_u'.
  solve_pair(sh_r_above + 1, -1, above.g * (1 - sh_r_above), below.g, 1, below.g, s.sh_t_up, s.sh_r_below);
  return s;
}

m2 free_surface(const layer_modes& l) {
  // Tractions (rows Tz, Tr) zero: E_t,d c_d + E_t,u c_u = 0, c_d = -(E_t,d)^-1 E_t,u c_u.
  const double p = l.E[2][0], q = l.E[2][1], s = l.E[3][0], t = l.E[3][1];
  const double det = p * t - q * s;
  const m2 inv = {t / det, -q / det, -s / det, p / det};
  const m2 up = {l.E[2][2], l.E[2][3], l.E[3][2], l.E[3][3]};
  return -1.0 * (inv * up);
}

} // namespace korva
