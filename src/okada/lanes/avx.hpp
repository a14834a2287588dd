#pragma once
// Four stations in the lanes of one AVX register (where the processor has
// AVX; SLEEF's deterministic four-lane forms are its AVX ones): the lane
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
#error "okada/lanes/avx.hpp belongs inside a lane region (okada/lanes/region.hpp)"
#endif

#include <cmath> // included before the region by its source file
#include <immintrin.h>

#include "okada/lanes/elementary.hpp"

#if KORVA_HAVE_SLEEF
extern "C" {
__m256d Sleef_cinz_log1pd4_u10avx(__m256d);
}
#endif

namespace korva {
namespace {

struct lanes_avx {
  using V = double __attribute__((vector_size(32)));
  using M = decltype(V{} < V{});
  static constexpr int n = 4;
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V atan(V a) { return lane_atan<lanes_avx>(a); }
  static V log(V a) { return lane_log<lanes_avx>(a); }
#if KORVA_HAVE_SLEEF
  static V log1p(V a) { return Sleef_cinz_log1pd4_u10avx(a); }
#else
  // The C library lane by lane (a build without SLEEF).
  static V log1p(V a) {
    V r = a;
    for (int l = 0; l < n; ++l) r[l] = std::log1p(a[l]);
    return r;
  }
#endif
  // Rounded to single precision and widened back.
  static V to_float(V a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
  static bool any(M m) { return _mm256_movemask_pd(_mm256_castsi256_pd(__m256i(m))) != 0; }
};

} // namespace
} // namespace korva
