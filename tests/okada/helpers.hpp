#pragma once
// Small helpers shared by the tests of the homogeneous half-space: one
// evaluation of dc3d or dc3d0 as a value, and the free-surface and
// equilibrium quantities formed from its outputs.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/okada_entry.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"

namespace korva::test {

// Order of the outputs: ux uy uz uxx uyx uzx uxy uyy uzy uxz uyz uzz.
struct result {
  std::array<float, 12> u{};
  int iret = -1;
  // d(u_i)/d(x_j), i, j in {0, 1, 2} = {x, y, z}.
  double grad(int i, int j) const { return u[3 + 3 * j + i]; }
};

// A finite rectangle in the frame of dc3d.
struct rect {
  float alpha = 2.0f / 3.0f;
  float depth, dip, al1, al2, aw1, aw2, disl1, disl2;
  float disl3 = 0; // opening
};

inline result eval(const rect& r, float x, float y, float z) {
  result o;
  auto& u = o.u;
  dc3d(r.alpha, x, y, z, r.depth, r.dip, r.al1, r.al2, r.aw1, r.aw2, r.disl1, r.disl2, r.disl3, u[0], u[1], u[2], u[3],
       u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], o.iret);
  return o;
}

// A point source in the frame of dc3d0.
struct point {
  float alpha = 2.0f / 3.0f;
  float depth, dip, pot1, pot2;
  float pot3 = 0, pot4 = 0; // tensile, inflation
};

inline result eval(const point& p, float x, float y, float z) {
  result o;
  auto& u = o.u;
  dc3d0(p.alpha, x, y, z, p.depth, p.dip, p.pot1, p.pot2, p.pot3, p.pot4, u[0], u[1], u[2], u[3], u[4], u[5], u[6],
        u[7], u[8], u[9], u[10], u[11], o.iret);
  return o;
}

inline double max_abs(const result& o, int from, int to) {
  double m = 0;
  for (int i = from; i < to; ++i) m = std::max(m, std::fabs(static_cast<double>(o.u[i])));
  return m;
}

// lambda/mu for a medium constant alpha = (lambda + mu)/(lambda + 2 mu).
inline double lambda_over_mu(double alpha) { return (2 * alpha - 1) / (1 - alpha); }

} // namespace korva::test
