#pragma once
// The columns of a station set's results as its writers (CSV, NetCDF) lay
// them out: each with its name, its unit and what it is, in one order for
// every format.

#include <array>
#include <string>
#include <vector>

#include "model/set_fields.hpp"
#include "model/station_set.hpp"

namespace korva {

// displacement, strain, stress, tilt
using field_selection = std::array<bool, 4>;

struct station_column {
  const char* name;
  const char* units;     // UDUNITS text: "m", "Pa", "1", "degrees_east", ...
  const char* long_name; // what the value is
  const char* positive;  // "down" or "up" for a vertical quantity, else nullptr
  const double* data;    // one value per station, in input order
};

// The positions: lon, lat (geographic sets), x, y, depth.
std::vector<station_column> position_columns(const station_set& set);

// The results, in order: ux uy uz ue un uu | exx eyy ezz exy eyz ezx | sxx syy
// szz sxy syz szx | duxdz duydz for the selected groups, then los and skipped
// when the results carry them. std::invalid_argument naming the column when
// one holds fewer values than the set has stations.
std::vector<station_column> result_columns_of(const station_set& set, const set_fields& results,
                                              const field_selection& fields);

} // namespace korva
