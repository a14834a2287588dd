#include "post/symmetric_eigen.hpp"

#include <cmath>
#include <utility>

namespace korva {

eigen_system eigen_symmetric(const sym6& t) {
  double a[3][3] = {{t[0], t[3], t[5]}, {t[3], t[1], t[4]}, {t[5], t[4], t[2]}};
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // columns become the eigenvectors

  // An off-diagonal term is negligible once it no longer changes the
  // diagonal terms it couples, at a scale of the whole tensor: 2^-60 of its
  // largest component is far below what a double of the diagonal can show.
  double scale = 0;
  for (double c : t) scale = std::fmax(scale, std::fabs(c));
  const double negligible = scale * 0x1p-60;

  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    if (std::fabs(a[0][1]) <= negligible && std::fabs(a[0][2]) <= negligible && std::fabs(a[1][2]) <= negligible) break;
    for (const auto& pq : pairs) {
      const int p = pq[0], q = pq[1], r = 3 - p - q;
      const double apq = a[p][q];
      if (std::fabs(apq) <= negligible) {
        a[p][q] = a[q][p] = 0.0;
        continue;
      }
      // The rotation angle phi with tan(2 phi) = 2 apq / (aqq - app); t = tan
      // phi is the smaller root of t^2 + 2 theta t - 1 = 0, |phi| <= 45 deg,
      // written so that no difference of nearly equal terms is formed.
      const double theta = (a[q][q] - a[p][p]) / (2.0 * apq);
      double tn;
      if (std::fabs(theta) > 1e150) {
        tn = 0.5 / theta; // theta^2 would overflow; t = 1/(2 theta) to full precision there
      } else {
        tn = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        if (theta < 0) tn = -tn;
      }
      const double c = 1.0 / std::sqrt(tn * tn + 1.0);
      const double s = tn * c;
      a[p][p] -= tn * apq;
      a[q][q] += tn * apq;
      a[p][q] = a[q][p] = 0.0;
      const double arp = a[r][p], arq = a[r][q];
      a[r][p] = a[p][r] = c * arp - s * arq;
      a[r][q] = a[q][r] = s * arp + c * arq;
      for (int k = 0; k < 3; ++k) {
        const double vkp = v[k][p], vkq = v[k][q];
        v[k][p] = c * vkp - s * vkq;
        v[k][q] = s * vkp + c * vkq;
      }
    }
  }

  // Sort ascending, carrying the columns along (three compare-and-swaps).
  int order[3] = {0, 1, 2};
  const auto by_value = [&](int i, int j) {
    if (a[order[j]][order[j]] < a[order[i]][order[i]]) std::swap(order[i], order[j]);
  };
  by_value(0, 1);
  by_value(1, 2);
  by_value(0, 1);

  eigen_system e;
  for (int k = 0; k < 3; ++k) {
    e.values[k] = a[order[k]][order[k]];
    for (int i = 0; i < 3; ++i) e.vectors[k][i] = v[i][order[k]];
  }
  // The rotations keep det = +1, but the sorting may have exchanged two
  // columns: make the system right-handed again.
  if (dot(cross(e.vectors[0], e.vectors[1]), e.vectors[2]) < 0)
    for (double& x : e.vectors[2]) x = -x;
  return e;
}

} // namespace korva
