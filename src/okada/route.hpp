#pragma once
// The homogeneous half-space route: for every observation point the sum of
// the contributions of all rectangles, each evaluated with dc3d (areas and
// lines) or dc3d0 (points) in the rectangle's own frame and turned back into
// the observation frame (x north, y east, z down). Areas and lines take the
// observation points in the lanes of the block kernel (okada/dc3d_block.hpp),
// each rectangle against a group of 2, 4 or 8 points; the results are those
// of dc3d point by point, on any instruction set.

#include <cstdint>
#include <span>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/rectangle.hpp"
#include "okada/dc3d_block.hpp"

namespace korva {

// Stations first .. last-1 of st, at depth zrec0 (m, positive down) or each
// at its own depth when st has them (st.depth; zrec0 is then not used),
// receive the rectangles in index order; their displacements, strains and
// tilts are written to out (each point's sums replace what was there). A
// station at its own depth gets the bits of a run with that depth as zrec0,
// whatever the depths of the stations beside it. The points are shared out
// over the threads, each summed by one thread in rectangle order, so the
// results do not depend on the thread count. A station above the surface
// (depth < 0) makes each of its evaluations report positive_z_dc3d or
// positive_z_dc3d0 to sink, in the order of a one-thread run. progress, if
// given, hears of every finished station. A run in which an argument of the
// single-precision kernels would not be finite is refused before anything is
// computed (okada/range_check.hpp: stop_error).
void okada_route(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                 std::int64_t first, std::int64_t last, const results_view& out, diagnostics_sink& sink,
                 progress_sink* progress = nullptr);

// okada_route with the given lane set of the finite source (which the
// processor must have) instead of the widest: the same bits, for the tests of
// the instruction-set paths and for the benchmarks.
void okada_route_on(lane_set set, std::span<const rectangle> rects, const medium& elastic, double zrec0,
                    const stations& st, std::int64_t first, std::int64_t last, const results_view& out,
                    diagnostics_sink& sink, progress_sink* progress = nullptr);

} // namespace korva
