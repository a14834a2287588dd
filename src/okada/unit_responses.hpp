#pragma once
// The unit responses of the homogeneous half-space (model/unit_responses.hpp):
// for stations first .. last-1 of st at depth zrec0 (m, positive down), or
// each at its own depth when st has them (st.depth; each station's responses
// then the bits of a run at its depth as zrec0), the
// displacement of a unit strike-slip and a unit dip-slip on every rectangle
// alone, written to out (what was there is replaced).
//
// Each response is what okada_route gives for that rectangle alone with its
// slip and rake replaced (unit_slip): the same operations, the same bits. The
// stations are taken in blocks of a few thousand per thread, each block done
// with every rectangle before the next, so that the part of out being written
// stays small however many rectangles there are (a memory-mapped matrix of
// 10^6 stations and 1000 rectangles is 48 GB). Within a block the stations
// are shared out over the threads, and a group of them meets each rectangle
// once for both slips (dc3d_lanes_two_slips: the corners' station constants
// formed once, the derivatives left out), three times as fast as the route
// run for each column. A call with any station above the surface takes the
// route for each column, and the diagnostics of every evaluation go to sink
// in its order.
// Arguments that would overflow the kernels' single precision are refused
// before anything is computed, as by the route (stop_error naming the
// rectangle by its place in rects, from 1).
// progress, when given, hears of each block of stations once every rectangle
// is done with it, and may stop the computation (progress_sink).
// With opening, a third response per rectangle (slip index 2) is that of an
// opening of 1 (unit_opening: the slip 0, the opening 1 m, for a line 1 m^2,
// for a point 1 m^3); out must then have room for three slips. The three go
// through one evaluation (dc3d_lanes_three_slips), each the route's bits.

#include <cstdint>
#include <span>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/rectangle.hpp"
#include "model/unit_responses.hpp"

namespace korva {

void okada_unit_responses(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                          std::int64_t first, std::int64_t last, const unit_response_view& out, diagnostics_sink& sink,
                          progress_sink* progress = nullptr, bool opening = false);

// The rectangle r opening by 1 with no slip (its own slip and opening are
// not used).
inline rectangle unit_opening(const rectangle& r) {
  rectangle u = r;
  u.slip = 0;
  u.rake = 0;
  u.opening = 1;
  return u;
}

// The unit rectangle of response k: unit_slip(r, 0 or 1) without the
// rectangle's own opening, or unit_opening for k = 2.
inline rectangle unit_response_of(const rectangle& r, int k) {
  if (k == 2) return unit_opening(r);
  rectangle u = unit_slip(r, k);
  u.opening = 0;
  return u;
}

} // namespace korva
