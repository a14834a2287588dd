#pragma once
// Kernels A, B and C of the finite rectangular source in a half-space
// (Okada 1992): displacement and its derivatives at one corner of the
// rectangle, before the four corners are differenced.
//
// Notation
//   xi, et, q   corner coordinates: xi along strike, et up the dip in the fault
//               plane, q the distance of the station from the fault plane.
//   u[0..2]     displacement; u[3..5] its derivative with respect to x,
//               u[6..8] to y, u[9..11] to z. Each triple is in the kernel
//               frame (along strike, then the two axes turned by the dip);
//               dc3d turns them back.
//   alp1..alp5  (1-a)/2, a/2, (1-a)/a, 1-a, a with a = (lambda+mu)/(lambda+2mu).
//   sd, cd      sine and cosine of the dip (clamped: cd = 0 for vertical).
//   From c2:    R and its powers, ytil = et cd + q sd, dtil = et sd - q cd,
//               theta, Lxi = ln(R+xi), Let = ln(R+et), X11, Y11, X32, Y32,
//               Ey, Ez, Fy, Fz, Gy, Gz.
//   A is the full-space term (evaluated for the real and the image source),
//   B the surface correction and C the term multiplied by the station z.
//   T is a vector of corner lanes, lanes2 or lanes4 (okada/lanes.hpp).
//
// The kernels are defined here, in the header, and always inlined, so that
// the evaluation of dc3d compiles them for each lane width and instruction
// set it runs with. c0 must hold the medium and dip constants and c2 the station constants of
// the same corners. The result is a sum over the dislocation components, each
// divided by 2 pi; a component that is exactly 0 costs nothing. Only
// strike-slip (disl1) and dip-slip (disl2) terms exist: disl3 must be 0
// (asserted in debug builds).

#include <array>
#include <cassert>
#include <cmath>

#include "legacy/lanes.hpp"
#include "okada/dccon.hpp"

