// The finite source with 8 stations in the lanes of one register: the lane
// region of AVX-512F (okada/lanes/region.hpp).

#include <cmath>
#include <immintrin.h>

#include "okada/dc3d_block.hpp"
#include "okada/dccon.hpp"
#include "okada/lanes/region.hpp"
#include "okada/sets/kernels.hpp"

#define KORVA_LANE_REGION
// The shared headers come before the region opens and the two lane headers inside it, so that only
// the lane templates and the four functions below are compiled within the region.
KORVA_LANE_REGION_BEGIN("avx512f")

#include "okada/dc3d_lanes.hpp"
#include "okada/lanes/avx512.hpp"

namespace korva::lane_regions {

// flatten inlines the whole call tree of the template here, so the lane operations do not stay
// behind as calls.
[[gnu::flatten]] void dc3d_avx512(const finite_source& s, const station_lanes& st, lane_results& out) {
  dc3d_lanes_of<lanes_avx512>(s, st, out);
}

[[gnu::flatten]] void dc3d_opening_avx512(const finite_source& s, const station_lanes& st, lane_results& out) {
  dc3d_lanes_opening_of<lanes_avx512>(s, st, out);
}

[[gnu::flatten]] void dc3d_two_slips_avx512(const finite_source& s, const double (&slips)[2][2],
                                            const station_lanes& st, lane_results (&out)[2]) {
  dc3d_lanes_of<lanes_avx512, 2, 3, 2>(s, slips, st, out);
}

// Row k of slips holds disl1, disl2 and disl3 of response k, whose results go to out[k].
[[gnu::flatten]] void dc3d_three_slips_avx512(const finite_source& s, const double (&slips)[3][3],
                                              const station_lanes& st, lane_results (&out)[3]) {
  dc3d_lanes_of<lanes_avx512, 3, 3, 3>(s, slips, st, out);
}

} // namespace korva::lane_regions

KORVA_LANE_REGION_END
