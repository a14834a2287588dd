#pragma once
// The header row of a station file: what each column holds, found by its
// exact lower-case name, and the checks of the set of columns.

#include <vector>

#include "scene/station_file_csv.hpp"

namespace korva {

enum class station_role { name, x, y, lon, lat, depth, los_e, los_n, los_u };

struct station_layout {
  std::vector<station_role> roles; // one per column, in file order
  bool geographic = false;         // lon, lat (else x, y)
  bool has_depth = false, has_los = false;
};

// The layout the header record states. io_error naming the file, the line
// and, for a column, its place: a name that is not UTF-8 or not known (with
// the nearest known name), a column twice, no name column, not exactly one
// of the pairs x, y and lon, lat, part of los_e, los_n, los_u.
station_layout read_header(const csv_source& source, const csv_record& header);

// The distance between a and b in single-character edits (insertion,
// deletion, substitution, exchange of two neighbours), by which an unknown
// column is matched to the name it was likely meant as.
int edit_distance(std::string_view a, std::string_view b);

} // namespace korva
