#pragma once
// The results of one station set as a CSV file (RFC 4180, UTF-8, lines ended
// by LF): one row per station in input order, every number in the shortest
// form that reads back to the same double (base/shortest.hpp), so that the
// file holds exactly the values the computation returned.
//
// The file begins with one comment line ("#", the precision of the values:
// the homogeneous kernels carry about seven significant digits, the layered
// tables nine) and the header row. The columns, in order:
//   name                      quoted when it holds a comma, a quote, a line
//                             end, begins with "#" or with or ends in a blank
//   x, y                      local sets: the positions as given, m
//   lon, lat, x, y            geographic sets: as given (degrees), then local
//   depth                     m, positive down
//   ux uy uz ue un uu         displacement (m): korva's frame (x north, y
//                             east, z down), then true east, north, up
//   exx eyy ezz exy eyz ezx   strain (tensor components)
//   sxx syy szz sxy syz szx   stress, Pa
//   duxdz duydz               tilt: d(ux)/dz, d(uy)/dz
//   los                       when known: (ue, un, uu) . s, m, positive
//                             towards the satellite
//   skipped                   when some point sources were skipped (layered):
//                             the share skipped at each station
//   flag                      the station's flag words, ';'-separated, in the
//                             order of station_flag_words; empty when none
// The four field groups appear as selected, in this order.

#include <string>

#include "base/replacing_file.hpp"
#include "model/set_fields.hpp"
#include "model/station_set.hpp"
#include "output/station_columns.hpp"

namespace korva {

// The comment line and the header row, each with its line end.
std::string station_csv_head(const station_set& set, const set_fields& results, const field_selection& fields);

// The rows are formatted on `threads` threads (0: as many as OpenMP runs) and
// written in order, the same bytes for any number. Writes into file and
// leaves its commit to the caller (who may replace it with a set of others);
// the path form commits it at once, so that the file appears only whole.
// io_error naming the file on any failure of the file system;
// std::invalid_argument when a column of results is shorter than the set.
void write_station_csv(replacing_file& file, const station_set& set, const set_fields& results,
                       const field_selection& fields, int threads = 0);
void write_station_csv(const std::string& path, const station_set& set, const set_fields& results,
                       const field_selection& fields, int threads = 0);

} // namespace korva
