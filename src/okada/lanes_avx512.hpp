#pragma once
// Eight stations in the lanes of one AVX-512 register (where the processor
// has AVX-512F; SLEEF's "avx512fnofma" forms, without fused multiply-add): the lane
// traits of the finite source (okada/lane_region.hpp).
//
// Every lane operation is the IEEE operation of the one-station formulas, so
// that a lane's result depends on that lane's inputs alone and is the same
// whatever the lane count. sqrt and the divisions are the processor's
// correctly rounded ones; atan, log and log1p are SLEEF's deterministic
// (no fused multiply-add) functions of maximum error 1 ulp, which give the
// same bits in their SSE2, AVX, AVX-512 and pure-C forms.

#ifndef KORVA_LANE_REGION
#error "okada/lanes_avx512.hpp belongs inside a lane region (okada/lane_region.hpp)"
#endif

#include <immintrin.h>

extern "C" {
__m512d Sleef_cinz_atand8_u10avx512fnofma(__m512d);
__m512d Sleef_cinz_logd8_u10avx512fnofma(__m512d);
__m512d Sleef_cinz_log1pd8_u10avx512fnofma(__m512d);
}

namespace korva {
namespace {

struct lanes_avx512 {
  using V = double __attribute__((vector_size(64)));
  using M = decltype(V{} < V{});
  static constexpr int n = 8;
  static V sqrt(V a) { return _mm512_mask_sqrt_pd(a, 0xff, a); }
  static V atan(V a) { return Sleef_cinz_atand8_u10avx512fnofma(a); }
  static V log(V a) { return Sleef_cinz_logd8_u10avx512fnofma(a); }
  static V log1p(V a) { return Sleef_cinz_log1pd8_u10avx512fnofma(a); }
  // Rounded to single precision and widened back.
  static V to_float(V a) { return _mm512_maskz_cvtps_pd(0xff, _mm512_maskz_cvtpd_ps(0xff, a)); }
  static bool any(M m) { return _mm512_test_epi64_mask(__m512i(m), __m512i(m)) != 0; }
};

} // namespace
} // namespace korva
