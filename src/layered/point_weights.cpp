/*
 * Plain arithmetic on the arguments, with no shared state and no checks. Callers decide with
 * counts_as_deviatoric whether a tensor keeps its trace and pass the answer to moment_weights; mu
 * and the bulk modulus are divisors and must not be zero.
 */
#include "layered/point_weights.hpp"

#include <cmath>

#include "base/constants.hpp"

namespace korva {

std::array<double, 5> deviatoric_weights(const moment_tensor& w) {
  const double third = (w.xx + w.yy + w.zz) / 3;
  // The fourth weight needs no correction, as the trace cancels in the difference.
  return {w.xy, w.zx, w.zz - third, 0.5 * (w.xx - w.yy), w.yz};
}

source_weights opening_weights(double p, double strike, double dip) {
  const double phi = strike * deg2rad_single, delta = dip * deg2rad_single;
  const double nx = std::sin(phi) * std::sin(delta), ny = -std::cos(phi) * std::sin(delta), nz = std::cos(delta);
  // W = 2 p (n n - I/3): its trace vanishes since |n| = 1.
  source_weights s;
  // For p = 3 at dip 0 only the third weight remains, 6 * 2/3 = 4.
  s.w = {2 * p * nx * ny, 2 * p * nx * nz, 2 * p * (nz * nz - 1.0 / 3), p * (nx * nx - ny * ny), 2 * p * ny * nz};
  s.ex = p;
  return s;
}

source_weights moment_weights(const moment_tensor& m, const medium& at_source, bool drop_trace) {
  const moment_tensor w{m.xx / at_source.mu, m.yy / at_source.mu, m.zz / at_source.mu,
                        m.xy / at_source.mu, m.yz / at_source.mu, m.zx / at_source.mu};
  source_weights s;
  s.w = deviatoric_weights(w);
  const double ks = bulk_modulus(at_source);
  s.ex = drop_trace ? 0 : (m.xx + m.yy + m.zz) / (3 * ks);
  return s;
}

source_weights mogi_weights(double dv, const medium& at_source) {
  const double ks = bulk_modulus(at_source);
  source_weights s;
  // With lambda = mu this is 3 / (5/3) = 1.8 times dv.
  s.ex = (at_source.lambda + 2 * at_source.mu) * dv / ks;
  return s;
}

double potency_norm(const std::array<double, 5>& w, double ex) {
  // An opening of 3 at dip 0 has w3 = 4 and ex = 3: sqrt(24 / 4 + 9 / 3) = 3.
  const double dev = 2 * w[3] * w[3] + 1.5 * w[2] * w[2] + 2 * (w[0] * w[0] + w[1] * w[1] + w[4] * w[4]);
  return std::sqrt(0.25 * dev + ex * ex / 3);
}

bool counts_as_deviatoric(const moment_tensor& m) {
  const double norm =
      std::sqrt(m.xx * m.xx + m.yy * m.yy + m.zz * m.zz + 2 * (m.xy * m.xy + m.yz * m.yz + m.zx * m.zx));
  // A zero tensor passes as deviatoric because the comparison includes equality.
  return std::abs(m.xx + m.yy + m.zz) <= 1e-3 * norm;
}

} // namespace korva
