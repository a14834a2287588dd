/*
 * Walks down each dipping rectangle from its upper edge and closes a strip at every layer top it
 * crosses. The down-dip distance and depth of the current upper edge carry over from cut to cut,
 * and what remains below the last cut becomes the final part.
 */
#include "layered/near_field_cut.hpp"

#include <cmath>

#include "base/constants.hpp"
#include "layered/store_depth.hpp"

namespace korva {

std::vector<rectangle_part> cut_at_interfaces(std::span<const rectangle> rects, std::span<const double> tops) {
  std::vector<rectangle_part> parts;
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const rectangle& rc = rects[j];
    const int index = static_cast<int>(j);
    // The angle conversion of the routes, so that a part's edges lie where
    // the kernels put the rectangle's.
    const double delta = rc.dip * deg2rad_single, phi = rc.strike * deg2rad_single;
    const double sd = std::sin(delta), cd = std::cos(delta);
    const double bottom = rc.zs + rc.width * sd;
    // Also keeps a zero sine out of the division below.
    if (rc.width == 0 || !(sd > 0)) {
      parts.push_back({rc, layer_of_depth(tops, rc.zs), index});
      continue;
    }
    double from = 0; // down-dip distance of the current part's upper edge
    double top_z = rc.zs;
    for (const double d : tops) {
      // Strict on both sides: a top on an edge would give a strip of zero width.
      if (!(d > rc.zs && d < bottom)) continue;
      // From depth 1000 at dip 30, a top at 1500 gives 500 / 0.5 = 1000 down dip.
      const double to = (d - rc.zs) / sd;
      rectangle part = rc;
      part.xs = rc.xs - from * cd * std::sin(phi);
      part.ys = rc.ys + from * cd * std::cos(phi);
      part.zs = top_z;
      part.width = to - from;
      parts.push_back({part, layer_of_depth(tops, top_z), index});
      from = to;
      // Taken from the top itself, as a depth recomputed from the sine could round into the layer
      // above.
      top_z = d;
    }
    rectangle last = rc;
    if (from > 0) {
      last.xs = rc.xs - from * cd * std::sin(phi);
      last.ys = rc.ys + from * cd * std::cos(phi);
      last.zs = top_z;
      last.width = rc.width - from;
    }
    parts.push_back({last, layer_of_depth(tops, top_z), index});
  }
  return parts;
}

} // namespace korva
