#pragma once
// Eight stations in the lanes of one AVX-512 register (where the processor
// has AVX-512F; SLEEF's "avx512fnofma" forms, without fused multiply-add): the lane
// traits of the finite source (okada/lanes/region.hpp).
//
// Every lane operation is the IEEE operation of the one-station formulas, so
// that a lane's result depends on that lane's inputs alone and is the same
// whatever the lane count. sqrt and the divisions are the processor's
// correctly rounded ones; atan and log the kernels' own
// (okada/lanes/elementary.hpp); log1p SLEEF's deterministic (no fused
// multiply-add) function of maximum error 1 ulp, which gives the same bits in
// its SSE2, AVX, AVX-512 and pure-C forms (in a build without SLEEF, the C
// library's, lane by lane).

#ifndef KORVA_LANE_REGION
#error "okada/lanes/avx512.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

#include <cmath> // included before the region by its source file
#include <immintrin.h>

#include "okada/lanes/elementary.hpp"

#if KORVA_HAVE_SLEEF
extern "C" {
__m512d Sleef_cinz_log1pd8_u10avx512fnofma(__m512d);
}
#endif

namespace korva {
namespace {

struct lanes_avx512 {
  using V = double __attribute__((vector_size(64)));
  using M = decltype(V{} < V{});
  static constexpr int n = 8;
  static V sqrt(V a) { return _mm512_mask_sqrt_pd(a, 0xff, a); }
  static V atan(V a) { return lane_atan<lanes_avx512>(a); }
  static V log(V a) { return lane_log<lanes_avx512>(a); }
#if KORVA_HAVE_SLEEF
  static V log1p(V a) { return Sleef_cinz_log1pd8_u10avx512fnofma(a); }
#else
  // The C library lane by lane (a build without SLEEF).
  static V log1p(V a) {
    V r = a;
    for (int l = 0; l < n; ++l) r[l] = std::log1p(a[l]);
    return r;
  }
#endif
  // Rounded to single precision and widened back.
  static V to_float(V a) { return _mm512_maskz_cvtps_pd(0xff, _mm512_maskz_cvtpd_ps(0xff, a)); }
  static bool any(M m) { return _mm512_test_epi64_mask(__m512i(m), __m512i(m)) != 0; }
};

} // namespace
} // namespace korva
