// The finite source with 4 stations in the lanes of one register: the lane
// region of AVX (okada/lane_region.hpp).

#include <cmath>
#include <immintrin.h>

#include "okada/dc3d_block.hpp"
#include "okada/dc3d_entries.hpp"
#include "okada/dccon.hpp"
#include "okada/lane_region.hpp"

#define KORVA_LANE_REGION
KORVA_LANE_REGION_BEGIN("avx")

#include "okada/dc3d_lanes.hpp"
#include "okada/lanes_avx.hpp"

namespace korva::lane_entries {

[[gnu::flatten]] void dc3d_avx(const finite_source& s, const station_lanes& st, lane_results& out) {
  dc3d_lanes_of<lanes_avx>(s, st, out);
}

[[gnu::flatten]] void dc3d_two_slips_avx(const finite_source& s, const double (&slips)[2][2], const station_lanes& st,
                                         lane_results (&out)[2]) {
  dc3d_lanes_of<lanes_avx, 2, 3>(s, slips, st, out);
}

} // namespace korva::lane_entries

KORVA_LANE_REGION_END
