#pragma once
// dccon2 for several stations at once, one per lane (lane traits L,
// okada/lanes/region.hpp): the station constants of one corner (xi, et, q) of
// a rectangle, by the operations of the one-corner form, so that each lane
// is that corner's constants for its station. The one-corner form, kept as
// the reference, is in the tests (tests/okada/literal_dc3d.cpp).
//
// The caller has already replaced xi and q below 1e-6 by 0. kxi and ket are
// the masks of the lanes that take the reflected forms (okada/dccon.hpp).
// A lane with R = 0 gets values that are not finite; the caller treats such
// a station as singular.

#ifndef KORVA_LANE_REGION
#error "okada/dccon_lanes.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

#include "okada/dccon.hpp"
#include "okada/lanes/ops.hpp"

namespace korva {

// x53 and y53 only with c_terms: the C kernel of the image block reads them,
// the real block has no C kernel.
template <class L, bool c_terms>
[[gnu::always_inline]] inline void dccon2_lanes(lanes_t<L> xi, lanes_t<L> et, lanes_t<L> q, double sd, double cd,
                                                mask_t<L> kxi, mask_t<L> ket, basic_c2<lanes_t<L>>& c2) {
  using V = lanes_t<L>;
  c2.xi2 = xi * xi;
  c2.et2 = et * et;
  c2.q2 = q * q;
  c2.r2 = c2.xi2 + c2.et2 + c2.q2;
  const V r = c2.r = L::sqrt(c2.r2);
  c2.r3 = r * c2.r2;
  c2.r5 = c2.r3 * c2.r2;
  const V ytil = et * cd + q * sd;
  const V dtil = et * sd - q * cd;
  c2.ytil = ytil;
  c2.dtil = dtil;

  // R + xi and R + et: where they cancel (xi < 0 and et^2 + q^2 < cancel_ratio
  // xi^2, rare) formed as (et^2 + q^2)/(R - xi); on a reflected corner the
  // functions of -xi are formed, R - xi and the others, and negated below.
  const V xis = negate_where<L>(kxi, xi), ets = negate_where<L>(ket, et);
  V rpxi = r + xis, rpet = r + ets;
  const mask_t<L> cxi = ~kxi & (xi < 0) & (c2.et2 + c2.q2 < cancel_ratio * c2.xi2);
  const mask_t<L> cet = ~ket & (et < 0) & (c2.xi2 + c2.q2 < cancel_ratio * c2.et2);
  if (L::any(cxi)) rpxi = select<L>(cxi, (c2.et2 + c2.q2) / (r - xi), rpxi);
  if (L::any(cet)) rpet = select<L>(cet, (c2.xi2 + c2.q2) / (r - et), rpet);

  c2.theta = select<L>(q == 0, V{}, L::atan(xi * et / (q * r)));
  c2.logxi = negate_where<L>(kxi, L::log(rpxi));
  c2.loget = negate_where<L>(ket, L::log(rpet));

  const V x11 = 1 / (r * rpxi), y11 = 1 / (r * rpet);
  c2.x11 = negate_where<L>(kxi, x11);
  c2.x32 = negate_where<L>(kxi, (rpxi + r) * x11 * x11 / r);
  c2.y11 = negate_where<L>(ket, y11);
  c2.y32 = negate_where<L>(ket, (rpet + r) * y11 * y11 / r);
  if constexpr (c_terms) {
    c2.x53 = negate_where<L>(kxi, (8 * c2.r2 + 9 * r * xis + 3 * c2.xi2) * x11 * x11 * x11 / c2.r2);
    c2.y53 = negate_where<L>(ket, (8 * c2.r2 + 9 * r * ets + 3 * c2.et2) * y11 * y11 * y11 / c2.r2);
  }
  c2.ret = select<L>(ket, V{}, rpet);

  c2.ey = sd / r - ytil * q / c2.r3;
  c2.ez = cd / r + dtil * q / c2.r3;
  c2.fy = dtil / c2.r3 + c2.xi2 * c2.y32 * sd;
  c2.fz = ytil / c2.r3 + c2.xi2 * c2.y32 * cd;
  c2.gy = 2 * c2.x11 * sd - ytil * q * c2.x32;
  c2.gz = 2 * c2.x11 * cd + dtil * q * c2.x32;
}

} // namespace korva
