#pragma once
// dccon2 for several corners at once, one per lane (okada/lanes.hpp), by the
// operations of the one-corner dccon2, so that each lane is bit-identical to
// a call of dccon2 for its corner. Defined in the header so that the
// evaluation of dc3d compiles it for each lane width and instruction set.
//
// The caller has already replaced xi and q below 1e-6 by 0, as dccon2 does;
// kxi[l] and ket[l] are the flags of lane l (the reflected forms of
// okada/dccon.hpp). If R = 0 in any lane the function returns after storing
// r, as dccon2 does.

#include <cmath>

#include "legacy/lanes.hpp"
#include "okada/dccon.hpp"

namespace korva::legacy {

// x53 and y53 only with c_terms: the C kernel of the image block reads them,
// the real block has no C kernel.
template <class V, bool c_terms = true>
[[gnu::always_inline]] inline void dccon2_lanes(const V& xi, const V& et, double q, double sd, double cd,
                                                const int* kxi, const int* ket, basic_c2<V>& c2) {
  constexpr int n = lane_count<V>;
  c2.xi2 = xi * xi;
  c2.et2 = et * et;
  splat(q * q, c2.q2);
  c2.r2 = c2.xi2 + c2.et2 + c2.q2;
  double ra[n];
  for (int l = 0; l < n; ++l) ra[l] = std::sqrt(c2.r2[l]);
  load_lanes(ra, c2.r);
  const V r = c2.r;
  for (int l = 0; l < n; ++l)
    if (ra[l] == 0) return;
  c2.r3 = r * c2.r2;
  c2.r5 = c2.r3 * c2.r2;
  const V ytil = et * cd + q * sd;
  const V dtil = et * sd - q * cd;
  c2.ytil = ytil;
  c2.dtil = dtil;

  // R + xi and R + et: where they cancel (xi < 0 and et^2 + q^2 < cancel_ratio
  // xi^2, rare) formed as (et^2 + q^2)/(R - xi); on a reflected corner the
  // functions of -xi are formed, R - xi and the others, and negated below.
  V rpxi = r + xi, rpet = r + et;
  bool any_kxi = false, any_ket = false;
  for (int l = 0; l < n; ++l) any_kxi |= kxi[l] == 1, any_ket |= ket[l] == 1;
  const auto cancels =
      ((xi < 0) & (c2.et2 + c2.q2 < cancel_ratio * c2.xi2)) | ((et < 0) & (c2.xi2 + c2.q2 < cancel_ratio * c2.et2));
  bool any_cancel = false;
  for (int l = 0; l < n; ++l) any_cancel |= cancels[l] != 0;
  V xis = xi, ets = et; // xi and et, negated on the reflected corners
  if (any_kxi || any_ket || any_cancel) {
    double a[n], b[n], xa[n], ea[n];
    for (int l = 0; l < n; ++l) {
      xa[l] = (kxi[l] == 1 ? -1.0 : 1.0) * xi[l];
      ea[l] = (ket[l] == 1 ? -1.0 : 1.0) * et[l];
      a[l] = r[l] + xa[l];
      b[l] = r[l] + ea[l];
      if (kxi[l] != 1 && xi[l] < 0 && c2.et2[l] + c2.q2[l] < cancel_ratio * c2.xi2[l])
        a[l] = (c2.et2[l] + c2.q2[l]) / (r[l] - xi[l]);
      if (ket[l] != 1 && et[l] < 0 && c2.xi2[l] + c2.q2[l] < cancel_ratio * c2.et2[l])
        b[l] = (c2.xi2[l] + c2.q2[l]) / (r[l] - et[l]);
    }
    load_lanes(a, rpxi);
    load_lanes(b, rpet);
    load_lanes(xa, xis);
    load_lanes(ea, ets);
  }

  // The library functions one after another, so that few vectors are live
  // across the calls (a call loses every vector register).
  const V t = xi * et / (q * r);
  double theta[n], logxi[n], loget[n];
  for (int l = 0; l < n; ++l) theta[l] = q == 0 ? 0 : std::atan(t[l]);
  for (int l = 0; l < n; ++l) logxi[l] = std::log(rpxi[l]);
  for (int l = 0; l < n; ++l) loget[l] = std::log(rpet[l]);
  load_lanes(theta, c2.theta);
  load_lanes(logxi, c2.logxi);
  load_lanes(loget, c2.loget);

  c2.x11 = 1 / (r * rpxi);
  c2.x32 = (rpxi + r) * c2.x11 * c2.x11 / r;
  c2.y11 = 1 / (r * rpet);
  c2.y32 = (rpet + r) * c2.y11 * c2.y11 / r;
  if constexpr (c_terms) {
    c2.x53 = (8 * c2.r2 + 9 * r * xis + 3 * c2.xi2) * c2.x11 * c2.x11 * c2.x11 / c2.r2;
    c2.y53 = (8 * c2.r2 + 9 * r * ets + 3 * c2.et2) * c2.y11 * c2.y11 * c2.y11 / c2.r2;
  }
  c2.ret = rpet;
  if (any_kxi || any_ket) {
    double lx[n], le[n], x11[n], x32[n], x53[n], y11[n], y32[n], y53[n], ret[n];
    for (int l = 0; l < n; ++l) {
      const double sxi = kxi[l] == 1 ? -1.0 : 1.0, set = ket[l] == 1 ? -1.0 : 1.0;
      lx[l] = sxi * c2.logxi[l];
      x11[l] = sxi * c2.x11[l];
      x32[l] = sxi * c2.x32[l];
      le[l] = set * c2.loget[l];
      y11[l] = set * c2.y11[l];
      y32[l] = set * c2.y32[l];
      if constexpr (c_terms) x53[l] = sxi * c2.x53[l], y53[l] = set * c2.y53[l];
      ret[l] = ket[l] == 1 ? 0.0 : c2.ret[l];
    }
    load_lanes(lx, c2.logxi);
    load_lanes(x11, c2.x11);
    load_lanes(x32, c2.x32);
    if constexpr (c_terms) load_lanes(x53, c2.x53);
    load_lanes(le, c2.loget);
    load_lanes(y11, c2.y11);
    load_lanes(y32, c2.y32);
    if constexpr (c_terms) load_lanes(y53, c2.y53);
    load_lanes(ret, c2.ret);
  }

  c2.ey = sd / r - ytil * q / c2.r3;
  c2.ez = cd / r + dtil * q / c2.r3;
  c2.fy = dtil / c2.r3 + c2.xi2 * c2.y32 * sd;
  c2.fz = ytil / c2.r3 + c2.xi2 * c2.y32 * cd;
  c2.gy = 2 * c2.x11 * sd - ytil * q * c2.x32;
  c2.gz = 2 * c2.x11 * cd + dtil * q * c2.x32;
  c2.hy = dtil * q * c2.x32 + xi * q * c2.y32 * sd;
  c2.hz = ytil * q * c2.x32 + xi * q * c2.y32 * cd;
}

} // namespace korva::legacy
