#include "okada/dccon.hpp"

#include <cmath>

#include "base/constants.hpp"

namespace korva {

namespace {

// Offsets below this (double precision) are taken as exactly zero by the
// station-constant routines: they would otherwise make logarithms and
// arctangents of the edge singularities unstable.
constexpr double tiny = 1e-6;

void zero_if_tiny(double& v) {
  if (std::fabs(v) < tiny) v = 0;
}

} // namespace

void dccon0(double alpha, double dip, c0_t& c0) {
  c0.alp1 = (1 - alpha) * 0.5;
  c0.alp2 = alpha * 0.5;
  c0.alp3 = (1 - alpha) / alpha;
  c0.alp4 = 1 - alpha;
  c0.alp5 = alpha;

  const double angle = dip * deg2rad_double;
  double sd = std::sin(angle);
  double cd = std::cos(angle);
  // cos(90 deg) is about 6e-17, not 0: clamp near-vertical dips to exactly
  // vertical so that the vertical forms of the B kernel are used and the
  // products below come out as exact 1, 0 and -1.
  if (std::fabs(cd) < tiny) {
    cd = 0;
    if (sd > 0) sd = 1;
    if (sd < 0) sd = -1;
  }
  c0.sd = sd;
  c0.cd = cd;
  c0.sdsd = sd * sd;
  c0.cdcd = cd * cd;
  c0.sdcd = sd * cd;
  c0.s2d = 2 * c0.sdcd;
  c0.c2d = c0.cdcd - c0.sdsd;
}

void dccon1(double& x, double& y, double& d, const c0_t& c0, c1_t& c1) {
  zero_if_tiny(x);
  zero_if_tiny(y);
  zero_if_tiny(d);

  c1.p = y * c0.cd + d * c0.sd;
  c1.q = y * c0.sd - d * c0.cd;
  c1.s = c1.p * c0.sd + c1.q * c0.cd;
  c1.t = c1.p * c0.cd - c1.q * c0.sd;
  c1.xy = x * y;
  c1.x2 = x * x;
  c1.y2 = y * y;
  c1.d2 = d * d;
  c1.r2 = c1.x2 + c1.y2 + c1.d2;
  c1.r = std::sqrt(c1.r2);
  if (c1.r == 0) return;

  c1.r3 = c1.r * c1.r2;
  c1.r5 = c1.r3 * c1.r2;
  c1.a3 = 1 - 3 * c1.x2 / c1.r2;
  c1.a5 = 1 - 5 * c1.x2 / c1.r2;
  c1.b3 = 1 - 3 * c1.y2 / c1.r2;
  c1.c3 = 1 - 3 * c1.d2 / c1.r2;
  c1.qr = 3 * c1.q / c1.r5;
  c1.qrx = 5 * c1.qr * x / c1.r2;
  c1.uy0 = c0.sd - 5 * y * c1.q / c1.r2;
  c1.uz0 = c0.cd + 5 * d * c1.q / c1.r2;
  c1.vy0 = c1.s - 5 * y * c1.p * c1.q / c1.r2;
  c1.vz0 = c1.t + 5 * d * c1.p * c1.q / c1.r2;
  c1.wy0 = c1.uy0 + c0.sd;
  c1.wz0 = c1.uz0 + c0.cd;
}

} // namespace korva
