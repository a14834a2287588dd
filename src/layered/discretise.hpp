#pragma once
// kordisc: cuts every rectangle into a regular grid of patches, about one
// distance step of the Green-function grid along strike and at most one depth
// step apart down dip, and replaces each patch by a point source at its
// centre with five weights: the moment-tensor components xy, xz, zz,
// (xx - yy)/2 and yz (x along strike 0, z down) of the patch's double couple
// times slip and patch area; a rectangle that opens adds to them the
// deviatoric potency 2 b A (n n - I/3) of its opening b and gives each point
// source the explosion weight b A (layered/point_weights.hpp), A the patch
// area (for a line its length, for a point 1). Writes one line per rectangle and the total to
// sink, and reports point sources beyond the depth grid as warnings. A run
// whose rectangles need more point sources than the capacity (NPSMAX) is
// stopped (stop_error) before any is placed.

#include <span>

#include "base/diagnostics.hpp"
#include "model/point_sources.hpp"
#include "model/rectangle.hpp"

namespace korva {

point_sources kordisc(std::span<const rectangle> rects, double zsmin, double zsmax, double dr, double dzs,
                      diagnostics_sink& sink);

} // namespace korva
