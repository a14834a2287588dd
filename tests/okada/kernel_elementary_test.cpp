// The kernels' own arctangent and logarithm (okada/lanes/elementary.hpp), one
// value at a time: the first lane of their SSE2 form, whose bits every lane
// of every instruction set gives.

#include <cmath>
#include <immintrin.h>

#include "literal_dc3d.hpp"
#include "okada/lanes/region.hpp"

#if KORVA_HAVE_SLEEF
extern "C" double Sleef_cinz_log1pd1_u10purec(double);
#endif

#define KORVA_LANE_REGION
KORVA_LANE_REGION_BEGIN("sse2")

#include "okada/lanes/sse2.hpp"

namespace korva::literal {

double kernel_atan(double v) { return lanes_sse2::atan(lanes_sse2::V{v, v})[0]; }
double kernel_log(double v) { return lanes_sse2::log(lanes_sse2::V{v, v})[0]; }

elementary kernel_scalar() {
#if KORVA_HAVE_SLEEF
  return {kernel_atan, kernel_log, [](double v) { return Sleef_cinz_log1pd1_u10purec(v); }};
#else
  return {kernel_atan, kernel_log, [](double v) { return std::log1p(v); }}; // as the lanes call it
#endif
}

} // namespace korva::literal

KORVA_LANE_REGION_END
