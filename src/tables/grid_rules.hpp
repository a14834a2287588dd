#pragma once
// The rules of a Green-function table grid and of its observation level,
// written and worded once for every place that takes one: the table reader,
// korva-hsgrn and korva-grn, the earth model's layers and the Python
// generators. Each caller puts the text in its own frame (the reader's
// " Error in korgrn: ...!", a program's option, a Python argument), so the
// rule reads the same everywhere and names the capacities of this build.
//
// The spacings divide by nr - 1 and nzs - 1, and the cell search assumes
// increasing grids: a grid of one place or a decreasing one would give
// infinite or negative steps and silently wrong results. The stresses are
// formed with the moduli, and moduli no elastic solid has would make them
// meaningless.

#include <optional>
#include <string>

#include "model/medium.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// The rules, in the order they are checked. The capacities come first, so
// that a grid beyond both is refused for its distances, as the reader's
// classic messages have it.
enum class grid_rule {
  distance_count,    // 2 <= nr <= max_green_distances
  depth_count,       // 2 <= nzs <= max_green_depths
  distances,         // rmax > rmin (and rmin >= 0 for a grid to compute)
  depths,            // zsmax > zsmin (and zsmin >= 0 for a grid to compute)
  steps,             // dr and dzs finite and above zero
  moduli,            // mu > 0 and 3 lambda + 2 mu > 0
  observation_depth, // zrec0 >= 0
};

// Which rules apply.
struct grid_checks {
  // A grid to be computed on: distances from 0 and source depths from the
  // surface down. A table as read is taken with whatever first values it has.
  bool from_zero = false;
  // The header's lambda and mu; off where they come later (from an earth
  // model, whose layers are checked with moduli_fault).
  bool moduli = true;
};

// A rule a header breaks, and its text naming the values found, e.g. "the
// number of distances must be from 2 to 10000, not 1" (no frame, no final
// stop).
struct grid_fault {
  grid_rule rule;
  std::string text;
};

// The first rule h breaks, if any.
std::optional<grid_fault> grid_fault_of(const green_header& h, grid_checks checks = {});

// The moduli rule alone, for a medium formed from other values (a layer's
// velocities and density): its text as in grid_fault_of, or nothing when m
// is an elastic solid with finite moduli (and finite lambda + 2 mu and
// 3 lambda + 2 mu).
std::optional<std::string> moduli_fault(const medium& m);

} // namespace korva