namespace korva::legacy {

// One result vector per lane.
template <class T>
using vec12_of = std::array<T, 12>;

namespace finite_detail {

// The sum u over the dislocation components, started empty: u = 0 + f du for
// the first component (the addition to 0 keeps the sign of zero of a sum
// begun from 0) and u += f du for the next, with f = disl/(2 pi). Filling u
// with zeros beforehand would cost more than the terms of a component.
template <class T>
struct component_sum {
  vec12_of<T> u;
  bool started = false;
  void add(double disl, const vec12_of<T>& du) {
    const double f = disl / pi2;
    if (started) {
      for (int i = 0; i < 12; ++i) u[i] += f * du[i];
    } else {
      for (int i = 0; i < 12; ++i) u[i] = 0.0 + f * du[i];
      started = true;
    }
  }
  const vec12_of<T>& result() {
    if (!started) u.fill(T{});
    return u;
  }
};

// I4 of the B kernel for cd != 0; 0 where xi = 0, without the arctangent.
inline void ub_i4(const double& xi, const double& et, const double& q, const double& r, const double& rd,
                  const double& xi2, const double& q2, const c0_t& c0, double& ai4) {
  if (xi == 0) {
    ai4 = 0;
    return;
  }
  const double sd = c0.sd, cd = c0.cd;
  const double x = std::sqrt(xi2 + q2);
  ai4 = 1 / c0.cdcd * (xi / rd * c0.sdcd + 2 * std::atan((et * (x + q * cd) + x * (r + x) * sd) / (xi * (r + x) * cd)));
}

template <class V>
void ub_i4(const V& xi, const V& et, const V& q, const V& r, const V& rd, const V& xi2, const V& q2, const c0_t& c0,
           V& ai4) {
  double v[lane_count<V>];
  for (int l = 0; l < lane_count<V>; ++l) ub_i4(xi[l], et[l], q[l], r[l], rd[l], xi2[l], q2[l], c0, v[l]);
  load_lanes(v, ai4);
}

// R + dtil, as (xi^2 + ytil^2)/(R - dtil) where it cancels (dtil < 0: a
// corner above the surface, or a station above it).
inline bool rd_cancels(double d, double xi2, double y) { return d < 0 && xi2 + y * y < cancel_ratio * (d * d); }

template <class V>
void ub_rd(const V& r, const V& d, const V& xi2, const V& y, V& rd) {
  constexpr int n = lane_count<V>;
  rd = r + d;
  const auto cancels = (d < 0) & (xi2 + y * y < cancel_ratio * (d * d));
  bool any = false;
  for (int l = 0; l < n; ++l) any |= cancels[l] != 0;
  if (!any) return;
  double a[n];
  for (int l = 0; l < n; ++l) a[l] = rd_cancels(d[l], xi2[l], y[l]) ? (xi2[l] + y[l] * y[l]) / (r[l] - d[l]) : rd[l];
  load_lanes(a, rd);
}

// (ln(1 + u) - u)/u^2 and (t - atan t)/t^3, by their series where the direct
// forms cancel; the next term of each series is below 1e-17 of its value. The
// lane forms take the series in every lane (the same operations) and the
// direct form in the lanes that need it.
inline double log1p_rest(double u) {
  if (std::fabs(u) >= 0.0625) return (std::log1p(u) - u) / (u * u);
  double s = 0;
  for (int n = 16; n >= 2; --n) s = s * u + (n % 2 == 0 ? -1.0 : 1.0) / n;
  return s;
}

inline double atan_rest(double t) {
  if (std::fabs(t) >= 0.125) return (t - std::atan(t)) / (t * t * t);
  const double t2 = t * t;
  double s = 0;
  for (int n = 9; n >= 0; --n) s = s * t2 + (n % 2 == 0 ? 1.0 : -1.0) / (2 * n + 3);
  return s;
}

template <class V>
[[gnu::always_inline]] inline void log1p_rest(const V& u, V& h) {
  V s{};
  for (int n = 16; n >= 2; --n) s = s * u + (n % 2 == 0 ? -1.0 : 1.0) / n;
  bool any = false;
  for (int l = 0; l < lane_count<V>; ++l) any |= std::fabs(u[l]) >= 0.0625;
  if (!any) {
    h = s;
    return;
  }
  double a[lane_count<V>];
  for (int l = 0; l < lane_count<V>; ++l) a[l] = log1p_rest(u[l]);
  load_lanes(a, h);
}

template <class V>
[[gnu::always_inline]] inline void atan_rest(const V& t, V& k) {
  const V t2 = t * t;
  V s{};
  for (int n = 9; n >= 0; --n) s = s * t2 + (n % 2 == 0 ? 1.0 : -1.0) / (2 * n + 3);
  bool any = false;
  for (int l = 0; l < lane_count<V>; ++l) any |= std::fabs(t[l]) >= 0.125;
  if (!any) {
    k = s;
    return;
  }
  double a[lane_count<V>];
  for (int l = 0; l < lane_count<V>; ++l) a[l] = atan_rest(t[l]);
  load_lanes(a, k);
}

// The terms of the B kernel that divide by cd, for one corner.
struct ub_divided {
  double ai3, ai4, ak1, ak3, aj3, aj6;
};

// Their general forms for one corner. lrd is ln(rd).
inline ub_divided ub_general(double xi, double et, double q, double r, double rd, double lrd, double xi2, double q2,
                             double y, double loget, double y11, double d11, double aj2, double aj5, const c0_t& c0) {
  const double sd = c0.sd, cd = c0.cd;
  ub_divided o;
  ub_i4(xi, et, q, r, rd, xi2, q2, c0, o.ai4);
  o.ai3 = (y * cd / rd - loget + sd * lrd) / c0.cdcd;
  o.ak1 = xi * (d11 - y11 * sd) / cd;
  o.ak3 = (q * y11 - y * d11) / cd;
  o.aj3 = (o.ak1 - aj2 * sd) / cd;
  o.aj6 = (o.ak3 - aj5 * sd) / cd;
  return o;
}

// Near the vertical (0 < |cd| < near_vertical_cos, sd > 0) the general forms
// are differences of terms 1/cd^2 larger than themselves. Here the divisions
// by cd are carried out algebraically, with 1 - sd = cd^2/(1 + sd), and the
// remainders of ln(1 + u) and atan(t) beyond their first terms are taken from
// their series: each value keeps its digits at any dip. I4 leaves out
// pi sign(xi cd)/cd^2 - xi/(X cd) + xi q/(2 X^2) (X^2 = xi^2 + q^2), which does
// not depend on et and so cancels between the two corners of a side; at cd = 0
// it becomes the vertical form. A reflected corner (ret = 0) and a corner
// where the arctangent's numerator N is not positive (a station far outside
// the rectangle's extent on a steep fault above the surface) keep the general
// forms, I4 less the same function: those lanes are formed one by one.
template <class V>
[[gnu::always_inline]] inline void ub_near_vertical(const V& xi, const V& et, const V& q, const V& r, const V& r2,
                                                    const V& rd, const V& lrd, const V& xi2, const V& et2, const V& q2,
                                                    const V& y, const V& d, const V& ret, const V& loget, const V& y11,
                                                    const V& d11, const V& aj2, const V& aj5, const c0_t& c0, V& ai3,
                                                    V& ai4, V& ak1, V& ak3, V& aj3, V& aj6) {
  constexpr int n = lane_count<V>;
  constexpr double pi = 3.141592653589793;
  const double c = c0.cd, s = c0.sd, s1 = 1 + s;
  double xa[n];
  for (int l = 0; l < n; ++l) xa[l] = std::sqrt(xi2[l] + q2[l]);
  V x;
  load_lanes(xa, x);
  const V nn = et * (x + q * c) + x * (r + x) * s;

  ak1 = xi * (r * c / s1 + et * c + s * q) / (r * rd * ret);
  ak3 = (q * r * c / s1 - (q2 + et * ret)) / (r * ret * rd);
  aj3 = xi * (r * (ret + et * c * c * s / s1) / s1 - c * q * et - s * q2 - q * r * c * c * c / (s1 * s1)) /
        (r * rd * rd * ret);
  aj6 = (-q * xi2 - c * (et - q * c / s1) * r2 + (q * r * rd - c * r * (et2 + q2 + et * d)) / s1) / (r * ret * rd * rd);
  const V w = (q + et * c / s1) / ret;
  V h;
  log1p_rest(-c * w, h);
  ai3 = ((et * (ret - r * c * c / s1 + q * c) - q * r * c) / s1 + q2) / (rd * ret) + w * w * h - lrd / s1;
  const V a1 = x * (r - et) * (r - et + x), a2 = x * (r + x) * (x + et);
  const V tc = q * (-et * x * c * c / s1 + et * (ret - et * c * c / s1) + x * (r + x) * (2 - s)) - et * q2 * c -
               c * (a2 * s1 + a1) / s1;
  const V t1 = xi * (r + x) / nn; // the arctangent's argument over cd
  const V t = t1 * c;
  V k;
  atan_rest(t, k);
  ai4 = xi * tc / (rd * x * nn) + 2 * t1 * t1 * t * k - xi * q / (2 * (x * x));

  // Lanes with xi = 0 (I4 = 0) and lanes that keep the general forms; in
  // those the values above may be inf or NaN and are replaced.
  bool any = false;
  for (int l = 0; l < n; ++l) any |= xi[l] == 0 || ret[l] == 0 || !(nn[l] > 0);
  if (!any) return;
  double v[6][n];
  for (int l = 0; l < n; ++l) {
    v[0][l] = ai3[l], v[1][l] = ai4[l], v[2][l] = ak1[l], v[3][l] = ak3[l], v[4][l] = aj3[l], v[5][l] = aj6[l];
    ub_divided o{};
    if (ret[l] == 0) {
      o = ub_general(xi[l], et[l], q[l], r[l], rd[l], lrd[l], xi2[l], q2[l], y[l], loget[l], y11[l], d11[l], aj2[l],
                     aj5[l], c0);
    } else if (xi[l] != 0 && !(nn[l] > 0)) {
      o = ub_general(xi[l], et[l], q[l], r[l], rd[l], lrd[l], xi2[l], q2[l], y[l], loget[l], y11[l], d11[l], aj2[l],
                     aj5[l], c0);
      const double sign = (xi[l] > 0) == (c > 0) ? 1.0 : -1.0;
      o.ai4 = o.ai4 - sign * pi / c0.cdcd + xi[l] / (x[l] * c) - xi[l] * q[l] / (2 * (x[l] * x[l]));
    } else {
      if (xi[l] == 0) v[1][l] = 0;
      continue;
    }
    v[0][l] = o.ai3, v[1][l] = o.ai4, v[2][l] = o.ak1, v[3][l] = o.ak3, v[4][l] = o.aj3, v[5][l] = o.aj6;
  }
  load_lanes(v[0], ai3);
  load_lanes(v[1], ai4);
  load_lanes(v[2], ak1);
  load_lanes(v[3], ak3);
  load_lanes(v[4], aj3);
  load_lanes(v[5], aj6);
}

} // namespace finite_detail

template <class T>
[[gnu::always_inline]] inline vec12_of<T> ua(const T& xi, const T& et, const T& q, double disl1, double disl2,
                                             double disl3, const c0_t& c0, const basic_c2<T>& c2) {
  assert(disl3 == 0 && "tensile dislocations are not supported");
  (void)disl3;
  const double alp1 = c0.alp1, alp2 = c0.alp2, sd = c0.sd, cd = c0.cd;
  const T r = c2.r, r3 = c2.r3, q2 = c2.q2, xi2 = c2.xi2;
  const T y = c2.ytil, d = c2.dtil, tt = c2.theta;
  const T x11 = c2.x11, y11 = c2.y11, y32 = c2.y32;

  finite_detail::component_sum<T> u;
  if (disl1 != 0) {
    const vec12_of<T> du{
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
    u.add(disl1, du);
  }
  if (disl2 != 0) {
    const vec12_of<T> du{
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
    u.add(disl2, du);
  }
  return u.result();
}

template <class T>
[[gnu::always_inline]] inline vec12_of<T> ub(const T& xi, const T& et, const T& q, double disl1, double disl2,
                                             double disl3, const c0_t& c0, const basic_c2<T>& c2) {
  assert(disl3 == 0 && "tensile dislocations are not supported");
  (void)disl3;
  const double alp3 = c0.alp3, sd = c0.sd, cd = c0.cd, sdcd = c0.sdcd;
  const T r = c2.r, r3 = c2.r3, xi2 = c2.xi2, q2 = c2.q2;
  const T y = c2.ytil, d = c2.dtil, tt = c2.theta;
  const T x11 = c2.x11, y11 = c2.y11, y32 = c2.y32;

  T rd;
  finite_detail::ub_rd(r, d, xi2, y, rd);
  const T d11 = 1 / (r * rd);
  T lrd;
  lane_log(rd, lrd);
  const T aj2 = xi * y / rd * d11;
  const T aj5 = -(d + y * y / rd) * d11;
  T ai3, ai4, ak1, ak3, aj3, aj6;
  if (cd == 0) {
    // Vertical fault: the general forms are 0/0; these are their limits.
    const T rd2 = rd * rd;
    ai3 = (et / rd + y * q / rd2 - c2.loget) / 2;
    ai4 = xi * y / rd2 / 2;
    ak1 = xi * q / rd * d11;
    ak3 = sd / rd * (xi2 * d11 - 1);
    aj3 = -xi / rd2 * (q2 * d11 - 0.5);
    aj6 = -y / rd2 * (xi2 * d11 - 0.5);
  } else if (sd > 0 && std::fabs(cd) < near_vertical_cos) {
    finite_detail::ub_near_vertical(xi, et, q, r, c2.r2, rd, lrd, xi2, c2.et2, q2, y, d, c2.ret, c2.loget, y11, d11,
                                    aj2, aj5, c0, ai3, ai4, ak1, ak3, aj3, aj6);
  } else {
    finite_detail::ub_i4(xi, et, q, r, rd, xi2, q2, c0, ai4);
    ai3 = (y * cd / rd - c2.loget + sd * lrd) / c0.cdcd;
    ak1 = xi * (d11 - y11 * sd) / cd;
    ak3 = (q * y11 - y * d11) / cd;
    aj3 = (ak1 - aj2 * sd) / cd;
    aj6 = (ak3 - aj5 * sd) / cd;
  }
  const T ai1 = -xi / rd * cd - ai4 * sd;
  const T ai2 = lrd + ai3 * sd;
  const T ak2 = 1 / r + ak3 * sd;
  const T ak4 = xi * y11 * cd - ak1 * sd;
  const T aj1 = aj5 * cd - aj6 * sd;
  const T aj4 = -xi * y11 - aj2 * cd + aj3 * sd;

  finite_detail::component_sum<T> u;
  if (disl1 != 0) {
    const vec12_of<T> du{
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
    u.add(disl1, du);
  }
  if (disl2 != 0) {
    const vec12_of<T> du{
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
    u.add(disl2, du);
  }
  return u.result();
}

template <class T>
[[gnu::always_inline]] inline vec12_of<T> uc(const T& xi, const T& et, const T& q, double z, double disl1, double disl2,
                                             double disl3, const c0_t& c0, const basic_c2<T>& c2) {
  assert(disl3 == 0 && "tensile dislocations are not supported");
  (void)disl3;
  const double alp4 = c0.alp4, alp5 = c0.alp5, sd = c0.sd, cd = c0.cd, sdsd = c0.sdsd, sdcd = c0.sdcd;
  const T r = c2.r, r2 = c2.r2, r3 = c2.r3, r5 = c2.r5, xi2 = c2.xi2, q2 = c2.q2;
  const T y = c2.ytil, d = c2.dtil;
  const T x11 = c2.x11, y11 = c2.y11, x32 = c2.x32, y32 = c2.y32;

  const T c = d + z;
  const T x53 = c2.x53, y53 = c2.y53;
  const T h = q * cd - z;
  const T z32 = sd / r3 - h * y32;
  const T z53 = 3 * sd / r5 - h * y53;
  const T y0 = y11 - xi2 * y32;
  const T z0 = z32 - xi2 * z53;
  const T ppy = cd / r3 + q * y32 * sd;
  const T ppz = sd / r3 - q * y32 * cd;
  const T qq = z * y32 + z32 + z0;
  const T qqy = 3 * c * d / r5 - qq * sd;
  const T qqz = 3 * c * y / r5 - qq * cd + q * y32;
  const T t = 3 * q / r5;
  const T v = (c + d) / r3;
  const T n = y / r3 - y0 * cd;

  finite_detail::component_sum<T> u;
  if (disl1 != 0) {
    const vec12_of<T> du{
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
    u.add(disl1, du);
  }
  if (disl2 != 0) {
    const vec12_of<T> du{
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
    u.add(disl2, du);
  }
  return u.result();
}

} // namespace korva::legacy
