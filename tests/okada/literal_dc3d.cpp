// A literal evaluation of the finite rectangular source, term by term as the
// formulas of Okada (1992) read, kept as the reference for the optimised
// kernels of the library: the unrounded double-precision result vector of
// dc3d for a given c0. Nothing here is tuned; change it only to mend a
// formula.
//
// The mends of the formulas where they lose their digits are part of the
// reference: a station within a few single-precision units of an edge is
// singular; R + xi, R + eta and R + dtil in their cancellation-free forms where
// they cancel; the reflected forms on the two corners of an edge beyond its
// end; the B kernel near the vertical with its divisions by cos(dip) carried
// out algebraically, and a dip with negative sine near the vertical evaluated
// as the same rectangle with the dip turned by 180 degrees.

#include "literal_dc3d.hpp"

#include <algorithm>
#include <cmath>

namespace korva::literal {

elementary c_library() {
  return {[](double v) { return std::atan(v); }, [](double v) { return std::log(v); },
          [](double v) { return std::log1p(v); }};
}

namespace {

constexpr double tiny = 1e-6;
constexpr double cancel = 0x1p-12;    // cancel_ratio
constexpr double vertical_cos = 0.25; // near_vertical_cos
static_assert(cancel == cancel_ratio && vertical_cos == near_vertical_cos);

void zero_if_tiny(double& v) {
  if (std::fabs(v) < tiny) v = 0;
}

} // namespace

void dccon2(double& xi, double& et, double& q, double sd, double cd, int kxi, int ket, c2_t& c2, const elementary& f,
            bool zero_q) {
  zero_if_tiny(xi);
  if (zero_q) zero_if_tiny(q);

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
  c2.theta = q == 0 ? 0 : f.atan(xi * et / (q * r));

  // Flagged (two corners of an edge beyond its xi end): the terms of -xi,
  // negated. They differ from the true ones by functions of et and q that
  // cancel between the two corners.
  if (kxi == 1) {
    const double rmxi = r - xi;
    const double x11 = 1 / (r * rmxi);
    c2.logxi = -f.log(rmxi);
    c2.x11 = -x11;
    c2.x32 = -((rmxi + r) * x11 * x11 / r);
    c2.x53 = -((8 * c2.r2 - 9 * r * xi + 3 * c2.xi2) * x11 * x11 * x11 / c2.r2);
  } else {
    // R + xi = (et^2 + q^2)/(R - xi) where the sum cancels.
    const double rxi = xi < 0 && c2.et2 + c2.q2 < cancel * c2.xi2 ? (c2.et2 + c2.q2) / (r - xi) : r + xi;
    c2.logxi = f.log(rxi);
    c2.x11 = 1 / (r * rxi);
    c2.x32 = (rxi + r) * c2.x11 * c2.x11 / r;
    c2.x53 = (8 * c2.r2 + 9 * r * xi + 3 * c2.xi2) * c2.x11 * c2.x11 * c2.x11 / c2.r2;
  }
  if (ket == 1) {
    const double rmet = r - et;
    const double y11 = 1 / (r * rmet);
    c2.loget = -f.log(rmet);
    c2.y11 = -y11;
    c2.y32 = -((rmet + r) * y11 * y11 / r);
    c2.y53 = -((8 * c2.r2 - 9 * r * et + 3 * c2.et2) * y11 * y11 * y11 / c2.r2);
    c2.ret = 0; // not R + eta: marks the reflected corner
  } else {
    const double ret = et < 0 && c2.xi2 + c2.q2 < cancel * c2.et2 ? (c2.xi2 + c2.q2) / (r - et) : r + et;
    c2.loget = f.log(ret);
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

namespace {

void add_scaled(vec12& u, double disl, const vec12& du) {
  const double f = disl / pi2;
  for (int i = 0; i < 12; ++i) u[i] += f * du[i];
}

vec12 ua_literal(double xi, double et, double q, double disl1, double disl2, double disl3, const c0_t& c0,
                 const c2_t& c2) {
  const double alp1 = c0.alp1, alp2 = c0.alp2, sd = c0.sd, cd = c0.cd;
  const double r = c2.r, r3 = c2.r3, q2 = c2.q2, xi2 = c2.xi2;
  const double y = c2.ytil, d = c2.dtil, tt = c2.theta;
  const double x11 = c2.x11, y11 = c2.y11, y32 = c2.y32;

  vec12 u{};
  if (disl1 != 0) {
    const vec12 du{
        tt / 2 + alp2 * xi * q * y11,
        alp2 * q / r,
        alp1 * c2.loget - alp2 * q2 * y11,
        -alp1 * q * y11 - alp2 * xi2 * q * y32,
        -alp2 * xi * q / r3,
        alp1 * xi * y11 + alp2 * xi * q2 * y32,
        alp1 * xi * y11 * sd + alp2 * xi * c2.fy + d * x11 / 2,
        alp2 * c2.ey,
        alp1 * (cd / r + q * y11 * sd) - alp2 * q * c2.fy,
        alp1 * xi * y11 * cd + alp2 * xi * c2.fz + y * x11 / 2,
        alp2 * c2.ez,
        -alp1 * (sd / r - q * y11 * cd) - alp2 * q * c2.fz,
    };
    add_scaled(u, disl1, du);
  }
  if (disl2 != 0) {
    const vec12 du{
        alp2 * q / r,
        tt / 2 + alp2 * et * q * x11,
        alp1 * c2.logxi - alp2 * q2 * x11,
        -alp2 * xi * q / r3,
        -q * y11 / 2 - alp2 * et * q / r3,
        alp1 / r + alp2 * q2 / r3,
        alp2 * c2.ey,
        alp1 * d * x11 + xi * y11 * sd / 2 + alp2 * et * c2.gy,
        alp1 * y * x11 - alp2 * q * c2.gy,
        alp2 * c2.ez,
        alp1 * y * x11 + xi * y11 * cd / 2 + alp2 * et * c2.gz,
        -alp1 * d * x11 - alp2 * q * c2.gz,
    };
    add_scaled(u, disl2, du);
  }
  if (disl3 != 0) {
    const double ty = d * x11 + xi * y11 * sd, tz = y * x11 + xi * y11 * cd;
    const vec12 du{
        -alp1 * c2.loget - alp2 * q2 * y11,
        -alp1 * c2.logxi - alp2 * q2 * x11,
        tt / 2 - alp2 * q * (et * x11 + xi * y11),
        -alp1 * xi * y11 + alp2 * xi * q2 * y32,
        -alp1 / r + alp2 * q2 / r3,
        -alp1 * q * y11 - alp2 * q2 * q * y32,
        -alp1 * (cd / r + q * y11 * sd) - alp2 * q * c2.fy,
        -alp1 * y * x11 - alp2 * q * c2.gy,
        ty / 2 + alp2 * (ty - et * c2.gy - xi * c2.fy),
        alp1 * (sd / r - q * y11 * cd) - alp2 * q * c2.fz,
        alp1 * d * x11 - alp2 * q * c2.gz,
        tz / 2 + alp2 * (tz - et * c2.gz - xi * c2.fz),
    };
    add_scaled(u, disl3, du);
  }
  return u;
}

// (ln(1 + u) - u)/u^2 and (t - atan t)/t^3, by their series where the direct
// forms cancel; the next term of each series is below 1e-17 of its value.
double log1p_rest(double u, const elementary& f) {
  if (std::fabs(u) >= 0.0625) return (f.log1p(u) - u) / (u * u);
  double s = 0;
  for (int n = 16; n >= 2; --n) s = s * u + (n % 2 == 0 ? -1.0 : 1.0) / n;
  return s;
}

double atan_rest(double t, const elementary& f) {
  if (std::fabs(t) >= 0.125) return (t - f.atan(t)) / (t * t * t);
  const double t2 = t * t;
  double s = 0;
  for (int n = 9; n >= 0; --n) s = s * t2 + (n % 2 == 0 ? 1.0 : -1.0) / (2 * n + 3);
  return s;
}

constexpr double pi = 3.141592653589793;

vec12 ub_literal(double xi, double et, double q, double disl1, double disl2, double disl3, const c0_t& c0,
                 const c2_t& c2, const elementary& f) {
  const double alp3 = c0.alp3, sd = c0.sd, cd = c0.cd, sdcd = c0.sdcd;
  const double r = c2.r, r3 = c2.r3, xi2 = c2.xi2, q2 = c2.q2;
  const double y = c2.ytil, d = c2.dtil, tt = c2.theta;
  const double x11 = c2.x11, y11 = c2.y11, y32 = c2.y32;

  // R + dtil = (xi^2 + ytil^2)/(R - dtil) where the sum cancels.
  const double rd = d < 0 && xi2 + y * y < cancel * (d * d) ? (xi2 + y * y) / (r - d) : r + d;
  const double d11 = 1 / (r * rd);
  const double aj2 = xi * y / rd * d11;
  const double aj5 = -(d + y * y / rd) * d11;
  double ai3, ai4, ak1, ak3, aj3, aj6;
  auto general = [&] {
    if (xi == 0) {
      ai4 = 0;
    } else {
      const double x = std::sqrt(xi2 + q2);
      ai4 = 1 / c0.cdcd * (xi / rd * sdcd + 2 * f.atan((et * (x + q * cd) + x * (r + x) * sd) / (xi * (r + x) * cd)));
    }
    ai3 = (y * cd / rd - c2.loget + sd * f.log(rd)) / c0.cdcd;
    ak1 = xi * (d11 - y11 * sd) / cd;
    ak3 = (q * y11 - y * d11) / cd;
    aj3 = (ak1 - aj2 * sd) / cd;
    aj6 = (ak3 - aj5 * sd) / cd;
  };
  if (cd == 0) {
    // Vertical fault: the general forms are 0/0; these are their limits.
    const double rd2 = rd * rd;
    ai3 = (et / rd + y * q / rd2 - c2.loget) / 2;
    ai4 = xi * y / rd2 / 2;
    ak1 = xi * q / rd * d11;
    ak3 = sd / rd * (xi2 * d11 - 1);
    aj3 = -xi / rd2 * (q2 * d11 - 0.5);
    aj6 = -y / rd2 * (xi2 * d11 - 0.5);
  } else if (sd > 0 && std::fabs(cd) < vertical_cos) {
    // Near the vertical: the general forms with their divisions by cd carried
    // out, 1 - sd = cd^2/(1 + sd). I4 leaves out pi sign(xi cd)/cd^2 -
    // xi/(X cd) + xi q/(2 X^2), which does not depend on et and cancels
    // between the two corners of a side; the others are the general forms.
    // A reflected corner (ret = 0) and one where the arctangent's numerator
    // N is not positive take the general forms, I4 less the same function.
    const double c = cd, s = sd, s1 = 1 + s, ret = c2.ret;
    double x = 0, nn = 0;
    if (xi != 0) {
      x = std::sqrt(xi2 + q2);
      nn = et * (x + q * c) + x * (r + x) * s;
    }
    if (ret == 0) {
      general();
    } else if (xi != 0 && !(nn > 0)) {
      general();
      const double sign = (xi > 0) == (c > 0) ? 1.0 : -1.0;
      ai4 = ai4 - sign * pi / c0.cdcd + xi / (x * c) - xi * q / (2 * (x * x));
    } else {
      ak1 = xi * (r * c / s1 + et * c + s * q) / (r * rd * ret);
      ak3 = (q * r * c / s1 - (q2 + et * ret)) / (r * ret * rd);
      aj3 = xi * (r * (ret + et * c * c * s / s1) / s1 - c * q * et - s * q2 - q * r * c * c * c / (s1 * s1)) /
            (r * rd * rd * ret);
      aj6 = (-q * xi2 - c * (et - q * c / s1) * c2.r2 + (q * r * rd - c * r * (c2.et2 + q2 + et * d)) / s1) /
            (r * ret * rd * rd);
      const double w = (q + et * c / s1) / ret;
      ai3 = ((et * (ret - r * c * c / s1 + q * c) - q * r * c) / s1 + q2) / (rd * ret) + w * w * log1p_rest(-c * w, f) -
            f.log(rd) / s1;
      if (xi == 0) {
        ai4 = 0;
      } else {
        const double a1 = x * (r - et) * (r - et + x), a2 = x * (r + x) * (x + et);
        const double tc = q * (-et * x * c * c / s1 + et * (ret - et * c * c / s1) + x * (r + x) * (2 - s)) -
                          et * q2 * c - c * (a2 * s1 + a1) / s1;
        const double t1 = xi * (r + x) / nn; // the arctangent's argument over cd
        const double t = t1 * c;
        ai4 = xi * tc / (rd * x * nn) + 2 * t1 * t1 * t * atan_rest(t, f) - xi * q / (2 * (x * x));
      }
    }
  } else {
    general();
  }
  const double ai1 = -xi / rd * cd - ai4 * sd;
  const double ai2 = f.log(rd) + ai3 * sd;
  const double ak2 = 1 / r + ak3 * sd;
  const double ak4 = xi * y11 * cd - ak1 * sd;
  const double aj1 = aj5 * cd - aj6 * sd;
  const double aj4 = -xi * y11 - aj2 * cd + aj3 * sd;

  vec12 u{};
  if (disl1 != 0) {
    const vec12 du{
        -xi * q * y11 - tt - alp3 * ai1 * sd,
        -q / r + alp3 * y / rd * sd,
        q2 * y11 - alp3 * ai2 * sd,
        xi2 * q * y32 - alp3 * aj1 * sd,
        xi * q / r3 - alp3 * aj2 * sd,
        -xi * q2 * y32 - alp3 * aj3 * sd,
        -xi * c2.fy - d * x11 + alp3 * (xi * y11 + aj4) * sd,
        -c2.ey + alp3 * (1 / r + aj5) * sd,
        q * c2.fy - alp3 * (q * y11 - aj6) * sd,
        -xi * c2.fz - y * x11 + alp3 * ak1 * sd,
        -c2.ez + alp3 * y * d11 * sd,
        q * c2.fz + alp3 * ak2 * sd,
    };
    add_scaled(u, disl1, du);
  }
  if (disl2 != 0) {
    const vec12 du{
        -q / r + alp3 * ai3 * sdcd,
        -et * q * x11 - tt - alp3 * xi / rd * sdcd,
        q2 * x11 + alp3 * ai4 * sdcd,
        xi * q / r3 + alp3 * aj4 * sdcd,
        et * q / r3 + q * y11 + alp3 * aj5 * sdcd,
        -q2 / r3 + alp3 * aj6 * sdcd,
        -c2.ey + alp3 * aj1 * sdcd,
        -et * c2.gy - xi * y11 * sd + alp3 * aj2 * sdcd,
        q * c2.gy + alp3 * aj3 * sdcd,
        -c2.ez - alp3 * ak3 * sdcd,
        -et * c2.gz - xi * y11 * cd - alp3 * xi * d11 * sdcd,
        q * c2.gz - alp3 * ak4 * sdcd,
    };
    add_scaled(u, disl2, du);
  }
  if (disl3 != 0) {
    const double sdsd = c0.sdsd;
    const double ty = d * x11 + xi * y11 * sd, tz = y * x11 + xi * y11 * cd;
    const vec12 du{
        q2 * y11 - alp3 * ai3 * sdsd,
        q2 * x11 + alp3 * xi / rd * sdsd,
        q * (et * x11 + xi * y11) - tt - alp3 * ai4 * sdsd,
        -xi * q2 * y32 - alp3 * aj4 * sdsd,
        -q2 / r3 - alp3 * aj5 * sdsd,
        q * q2 * y32 - alp3 * aj6 * sdsd,
        q * c2.fy - alp3 * aj1 * sdsd,
        q * c2.gy - alp3 * aj2 * sdsd,
        et * c2.gy + xi * c2.fy - 2 * ty - alp3 * aj3 * sdsd,
        q * c2.fz + alp3 * ak3 * sdsd,
        q * c2.gz + alp3 * xi * d11 * sdsd,
        et * c2.gz + xi * c2.fz - 2 * tz + alp3 * ak4 * sdsd,
    };
    add_scaled(u, disl3, du);
  }
  return u;
}

vec12 uc_literal(double xi, double et, double q, double z, double disl1, double disl2, double disl3, const c0_t& c0,
                 const c2_t& c2) {
  const double alp4 = c0.alp4, alp5 = c0.alp5, sd = c0.sd, cd = c0.cd, sdsd = c0.sdsd, sdcd = c0.sdcd;
  const double r = c2.r, r2 = c2.r2, r3 = c2.r3, r5 = c2.r5, xi2 = c2.xi2, q2 = c2.q2;
  const double y = c2.ytil, d = c2.dtil;
  const double x11 = c2.x11, y11 = c2.y11, x32 = c2.x32, y32 = c2.y32;

  const double c = d + z;
  const double x53 = c2.x53, y53 = c2.y53;
  const double h = q * cd - z;
  const double z32 = sd / r3 - h * y32;
  const double z53 = 3 * sd / r5 - h * y53;
  const double y0 = y11 - xi2 * y32;
  const double z0 = z32 - xi2 * z53;
  const double ppy = cd / r3 + q * y32 * sd;
  const double ppz = sd / r3 - q * y32 * cd;
  const double qq = z * y32 + z32 + z0;
  const double qqy = 3 * c * d / r5 - qq * sd;
  const double qqz = 3 * c * y / r5 - qq * cd + q * y32;
  const double t = 3 * q / r5;
  const double v = (c + d) / r3;
  const double n = y / r3 - y0 * cd;

  vec12 u{};
  if (disl1 != 0) {
    const vec12 du{
        alp4 * xi * y11 * cd - alp5 * xi * q * z32,
        alp4 * (cd / r + 2 * q * y11 * sd) - alp5 * c * q / r3,
        alp4 * q * y11 * cd - alp5 * (c * et / r3 - z * y11 + xi2 * z32),
        alp4 * y0 * cd - alp5 * q * z0,
        -alp4 * xi * (cd / r3 + 2 * q * y32 * sd) + alp5 * c * xi * t,
        -alp4 * xi * q * y32 * cd + alp5 * xi * (3 * c * et / r5 - qq),
        -alp4 * xi * ppy * cd - alp5 * xi * qqy,
        2 * alp4 * (d / r3 - y0 * sd) * sd - y / r3 * cd - alp5 * (v * sd - et / r3 - c * y * t),
        -alp4 * q / r3 + n * sd + alp5 * (v * cd + c * d * t - (y0 * cd + q * z0) * sd),
        alp4 * xi * ppz * cd - alp5 * xi * qqz,
        2 * alp4 * n * sd + d / r3 * cd - alp5 * (v * cd + c * d * t),
        n * cd - alp5 * (v * sd - c * y * t - y0 * sdsd + q * z0 * cd),
    };
    add_scaled(u, disl1, du);
  }
  if (disl2 != 0) {
    const vec12 du{
        alp4 * cd / r - q * y11 * sd - alp5 * c * q / r3,
        alp4 * y * x11 - alp5 * c * et * q * x32,
        -d * x11 - xi * y11 * sd - alp5 * c * (x11 - q2 * x32),
        -alp4 * xi / r3 * cd + alp5 * c * xi * t + xi * q * y32 * sd,
        -alp4 * y / r3 + alp5 * c * et * t,
        d / r3 - y0 * sd + alp5 * c / r3 * (1 - 3 * q2 / r2),
        -alp4 * et / r3 + y0 * sdsd - alp5 * (v * sd - c * y * t),
        alp4 * (x11 - y * y * x32) - alp5 * c * ((d + 2 * q * cd) * x32 - y * et * q * x53),
        xi * ppy * sd + y * d * x32 + alp5 * c * ((y + 2 * q * sd) * x32 - y * q2 * x53),
        -q / r3 + y0 * sdcd - alp5 * (v * cd + c * d * t),
        alp4 * y * d * x32 - alp5 * c * ((y - 2 * q * sd) * x32 + d * et * q * x53),
        -xi * ppz * sd + x11 - d * d * x32 - alp5 * c * ((d - 2 * q * cd) * x32 - d * q2 * x53),
    };
    add_scaled(u, disl2, du);
  }
  if (disl3 != 0) {
    const double cdcd = c0.cdcd;
    const vec12 du{
        -alp4 * (sd / r + q * y11 * cd) - alp5 * (z * y11 - q2 * z32),
        alp4 * 2 * xi * y11 * sd + d * x11 - alp5 * c * (x11 - q2 * x32),
        alp4 * (y * x11 + xi * y11 * cd) + alp5 * q * (c * et * x32 + xi * z32),
        alp4 * xi / r3 * sd + xi * q * y32 * cd + alp5 * xi * (3 * c * et / r5 - 2 * z32 - z0),
        alp4 * 2 * y0 * sd - d / r3 + alp5 * c / r3 * (1 - 3 * q2 / r2),
        -alp4 * (y / r3 - y0 * cd) - alp5 * (3 * c * et * q / r5 - q * z0),
        alp4 * (q / r3 + y0 * sdcd) + alp5 * (z / r3 * cd + c * d * t - q * z0 * sd),
        -alp4 * 2 * xi * ppy * sd - y * d * x32 + alp5 * c * ((y + 2 * q * sd) * x32 - y * q2 * x53),
        -alp4 * (xi * ppy * cd - x11 + y * y * x32) +
            alp5 * (c * ((d + 2 * q * cd) * x32 - y * et * q * x53) + xi * qqy),
        -alp4 * (et / r3 - y0 * cdcd) - alp5 * (y11 + z * ppz - q * (cd * z32 + qqz)),
        alp4 * 2 * xi * ppz * sd - x11 + d * d * x32 - alp5 * c * ((d - 2 * q * cd) * x32 - d * q2 * x53),
        alp4 * (xi * ppz * cd + y * d * x32) + alp5 * (c * ((y - 2 * q * sd) * x32 + d * et * q * x53) + xi * qqz),
    };
    add_scaled(u, disl3, du);
  }
  return u;
}

// Offsets xi and q below single-precision 1e-6 (9.999999974752427e-07) are
// exactly 0: a station that close to the fault is on it. q only on the fault
// itself (its projection on the rectangle); eta is kept.
constexpr double eps = static_cast<double>(1e-6f);
constexpr double band = 0x1p-21, band_floor = 1e-6; // edge_band, edge_band_floor
static_assert(band == edge_band && band_floor == edge_band_floor);

void zero_below_eps(double& v) {
  if (std::fabs(v) < eps) v = 0;
}

// Coordinates of the station relative to one source block (the real source
// or its image): the two up-dip corner offsets and the distance from the
// fault plane, with the flags of the reflected forms.
struct block {
  double et[2];
  double q;
  int kxi[2];
  int ket[2];
};

// d is depth + z for the real source and depth - z for its image.
block block_coordinates(double y, double d, double aw1, double aw2, const c0_t& c0) {
  block b{};
  const double p = y * c0.cd + d * c0.sd;
  b.q = y * c0.sd - d * c0.cd;
  b.et[0] = p - aw1;
  b.et[1] = p - aw2;
  return b;
}

// Nearer to the plane than `within` and with the projection on the rectangle.
bool on_fault(const double xi[2], const block& b, double within) {
  return std::fabs(b.q) < within && std::min(xi[0], xi[1]) <= 0 && std::max(xi[0], xi[1]) >= 0 &&
         std::min(b.et[0], b.et[1]) <= 0 && std::max(b.et[0], b.et[1]) >= 0;
}

// A station within a few single-precision units of the rectangle's scale
// from one of its edges: |q| and the offset across the edge within the band,
// the offset along it within the edge widened by the band.
bool near_edge(const double xi[2], const block& b, double length, double width) {
  const double scale = std::max(
      {std::fabs(xi[0]), std::fabs(xi[1]), std::fabs(b.et[0]), std::fabs(b.et[1]), std::fabs(b.q), length, width});
  const double tol = std::max(band * scale, band_floor);
  if (std::fabs(b.q) > tol) return false;
  const bool along_xi = std::min(std::fabs(b.et[0]), std::fabs(b.et[1])) <= tol && std::min(xi[0], xi[1]) <= tol &&
                        std::max(xi[0], xi[1]) >= -tol;
  const bool along_et = std::min(std::fabs(xi[0]), std::fabs(xi[1])) <= tol && std::min(b.et[0], b.et[1]) <= tol &&
                        std::max(b.et[0], b.et[1]) >= -tol;
  return along_xi || along_et;
}

// The two corners of an edge beyond its negative end take the reflected
// forms where R + xi (R + et) of the farther corner vanishes or cancels.
void set_flags(const double xi[2], block& b) {
  const double q2 = b.q * b.q;
  b.kxi[0] = b.kxi[1] = b.ket[0] = b.ket[1] = 0;
  if (xi[0] < 0 && xi[1] < 0) {
    const double xm = std::min(xi[0], xi[1]);
    for (int k = 0; k < 2; ++k) {
      const double rho2 = b.et[k] * b.et[k] + q2;
      if (std::sqrt(xm * xm + rho2) + xm < eps || rho2 < cancel * (xm * xm)) b.kxi[k] = 1;
    }
  }
  if (b.et[0] < 0 && b.et[1] < 0) {
    const double em = std::min(b.et[0], b.et[1]);
    for (int j = 0; j < 2; ++j) {
      const double rho2 = xi[j] * xi[j] + q2;
      if (std::sqrt(em * em + rho2) + em < eps || rho2 < cancel * (em * em)) b.ket[j] = 1;
    }
  }
}

// Corner signs: (xi1, et1) and (xi2, et2) enter with +, the others with -.
void add_corner(vec12& u, const vec12& du, int j, int k) {
  if (j == k) {
    for (int i = 0; i < 12; ++i) u[i] += du[i];
  } else {
    for (int i = 0; i < 12; ++i) u[i] -= du[i];
  }
}

} // namespace

vec12 dc3d(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
           float disl1, float disl2, int& iret, const elementary& f) {
  return dc3d(c0, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, 0.0f, iret, f);
}

vec12 dc3d(const c0_t& c0_in, float x, float y, float z, float depth, float al1, float al2, float aw1_in, float aw2_in,
           float disl1_in, float disl2, float disl3, int& iret, const elementary& f) {
  // A dip near the vertical whose sine is negative: the same rectangle with
  // the dip turned by 180 degrees (sine and cosine negated), the up-dip
  // extent mirrored and the strike-slip reversed (the opening is the same).
  c0_t c0 = c0_in;
  float aw1 = aw1_in, aw2 = aw2_in, disl1 = disl1_in;
  if (c0.cd != 0 && std::fabs(c0.cd) < vertical_cos && c0.sd < 0) {
    c0.sd = -c0.sd;
    c0.cd = -c0.cd;
    aw1 = -aw2_in;
    aw2 = -aw1_in;
    disl1 = -disl1_in;
  }
  c2_t c2{};
  const double sd = c0.sd, cd = c0.cd;
  const double yy = y, zz = z, aw1d = aw1, aw2d = aw2;
  const double d1 = disl1, d2 = disl2, d3 = disl3;
  const double length = std::fabs(static_cast<double>(al2) - al1), width = std::fabs(aw2d - aw1d);
  vec12 u{};

  double xi[2] = {static_cast<double>(x - al1), static_cast<double>(x - al2)};
  zero_below_eps(xi[0]);
  zero_below_eps(xi[1]);

  // Real source: the full-space term A alone, turned back from the dip frame.
  block b = block_coordinates(yy, static_cast<double>(depth + z), aw1d, aw2d, c0);
  const double q_off = b.q;
  const bool snapped = on_fault(xi, b, tiny);
  if (on_fault(xi, b, eps)) b.q = 0;
  if (near_edge(xi, b, length, width)) {
    iret = 1;
    return vec12{};
  }
  set_flags(xi, b);
  if (snapped) b.q = 0;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      dccon2(xi[j], b.et[k], b.q, sd, cd, b.kxi[k], b.ket[j], c2, f, false);
      if (c2.r == 0) {
        iret = 1;
        return vec12{};
      }
      const vec12 a = ua_literal(xi[j], b.et[k], b.q, d1, d2, d3, c0, c2);
      vec12 du;
      for (int t = 0; t < 9; t += 3) {
        du[t] = -a[t];
        du[t + 1] = -a[t + 1] * cd + a[t + 2] * sd;
        du[t + 2] = -a[t + 1] * sd - a[t + 2] * cd;
      }
      du[9] = a[9];
      du[10] = a[10] * cd - a[11] * sd;
      du[11] = a[10] * sd + a[11] * cd;
      add_corner(u, du, j, k);
    }
  }

  // Image source: A, the surface correction B and z times C. xi keeps any
  // zero that dccon2 wrote back above.
  // A station moved onto the fault's plane is moved for the image too.
  double yi = yy, zi = zz;
  if (snapped && q_off != 0) yi = yy - q_off * sd, zi = zz + q_off * cd;
  b = block_coordinates(yi, static_cast<double>(static_cast<float>(depth - zi)), aw1d, aw2d, c0);
  if (near_edge(xi, b, length, width)) {
    iret = 1;
    return vec12{};
  }
  set_flags(xi, b);
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      dccon2(xi[j], b.et[k], b.q, sd, cd, b.kxi[k], b.ket[j], c2, f, false);
      // R + dtil = 0 (a corner of the rectangle above the surface, the
      // station straight above its image) is singular too.
      if (c2.r == 0 || (c2.dtil < 0 && c2.xi2 + c2.ytil * c2.ytil == 0)) {
        iret = 1;
        return vec12{};
      }
      const vec12 a = ua_literal(xi[j], b.et[k], b.q, d1, d2, d3, c0, c2);
      const vec12 bb = ub_literal(xi[j], b.et[k], b.q, d1, d2, d3, c0, c2, f);
      const vec12 c = uc_literal(xi[j], b.et[k], b.q, zi, d1, d2, d3, c0, c2);
      vec12 du;
      for (int t = 0; t < 12; t += 3) {
        const double s0 = a[t] + bb[t], s1 = a[t + 1] + bb[t + 1], s2 = a[t + 2] + bb[t + 2];
        du[t] = s0 + zi * c[t];
        du[t + 1] = (s1 + zi * c[t + 1]) * cd - (s2 + zi * c[t + 2]) * sd;
        du[t + 2] = (s1 - zi * c[t + 1]) * sd + (s2 - zi * c[t + 2]) * cd;
      }
      // z derivative of the factor z in z*C.
      du[9] += c[0];
      du[10] += c[1] * cd - c[2] * sd;
      du[11] -= c[1] * sd + c[2] * cd;
      add_corner(u, du, j, k);
    }
  }

  iret = 0;
  return u;
}

} // namespace korva::literal
