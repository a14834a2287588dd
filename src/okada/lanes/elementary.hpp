#pragma once
// The arctangent and the natural logarithm of the finite source, in lanes,
// for the lane traits L of okada/lanes/*.hpp.
//
// Both are written with the IEEE operations and bit manipulations alone (no
// table, no fused multiply-add, no branch on a lane's value: every lane takes
// the same operations and a choice between forms is a blend), so a lane's
// result is the same bits on SSE2, AVX and AVX-512 and in a one-lane
// evaluation, by construction. Their maximum error is below 1 ulp (0.82 ulp
// for log and 0.85 for atan, the largest found on 4e7 and 8e7 arguments
// against extended precision). That matters where the corner terms nearly
// cancel: 8 lengths from a line (a rectangle of extent 1e-6 of its length)
// the field is within 4e-7 of the C library's evaluation, against 7e-7 with a
// pair of functions of 3.5 ulp, where the kernels' bound is 1e-6. The finite
// source's AVX lanes run 1.2 times as fast with these as with SLEEF's
// deterministic 1-ulp functions (2.82 against 2.35 M pairs/s on one core of
// an AMD EPYC) and at 0.94 of the speed they reach with its 3.5-ulp ones.
//
// The methods are the classic ones of Cody and Waite, with the minimax
// coefficients of the freely distributable fdlibm (Sun, 1993):
//   log x = k ln 2 + log m,  x = 2^k m,  m in [sqrt(1/2), sqrt(2)),
//   log m = 2 atanh s = f - f^2/2 + s (f^2/2 + R(s^2)),  f = m - 1,
//   s = f / (2 + f), |s| <= 0.1716, with ln 2 in two parts so that k ln 2
//   is exact;
//   atan x = atan c + atan((x - c) / (1 + c x)) for |x| reduced about
//   c = 0, 1/2, 1, 3/2 or infinity, the remainder |t| <= 0.4375 taken as
//   t - t^3 P(t^2), and atan c in two parts.

#ifndef KORVA_LANE_REGION
#error "okada/lanes/elementary.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

#include "okada/lanes/ops.hpp"

namespace korva {

template <class L>
[[gnu::always_inline]] inline lanes_t<L> lane_log(lanes_t<L> x) {
  using V = lanes_t<L>;
  using M = mask_t<L>;
  // Subnormal arguments are scaled into the normal range first.
  const M tiny = x < 0x1p-1022;
  const M bits = M(select<L>(tiny, x * 0x1p54, x));
  // The biased exponent, as a double exactly: its bits under those of 2^52.
  const V biased = V((bits >> 52) | 0x4330000000000000LL) - 0x1p52;
  V k = biased - select<L>(tiny, splat<L>(1023.0 + 54.0), splat<L>(1023.0));
  // The mantissa in [1, 2), halved above sqrt(2) (both steps exact).
  V m = V((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
  const M high = m > 0x1.6a09e667f3bcdp0;
  m = select<L>(high, m * 0.5, m);
  k = select<L>(high, k + 1, k);

  const V f = m - 1; // exact: m is within a factor 2 of 1
  const V s = f / (2 + f);
  const V z = s * s;
  const V w = z * z;
  const V odd = w * (3.999999999940941908e-01 + w * (2.222219843214978396e-01 + w * 1.531383769920937332e-01));
  const V even = z * (6.666666666666735130e-01 +
                      w * (2.857142874366239149e-01 + w * (1.818357216161805012e-01 + w * 1.479819860511658591e-01)));
  const V r = even + odd;
  const V half_f2 = 0.5 * f * f;
  constexpr double ln2_hi = 6.93147180369123816490e-01; // 32 bits: k ln2_hi is exact
  constexpr double ln2_lo = 1.90821492927058770002e-10;
  const V y = k * ln2_hi - ((half_f2 - (s * (half_f2 + r) + k * ln2_lo)) - f);

  // The values of the C library where the reduction does not apply (-inf at
  // 0, NaN below it, infinity and NaN themselves), blended in once.
  const V special = select<L>(x == 0, splat<L>(-__builtin_inf()), select<L>(x < 0, splat<L>(__builtin_nan("")), x));
  return select<L>((x > 0) & (x < __builtin_inf()), y, special);
}

template <class L>
[[gnu::always_inline]] inline lanes_t<L> lane_atan(lanes_t<L> x) {
  using V = lanes_t<L>;
  using M = mask_t<L>;
  const M sign = M(x) & M(splat<L>(-0.0));
  const V a = abs<L>(x);
  // t = (a - c) / (1 + c a) about the c of a's interval: a - c is exact
  // there, and a - c, 1 + c a give the bits of the forms with 2c whole.
  const M from_half = a >= 0.4375, from_one = a >= 0.6875, from_3_2 = a >= 1.1875, from_inf = a >= 2.4375;
  V c{}, hi{}, lo{};
  c = select<L>(from_half, splat<L>(0.5), c);
  hi = select<L>(from_half, splat<L>(4.63647609000806093515e-01), hi);
  lo = select<L>(from_half, splat<L>(2.26987774529616870924e-17), lo);
  c = select<L>(from_one, splat<L>(1.0), c);
  hi = select<L>(from_one, splat<L>(7.85398163397448278999e-01), hi);
  lo = select<L>(from_one, splat<L>(3.06161699786838301793e-17), lo);
  c = select<L>(from_3_2, splat<L>(1.5), c);
  hi = select<L>(from_3_2, splat<L>(9.82793723247329054082e-01), hi);
  lo = select<L>(from_3_2, splat<L>(1.39033110312309984516e-17), lo);
  hi = select<L>(from_inf, splat<L>(1.57079632679489655800e+00), hi);
  lo = select<L>(from_inf, splat<L>(6.12323399573676603587e-17), lo);
  // Beyond 2.4375, c = infinity: t = -1/a.
  const V num = select<L>(from_inf, splat<L>(-1.0), a - c);
  const V den = select<L>(from_inf, a, 1 + c * a);

  const V t = num / den; // a itself below 0.4375
  const V z = t * t;
  const V w = z * z;
  const V even = z * (3.33333333333329318027e-01 +
                      w * (1.42857142725034663711e-01 +
                           w * (9.09088713343650656196e-02 +
                                w * (6.66107313738753120669e-02 +
                                     w * (4.97687799461593236017e-02 + w * 1.62858201153657823623e-02)))));
  const V odd =
      w *
      (-1.99999999998764832476e-01 +
       w * (-1.11111104054623557880e-01 +
            w * (-7.69187620504482999495e-02 + w * (-5.83357013379057348645e-02 + w * -3.65315727442169155270e-02))));
  // atan c + t - t^3 P: with c = 0 (hi = lo = 0) this is t - t^3 P itself.
  const V y = hi - ((t * (even + odd) - lo) - t);
  return V(M(y) | sign); // odd, -0 included; a NaN stays one
}

} // namespace korva
