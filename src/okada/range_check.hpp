#pragma once
// The arguments of the single-precision kernels dc3d and dc3d0 must be finite
// once rounded to single precision: a value beyond about 3.4e38 becomes
// infinite and every result of the run NaN. This check forms each argument as
// the homogeneous route does (rotated into the rectangle's frame, the slip of a
// line divided by its thin extent, the kernels' own single-precision sums of
// the depths and of the station and the rectangle's length) and refuses the
// run before anything is computed.

#include <cstdint>
#include <span>

#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/rectangle.hpp"

namespace korva {

// Throws stop_error with a message in the style of the input checks, naming the
// rectangle (numbered from 1), the observation point where one is concerned
// (also from 1) and the value, e.g.
//   " Error in okada: rectangle 2: strike-slip dislocation of the line 1e+41 is beyond single precision!"
// The stations first .. last-1 of st are checked, at zrec0 or at their own
// depths (st.depth: each depth, and its sums with each rectangle's, checked
// as zrec0's would be, the message naming the observation point). The
// rectangles' own values come first, then the stations in point order; the
// first fault is named. Cheap: the stations are bounded once by their box
// (and their depths by the shallowest and deepest), and only a rectangle for
// which that bound does not settle the question is checked station by station.
void check_single_precision(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                            std::int64_t first, std::int64_t last);

} // namespace korva
