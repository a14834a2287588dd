/*
 * Evaluates L(p, n) from sums of terms in s, c and 1 / (1 + c). The sums are derived once, on
 * first use, by applying next_power repeatedly along p, and kept in a static table. Each call then
 * computes only the powers of the three variables and adds up the terms.
 */
#include "generators/hankel_forms.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace korva {

namespace {

// coef s^b c^e (1 + c)^-f
struct term {
  double coef;
  int b, e, f;
};

using form = std::vector<term>;

// G(p + 1) = (p + 1) c G + s c dG/ds - s^2 dG/dc, term by term:
//   s^b c^e (1+c)^-f -> (p + 1 + b) s^b c^(e+1) (1+c)^-f
//                       - e s^(b+2) c^(e-1) (1+c)^-f + f s^(b+2) c^e (1+c)^-(f+1).
form next_power(const form& g, int p) {
  // Keyed by the exponents so that like terms merge: G = c at p = 1 gives 2 c^2 - s^2.
  std::map<std::tuple<int, int, int>, double> sum;
  for (const term& t : g) {
    sum[{t.b, t.e + 1, t.f}] += t.coef * (p + 1 + t.b);
    if (t.e > 0) sum[{t.b + 2, t.e - 1, t.f}] -= t.coef * t.e;
    if (t.f > 0) sum[{t.b + 2, t.e, t.f + 1}] += t.coef * t.f;
  }
  form out;
  // The coefficients are small integers, exact in double, so cancelled terms compare equal to
  // zero.
  for (const auto& [key, coef] : sum)
    if (coef != 0) out.push_back({coef, std::get<0>(key), std::get<1>(key), std::get<2>(key)});
  return out;
}

struct form_table {
  form g[hankel_max_power + 1][hankel_max_order + 1];
  int max_b = 0, max_e = 0, max_f = 0;
  form_table() {
    for (int n = 0; n <= hankel_max_order; ++n) {
      g[0][n] = {{1.0, n, 0, n}};
      for (int p = 0; p < hankel_max_power; ++p) g[p + 1][n] = next_power(g[p][n], p);
    }
    for (const auto& row : g)
      for (const form& f : row)
        for (const term& t : f) {
          max_b = std::max(max_b, t.b);
          max_e = std::max(max_e, t.e);
          max_f = std::max(max_f, t.f);
        }
  }
};

const form_table& forms() {
  static const form_table table; // built once, read only
  return table;
}

} // namespace

void hankel_exp_integrals(double r, double D, double L[hankel_max_power + 1][hankel_max_order + 1]) {
  const form_table& t = forms();
  const double rho = std::hypot(r, D);
  const double s = r / rho, c = D / rho, inv = 1 / (1 + c);
  // Exponents reach b = 4 + 2 * 4 = 12, e = 4 and f = 4 + 4 = 8; larger maximum powers or orders
  // must keep them below 32.
  double sp[32], cp[32], fp[32];
  sp[0] = cp[0] = fp[0] = 1;
  for (int i = 1; i <= t.max_b; ++i) sp[i] = sp[i - 1] * s;
  for (int i = 1; i <= t.max_e; ++i) cp[i] = cp[i - 1] * c;
  for (int i = 1; i <= t.max_f; ++i) fp[i] = fp[i - 1] * inv;
  double scale = 1 / rho;
  for (int p = 0; p <= hankel_max_power; ++p) {
    for (int n = 0; n <= hankel_max_order; ++n) {
      double g = 0;
      for (const term& m : t.g[p][n]) g += m.coef * sp[m.b] * cp[m.e] * fp[m.f];
      L[p][n] = g * scale;
    }
    scale /= rho;
  }
}

} // namespace korva
