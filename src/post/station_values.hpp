#pragma once
// What a problem file's outputs show beside the routes' fields, per station:
// the stresses by Hooke's law, the displacement in true east, north and up,
// its projection on the line of sight of a radar, and the flag words.

#include <array>
#include <optional>
#include <span>

#include "model/medium.hpp"
#include "model/set_fields.hpp"
#include "model/station_set.hpp"

namespace korva {

// The unit vector from the ground towards a radar, (east, north, up): for a
// right-looking radar flying at heading h (degrees clockwise from north) and
// seen at incidence i (degrees from the vertical at the ground),
//   s = (-sin i cos h, sin i sin h, cos i);
// a left-looking radar looks to the other side (the horizontal part negated).
std::array<double, 3> look_vector(double heading, double incidence, bool left);

// Fills f.stress, f.enu, f.los and the flag nan of set's stations from
// f.fields (already computed at the stations' depths, depth): stresses in
// elastic, the free-surface rule at stations at depth 0; east and north turned back from grid to true
// directions by each station's convergence; los from the set's own vectors
// where it has them, else from look when given (f.los stays empty when
// neither is). Flags already set (edge) are kept. Rows are shared out over
// the threads; every value is the same at any thread count. With
// per_station (one medium per station: the layer of each station in a
// layered model at any depth), station i's stresses take per_station[i]
// instead of elastic.
void derive_station_values(const station_set& set, std::span<const double> depth, const medium& elastic,
                           const std::optional<std::array<double, 3>>& look, set_fields& f,
                           std::span<const medium> per_station = {});

} // namespace korva
