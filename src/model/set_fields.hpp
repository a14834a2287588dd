#pragma once
// The results of one station set as the problem file's writers take them:
// the routes' fields and what is derived from them.

#include <cstdint>
#include <vector>

#include "model/fields.hpp"

namespace korva {

struct set_fields {
  std::int64_t count = 0;
  result_columns fields;            // ux uy uz (m, z down), the six strains, duxdz duydz: one column each
  std::vector<double> stress;       // sxx syy szz sxy syz szx, Pa, 6 columns of count
  std::vector<double> enu;          // ue, un, uu (true east, north, up), m, 3 columns of count
  std::vector<double> los;          // (ue, un, uu) . s, m, positive towards the satellite; empty when unknown
  std::vector<std::uint32_t> flags; // station_flag bits (model/station_set.hpp)
  std::vector<double> skipped;      // share of the point sources skipped (layered); empty when none are
};

} // namespace korva
