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

void dccon2(double& xi, double& et, double& q, double sd, double cd, int kxi, int ket, c2_t& c2) {
  zero_if_tiny(xi);
  zero_if_tiny(q);

  c2.xi2 = xi * xi;
  c2.et2 = et * et;
  c2.q2 = q * q;
  c2.r2 = c2.xi2 + c2.et2 + c2.q2;
  c2.r = std::sqrt(c2.r2);
  if (c2.r == 0) return;

  const double r = c2.r;
  c2.r3 = r * c2.r2;
  c2.r5 = c2.r3 * c2.r2;
  c2.ytil = et * cd + q * sd;
  c2.dtil = et * sd - q * cd;
  c2.theta = q == 0 ? 0 : std::atan(xi * et / (q * r));

  // On the two corners of an edge beyond its xi end (kxi) the functions of -xi,
  // negated: they differ from the true ones by a function of et and q, which
  // cancels between the two corners, and stay finite where R + xi vanishes.
  // Elsewhere R + xi, where it cancels, as (et^2 + q^2)/(R - xi). The same for
  // et with ket.
  if (kxi == 1) {
    const double rmxi = r - xi;
    const double x11 = 1 / (r * rmxi);
    c2.logxi = -std::log(rmxi);
    c2.x11 = -x11;
    c2.x32 = -((rmxi + r) * x11 * x11 / r);
    c2.x53 = -((8 * c2.r2 - 9 * r * xi + 3 * c2.xi2) * x11 * x11 * x11 / c2.r2);
  } else {
    const double rxi = xi < 0 && c2.et2 + c2.q2 < cancel_ratio * c2.xi2 ? (c2.et2 + c2.q2) / (r - xi) : r + xi;
    c2.logxi = std::log(rxi);
    c2.x11 = 1 / (r * rxi);
    c2.x32 = (rxi + r) * c2.x11 * c2.x11 / r;
    c2.x53 = (8 * c2.r2 + 9 * r * xi + 3 * c2.xi2) * c2.x11 * c2.x11 * c2.x11 / c2.r2;
  }
  if (ket == 1) {
    const double rmet = r - et;
    const double y11 = 1 / (r * rmet);
    c2.loget = -std::log(rmet);
    c2.y11 = -y11;
    c2.y32 = -((rmet + r) * y11 * y11 / r);
    c2.y53 = -((8 * c2.r2 - 9 * r * et + 3 * c2.et2) * y11 * y11 * y11 / c2.r2);
    c2.ret = 0;
  } else {
    const double ret = et < 0 && c2.xi2 + c2.q2 < cancel_ratio * c2.et2 ? (c2.xi2 + c2.q2) / (r - et) : r + et;
    c2.loget = std::log(ret);
    c2.y11 = 1 / (r * ret);
    c2.y32 = (ret + r) * c2.y11 * c2.y11 / r;
    c2.y53 = (8 * c2.r2 + 9 * r * et + 3 * c2.et2) * c2.y11 * c2.y11 * c2.y11 / c2.r2;
    c2.ret = ret;
  }

  c2.ey = sd / r - c2.ytil * q / c2.r3;
  c2.ez = cd / r + c2.dtil * q / c2.r3;
  c2.fy = c2.dtil / c2.r3 + c2.xi2 * c2.y32 * sd;
  c2.fz = c2.ytil / c2.r3 + c2.xi2 * c2.y32 * cd;
  c2.gy = 2 * c2.x11 * sd - c2.ytil * q * c2.x32;
  c2.gz = 2 * c2.x11 * cd + c2.dtil * q * c2.x32;
  c2.hy = c2.dtil * q * c2.x32 + xi * q * c2.y32 * sd;
  c2.hz = c2.ytil * q * c2.x32 + xi * q * c2.y32 * cd;
}

} // namespace korva
