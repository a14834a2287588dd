#pragma once
// The functions of the lane regions (okada/sets/sse2.cpp, okada/sets/avx.cpp,
// okada/sets/avx512.cpp), for okada/sets/choose.cpp, which chooses among them.
// Each may run only where the processor has its instruction set.

#include "okada/dc3d_block.hpp"

namespace korva::lane_regions {

void dc3d_sse2(const finite_source& s, const station_lanes& st, lane_results& out);
void dc3d_avx(const finite_source& s, const station_lanes& st, lane_results& out);
void dc3d_avx512(const finite_source& s, const station_lanes& st, lane_results& out);
// With the tensile terms (a rectangle that opens).
void dc3d_opening_sse2(const finite_source& s, const station_lanes& st, lane_results& out);
void dc3d_opening_avx(const finite_source& s, const station_lanes& st, lane_results& out);
void dc3d_opening_avx512(const finite_source& s, const station_lanes& st, lane_results& out);

void dc3d_two_slips_sse2(const finite_source& s, const double (&slips)[2][2], const station_lanes& st,
                         lane_results (&out)[2]);
void dc3d_two_slips_avx(const finite_source& s, const double (&slips)[2][2], const station_lanes& st,
                        lane_results (&out)[2]);
void dc3d_two_slips_avx512(const finite_source& s, const double (&slips)[2][2], const station_lanes& st,
                           lane_results (&out)[2]);

void dc3d_three_slips_sse2(const finite_source& s, const double (&slips)[3][3], const station_lanes& st,
                           lane_results (&out)[3]);
void dc3d_three_slips_avx(const finite_source& s, const double (&slips)[3][3], const station_lanes& st,
                          lane_results (&out)[3]);
void dc3d_three_slips_avx512(const finite_source& s, const double (&slips)[3][3], const station_lanes& st,
                             lane_results (&out)[3]);

} // namespace korva::lane_regions
