// The instruction set of the finite source's lanes, chosen at run time: the
// widest the processor has, and the one function of each set it selects.

#include "okada/dc3d_block.hpp"
#include "okada/sets/kernels.hpp"

namespace korva {

bool lane_set_available(lane_set s) {
  switch (s) {
  case lane_set::sse2: return true;
  case lane_set::avx: return __builtin_cpu_supports("avx");
  case lane_set::avx512: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

lane_set widest_lane_set() {
  static const lane_set widest = lane_set_available(lane_set::avx512) ? lane_set::avx512
                                 : lane_set_available(lane_set::avx)  ? lane_set::avx
                                                                      : lane_set::sse2;
  return widest;
}

// A rectangle without opening takes the kernels without the tensile terms:
// the same bits, and the code of the shear terms alone.
void dc3d_lanes(const finite_source& src, lane_set set, const station_lanes& st, lane_results& out) {
  if (src.disl3 != 0) {
    switch (set) {
    case lane_set::sse2: lane_regions::dc3d_opening_sse2(src, st, out); return;
    case lane_set::avx: lane_regions::dc3d_opening_avx(src, st, out); return;
    case lane_set::avx512: lane_regions::dc3d_opening_avx512(src, st, out); return;
    }
  }
  switch (set) {
  case lane_set::sse2: lane_regions::dc3d_sse2(src, st, out); return;
  case lane_set::avx: lane_regions::dc3d_avx(src, st, out); return;
  case lane_set::avx512: lane_regions::dc3d_avx512(src, st, out); return;
  }
}

void dc3d_lanes_two_slips(const finite_source& src, const double (&slips)[2][2], lane_set set, const station_lanes& st,
                          lane_results (&out)[2]) {
  switch (set) {
  case lane_set::sse2: lane_regions::dc3d_two_slips_sse2(src, slips, st, out); return;
  case lane_set::avx: lane_regions::dc3d_two_slips_avx(src, slips, st, out); return;
  case lane_set::avx512: lane_regions::dc3d_two_slips_avx512(src, slips, st, out); return;
  }
}

void dc3d_lanes_three_slips(const finite_source& src, const double (&slips)[3][3], lane_set set,
                            const station_lanes& st, lane_results (&out)[3]) {
  switch (set) {
  case lane_set::sse2: lane_regions::dc3d_three_slips_sse2(src, slips, st, out); return;
  case lane_set::avx: lane_regions::dc3d_three_slips_avx(src, slips, st, out); return;
  case lane_set::avx512: lane_regions::dc3d_three_slips_avx512(src, slips, st, out); return;
  }
}

} // namespace korva
