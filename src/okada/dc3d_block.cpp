#include "okada/dc3d_block.hpp"

#include <cmath>

#include "okada/dc3d_entries.hpp"

namespace korva {

finite_source prepare_finite(const c0_t& c0, float depth, float al1, float al2, float aw1, float aw2, float disl1,
                             float disl2) {
  finite_source s{};
  s.c0 = c0;
  float w1 = aw1, w2 = aw2, d1 = disl1;
  if (c0.cd != 0 && std::fabs(c0.cd) < near_vertical_cos && c0.sd < 0) {
    s.c0.sd = -c0.sd;
    s.c0.cd = -c0.cd;
    w1 = -aw2;
    w2 = -aw1;
    d1 = -disl1;
  }
  s.al1 = al1;
  s.al2 = al2;
  s.aw1 = w1;
  s.aw2 = w2;
  s.depth = depth;
  s.disl1 = d1;
  s.disl2 = disl2;
  s.length = std::fabs(static_cast<double>(al2) - static_cast<double>(al1));
  s.width = std::fabs(s.aw2 - s.aw1);
  return s;
}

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

void dc3d_lanes(const finite_source& src, lane_set set, const station_lanes& st, lane_results& out) {
  switch (set) {
  case lane_set::sse2: lane_entries::dc3d_sse2(src, st, out); return;
  case lane_set::avx: lane_entries::dc3d_avx(src, st, out); return;
  case lane_set::avx512: lane_entries::dc3d_avx512(src, st, out); return;
  }
}

void dc3d_lanes_two_slips(const finite_source& src, const double (&slips)[2][2], lane_set set, const station_lanes& st,
                          lane_results (&out)[2]) {
  switch (set) {
  case lane_set::sse2: lane_entries::dc3d_two_slips_sse2(src, slips, st, out); return;
  case lane_set::avx: lane_entries::dc3d_two_slips_avx(src, slips, st, out); return;
  case lane_set::avx512: lane_entries::dc3d_two_slips_avx512(src, slips, st, out); return;
  }
}

} // namespace korva
