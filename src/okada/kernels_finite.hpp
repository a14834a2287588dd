#pragma once
// Kernels A, B and C of the finite rectangular source in a half-space
// (Okada 1992): displacement and its derivatives at one corner of the
// rectangle, before the four corners are differenced, for several stations
// at once, one per lane (lane traits L, okada/lanes/region.hpp).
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
//
// c0 must hold the medium and dip constants of the rectangle and c2 the
// station constants of the same corner (okada/dccon_lanes.hpp). Each of the
// N results (one per slip of the rectangle) is a sum over the dislocation
// components, each divided by 2 pi; a component that is exactly 0 in every
// slip costs nothing. The components are strike-slip (disl1), dip-slip
// (disl2) and, when the kernels are instantiated with K = 3, the opening
// (disl3, tensile); with K = 2 the tensile terms are not compiled at all, so
// that a rectangle without opening costs what it cost before they existed.
// The tensile terms are Okada's (1992); their derivatives are written with
// the same building blocks as the shear ones (d theta/dy = dtil X11 +
// xi Y11 sd, d(q^2 Y11)/dy = q Fy, ...), and agree with differences of the
// displacements and with the 80-digit reference (tests/okada/reference).
// Branches on the dip are taken once for all lanes; the
// choices that depend on the station (R + dtil where it cancels, I4 where
// xi = 0, the corners near the vertical that keep the general forms) are
// blends that give each lane the one-corner form's choice
// (tests/okada/literal_dc3d.cpp is that form, kept as the reference).

#ifndef KORVA_LANE_REGION
#error "okada/kernels_finite.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

#include "okada/dccon.hpp"
#include "okada/lanes/ops.hpp"

