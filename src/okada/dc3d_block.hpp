#pragma once
// dc3d for a block of stations against one rectangle: the stations in the
// lanes of a vector register, two (SSE2, any x86-64), four (AVX) or eight
// (AVX-512) at a time, the instruction set chosen at run time. The rectangle's
// constants are formed once (prepare_finite) for all the stations it meets.
//
// Every lane performs the same operations in the same order, whatever the
// lane count: a station's results do not depend on the instruction set, on
// the lane it occupies or on its neighbours (no fused multiply-add, no
// reassociation; atan and log their own, okada/lanes/elementary.hpp, and
// log1p SLEEF's deterministic function).
// Against a literal evaluation of the formulas with the C library's functions
// (tests/okada/literal_dc3d.cpp) each displacement agrees to 1e-6 of the
// station's largest displacement and each derivative to 1e-6 of its largest
// derivative, and in practice to a few units in the last place of double
// precision.

#include "okada/dccon.hpp"

namespace korva {

// One rectangle, as dc3d takes it (okada/dc3d.hpp), with everything that does
// not depend on the station formed once. A dip near the vertical with a
// negative sine is stored as the same rectangle with the dip turned by 180
// degrees (sine and cosine negated, the up-dip extent mirrored, the
// strike-slip reversed), so that the near-vertical forms of the B kernel need
// only sd > 0.
struct finite_source {
  c0_t c0;
  double al1, al2, aw1, aw2; // single-precision values
  double depth;              // single-precision value
  double disl1, disl2;
  double length, width;
  double disl3 = 0; // opening (tensile); unchanged by the turn of the dip
  // A line of zero length is a thin rectangle from al1 = 0 to al2 = eps along
  // strike (eps = 1e-6 of its width). Its field is the difference of the two
  // ends' terms, so the offset x - al2 must keep eps: rounded to single
  // precision as dc3d's own argument list has it, the difference keeps only
  // a few bits of eps at ten widths and none beyond about seventeen. For such
  // a line the offset is kept in double precision (exact: x and eps are
  // single-precision values); every other rectangle rounds it as dc3d does.
  bool double_far_end = false;
};

// c0 from dccon0 of the rectangle's alpha and dip (widened to double).
finite_source prepare_finite(const c0_t& c0, float depth, float al1, float al2, float aw1, float aw2, float disl1,
                             float disl2, float disl3 = 0);

// The sets of lanes, by instruction set.
enum class lane_set { sse2, avx, avx512 };
inline constexpr int max_lanes = 8;
constexpr int lanes_of(lane_set s) { return s == lane_set::sse2 ? 2 : s == lane_set::avx ? 4 : 8; }
// Whether the processor has the instruction set (SSE2 always).
bool lane_set_available(lane_set s);
// The widest set the processor has: the one the program uses.
lane_set widest_lane_set();

// Stations in the lanes: single-precision values, widened. Lanes beyond the
// set's count are not read.
struct station_lanes {
  double x[max_lanes], y[max_lanes], z[max_lanes];
};

// Per lane the twelve outputs of dc3d before the rounding to single precision
// (u[i][lane], the order of okada/dc3d.hpp) and iret: 1 and twelve zeros for a
// singular station (on an edge, okada/dc3d.hpp), else 0.
struct lane_results {
  double u[12][max_lanes];
  int iret[max_lanes];
};

// The stations of the first lanes_of(set) lanes against the rectangle, with
// the given lane set (which the processor must have).
void dc3d_lanes(const finite_source& src, lane_set set, const station_lanes& st, lane_results& out);

// Two slips on one rectangle at once, displacements only (the unit responses
// of an inversion): out[n] gets in its first three outputs, and in iret, the
// bits that dc3d_lanes gives for src with the dislocations slips[n] =
// {disl1, disl2} in place of its own; the derivatives are not written. The
// station constants of each corner (its arctangents and logarithms) and the
// terms of a slip component that both have are computed once.
void dc3d_lanes_two_slips(const finite_source& src, const double (&slips)[2][2], lane_set set, const station_lanes& st,
                          lane_results (&out)[2]);

// The same for three dislocations at once, slips[n] = {disl1, disl2, disl3}
// (the unit responses of both slips and of an opening).
void dc3d_lanes_three_slips(const finite_source& src, const double (&slips)[3][3], lane_set set,
                            const station_lanes& st, lane_results (&out)[3]);

} // namespace korva