namespace korva {

namespace finite_detail {

// The sum u over the dislocation components, started empty: u = 0 + f du for
// the first component (the addition to 0 keeps the sign of zero of a sum
// begun from 0) and u += f du for the next, with f = disl/(2 pi). Filling u
// with zeros beforehand would cost more than the terms of a component.
template <class L>
struct component_sum {
  lanes12<L> u;
  bool started = false;
  void add(double disl, const lanes12<L>& du) {
    const double f = disl / pi2;
    if (started) {
      for (int i = 0; i < 12; ++i) u[i] += f * du[i];
    } else {
      for (int i = 0; i < 12; ++i) u[i] = 0.0 + f * du[i];
      started = true;
    }
  }
  const lanes12<L>& result() {
    if (!started)
      for (int i = 0; i < 12; ++i) u[i] = lanes_t<L>{};
    return u;
  }
};

} // namespace finite_detail

// The results of N evaluations of one corner that differ in their
// dislocations alone (slips[n] = {disl1, disl2, disl3} of evaluation n; K = 2
// leaves the opening out).
template <class L, int N>
struct corner_terms {
  lanes12<L> v[N];
};
template <int N, int K = 2>
using slips_t = double[N][K];

namespace finite_detail {

// The sums of N evaluations side by side: each is formed as it would be
// alone (component_sum, its components in order), and the terms of a
// component are computed once for every evaluation that has it.
template <class L, int N, int K>
struct slip_sums {
  const slips_t<N, K>& slips;
  component_sum<L> sum[N] = {};
  bool wants(int k) const {
    for (int n = 0; n < N; ++n)
      if (slips[n][k] != 0) return true;
    return false;
  }
  void add(int k, const lanes12<L>& du) {
    for (int n = 0; n < N; ++n)
      if (slips[n][k] != 0) sum[n].add(slips[n][k], du);
  }
  corner_terms<L, N> results() {
    corner_terms<L, N> r;
    for (int n = 0; n < N; ++n) r.v[n] = sum[n].result();
    return r;
  }
};

// R + dtil, as (xi^2 + ytil^2)/(R - dtil) where it cancels (dtil < 0: a
// corner above the surface, or a station above it).
template <class L>
[[gnu::always_inline]] inline lanes_t<L> ub_rd(lanes_t<L> r, lanes_t<L> d, lanes_t<L> xi2, lanes_t<L> y) {
  const lanes_t<L> rd = r + d;
  const mask_t<L> cancels = (d < 0) & (xi2 + y * y < cancel_ratio * (d * d));
  if (!L::any(cancels)) return rd;
  return select<L>(cancels, (xi2 + y * y) / (r - d), rd);
}

// (ln(1 + u) - u)/u^2 and (t - atan t)/t^3, by their series where the direct
// forms cancel; the next term of each series is below 1e-17 of its value. The
// series is formed in every lane (the same operations) and the direct form
// in the lanes that need it.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> log1p_rest(lanes_t<L> u) {
  lanes_t<L> s{};
  for (int n = 16; n >= 2; --n) s = s * u + (n % 2 == 0 ? -1.0 : 1.0) / n;
  const mask_t<L> direct = abs<L>(u) >= 0.0625;
  if (!L::any(direct)) return s;
  return select<L>(direct, (L::log1p(u) - u) / (u * u), s);
}

template <class L>
[[gnu::always_inline]] inline lanes_t<L> atan_rest(lanes_t<L> t) {
  const lanes_t<L> t2 = t * t;
  lanes_t<L> s{};
  for (int n = 9; n >= 0; --n) s = s * t2 + (n % 2 == 0 ? 1.0 : -1.0) / (2 * n + 3);
  const mask_t<L> direct = abs<L>(t) >= 0.125;
  if (!L::any(direct)) return s;
  return select<L>(direct, (t - L::atan(t)) / (t * t * t), s);
}

// The terms of the B kernel that divide by cd.
template <class L>
struct ub_divided {
  lanes_t<L> ai3, ai4, ak1, ak3, aj3, aj6;
};

// I4 for cd != 0; 0 where xi = 0.
template <class L>
[[gnu::always_inline]] inline lanes_t<L> ub_i4(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q, lanes_t<L> r, lanes_t<L> rd,
                                               lanes_t<L> xi2, lanes_t<L> q2, const c0_t& c0) {
  const double sd = c0.sd, cd = c0.cd;
  const lanes_t<L> x = L::sqrt(xi2 + q2);
  const lanes_t<L> ai4 =
      1 / c0.cdcd * (xi / rd * c0.sdcd + 2 * L::atan((et * (x + q * cd) + x * (r + x) * sd) / (xi * (r + x) * cd)));
  return select<L>(xi == 0, lanes_t<L>{}, ai4);
}

// Their general forms. lrd is ln(rd).
template <class L>
[[gnu::always_inline]] inline ub_divided<L> ub_general(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q, lanes_t<L> r,
                                                       lanes_t<L> rd, lanes_t<L> lrd, lanes_t<L> xi2, lanes_t<L> q2,
                                                       lanes_t<L> y, lanes_t<L> loget, lanes_t<L> y11, lanes_t<L> d11,
                                                       lanes_t<L> aj2, lanes_t<L> aj5, const c0_t& c0) {
  const double sd = c0.sd, cd = c0.cd;
  ub_divided<L> o;
  o.ai4 = ub_i4<L>(xi, et, q, r, rd, xi2, q2, c0);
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
// forms, I4 less the same function: those lanes are blended in when a lane
// needs them.
template <class L>
[[gnu::always_inline]] inline ub_divided<L>
ub_near_vertical(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q, lanes_t<L> r, lanes_t<L> r2, lanes_t<L> rd, lanes_t<L> lrd,
                 lanes_t<L> xi2, lanes_t<L> et2, lanes_t<L> q2, lanes_t<L> y, lanes_t<L> d, lanes_t<L> ret,
                 lanes_t<L> loget, lanes_t<L> y11, lanes_t<L> d11, lanes_t<L> aj2, lanes_t<L> aj5, const c0_t& c0) {
  using V = lanes_t<L>;
  constexpr double pi = 3.141592653589793;
  const double c = c0.cd, s = c0.sd, s1 = 1 + s;
  const V x = L::sqrt(xi2 + q2);
  const V nn = et * (x + q * c) + x * (r + x) * s;

  ub_divided<L> o;
  o.ak1 = xi * (r * c / s1 + et * c + s * q) / (r * rd * ret);
  o.ak3 = (q * r * c / s1 - (q2 + et * ret)) / (r * ret * rd);
  o.aj3 = xi * (r * (ret + et * c * c * s / s1) / s1 - c * q * et - s * q2 - q * r * c * c * c / (s1 * s1)) /
          (r * rd * rd * ret);
  o.aj6 =
      (-q * xi2 - c * (et - q * c / s1) * r2 + (q * r * rd - c * r * (et2 + q2 + et * d)) / s1) / (r * ret * rd * rd);
  const V w = (q + et * c / s1) / ret;
  o.ai3 = ((et * (ret - r * c * c / s1 + q * c) - q * r * c) / s1 + q2) / (rd * ret) + w * w * log1p_rest<L>(-c * w) -
          lrd / s1;
  const V a1 = x * (r - et) * (r - et + x), a2 = x * (r + x) * (x + et);
  const V tc = q * (-et * x * c * c / s1 + et * (ret - et * c * c / s1) + x * (r + x) * (2 - s)) - et * q2 * c -
               c * (a2 * s1 + a1) / s1;
  const V t1 = xi * (r + x) / nn; // the arctangent's argument over cd
  const V t = t1 * c;
  o.ai4 = select<L>(xi == 0, V{}, xi * tc / (rd * x * nn) + 2 * t1 * t1 * t * atan_rest<L>(t) - xi * q / (2 * (x * x)));

  // Lanes that keep the general forms; in those the values above may be inf
  // or NaN and are replaced.
  const mask_t<L> reflected = ret == 0;
  const mask_t<L> outside = ~reflected & (xi != 0) & ~(nn > 0);
  const mask_t<L> general = reflected | outside;
  if (!L::any(general)) return o;
  const ub_divided<L> g = ub_general<L>(xi, et, q, r, rd, lrd, xi2, q2, y, loget, y11, d11, aj2, aj5, c0);
  const V sign =
      (c > 0) ? select<L>(xi > 0, splat<L>(1.0), splat<L>(-1.0)) : select<L>(xi > 0, splat<L>(-1.0), splat<L>(1.0));
  const V ai4_outside = g.ai4 - sign * pi / c0.cdcd + xi / (x * c) - xi * q / (2 * (x * x));
  o.ai4 = select<L>(reflected, g.ai4, select<L>(outside, ai4_outside, o.ai4));
  o.ai3 = select<L>(general, g.ai3, o.ai3);
  o.ak1 = select<L>(general, g.ak1, o.ak1);
  o.ak3 = select<L>(general, g.ak3, o.ak3);
  o.aj3 = select<L>(general, g.aj3, o.aj3);
  o.aj6 = select<L>(general, g.aj6, o.aj6);
  return o;
}

} // namespace finite_detail

template <class L, int N, int K>
[[gnu::always_inline]] inline corner_terms<L, N> ua(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q,
                                                    const slips_t<N, K>& slips, const c0_t& c0,
                                                    const basic_c2<lanes_t<L>>& c2) {
  using T = lanes_t<L>;
  const double alp1 = c0.alp1, alp2 = c0.alp2, sd = c0.sd, cd = c0.cd;
  const T r = c2.r, r3 = c2.r3, q2 = c2.q2, xi2 = c2.xi2;
  const T y = c2.ytil, d = c2.dtil, tt = c2.theta;
  const T x11 = c2.x11, y11 = c2.y11, y32 = c2.y32;

  finite_detail::slip_sums<L, N, K> u{slips};
  if (u.wants(0)) {
    const lanes12<L> du{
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
    u.add(0, du);
  }
  if (u.wants(1)) {
    const lanes12<L> du{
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
    u.add(1, du);
  }
  if constexpr (K > 2) {
    if (u.wants(2)) {
      // Opening: d(theta)/dy and d(theta)/dz of the corner (their parts that
      // depend on both xi and et; the rest cancels between the corners).
      const T ty = d * x11 + xi * y11 * sd, tz = y * x11 + xi * y11 * cd;
      const lanes12<L> du{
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
      u.add(2, du);
    }
  }
  return u.results();
}

template <class L, int N, int K>
[[gnu::always_inline]] inline corner_terms<L, N> ub(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q,
                                                    const slips_t<N, K>& slips, const c0_t& c0,
                                                    const basic_c2<lanes_t<L>>& c2) {
  using T = lanes_t<L>;
  const double alp3 = c0.alp3, sd = c0.sd, cd = c0.cd, sdcd = c0.sdcd;
  const T r = c2.r, r3 = c2.r3, xi2 = c2.xi2, q2 = c2.q2;
  const T y = c2.ytil, d = c2.dtil, tt = c2.theta;
  const T x11 = c2.x11, y11 = c2.y11, y32 = c2.y32;

  const T rd = finite_detail::ub_rd<L>(r, d, xi2, y);
  const T d11 = 1 / (r * rd);
  const T lrd = L::log(rd);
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
  } else if (sd > 0 && __builtin_fabs(cd) < near_vertical_cos) {
    const finite_detail::ub_divided<L> o = finite_detail::ub_near_vertical<L>(
        xi, et, q, r, c2.r2, rd, lrd, xi2, c2.et2, q2, y, d, c2.ret, c2.loget, y11, d11, aj2, aj5, c0);
    ai3 = o.ai3, ai4 = o.ai4, ak1 = o.ak1, ak3 = o.ak3, aj3 = o.aj3, aj6 = o.aj6;
  } else {
    const finite_detail::ub_divided<L> o =
        finite_detail::ub_general<L>(xi, et, q, r, rd, lrd, xi2, q2, y, c2.loget, y11, d11, aj2, aj5, c0);
    ai3 = o.ai3, ai4 = o.ai4, ak1 = o.ak1, ak3 = o.ak3, aj3 = o.aj3, aj6 = o.aj6;
  }
  const T ai1 = -xi / rd * cd - ai4 * sd;
  const T ai2 = lrd + ai3 * sd;
  const T ak2 = 1 / r + ak3 * sd;
  const T ak4 = xi * y11 * cd - ak1 * sd;
  const T aj1 = aj5 * cd - aj6 * sd;
  const T aj4 = -xi * y11 - aj2 * cd + aj3 * sd;

  finite_detail::slip_sums<L, N, K> u{slips};
  if (u.wants(0)) {
    const lanes12<L> du{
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
    u.add(0, du);
  }
  if (u.wants(1)) {
    const lanes12<L> du{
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
    u.add(1, du);
  }
  if constexpr (K > 2) {
    if (u.wants(2)) {
      const double sdsd = c0.sdsd;
      const T ty = d * x11 + xi * y11 * sd, tz = y * x11 + xi * y11 * cd;
      const lanes12<L> du{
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
      u.add(2, du);
    }
  }
  return u.results();
}

template <class L, int N, int K>
[[gnu::always_inline]] inline corner_terms<L, N> uc(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q, lanes_t<L> z,
                                                    const slips_t<N, K>& slips, const c0_t& c0,
                                                    const basic_c2<lanes_t<L>>& c2) {
  using T = lanes_t<L>;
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

  finite_detail::slip_sums<L, N, K> u{slips};
  if (u.wants(0)) {
    const lanes12<L> du{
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
    u.add(0, du);
  }
  if (u.wants(1)) {
    const lanes12<L> du{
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
    u.add(1, du);
  }
  if constexpr (K > 2) {
    if (u.wants(2)) {
      const double cdcd = c0.cdcd;
      const lanes12<L> du{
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
      u.add(2, du);
    }
  }
  return u.results();
}

} // namespace korva
