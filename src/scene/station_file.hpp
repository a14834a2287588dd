#pragma once
// The station files of a problem: CSV (RFC 4180, UTF-8), one header row,
// columns found by their exact lower-case names, lines starting with '#'
// skipped. Columns: name; x, y (local, m) or lon, lat (degrees); optional
// depth (m, positive down), los_e, los_n, los_u. An empty optional cell means
// not given (NaN). Read with the file mapped and its rows parsed on all cores.

#include <string>
#include <vector>

namespace korva {

struct station_columns {
  bool geographic = false;        // the file has lon, lat (else x, y)
  std::vector<std::string> names; // unique (a repeat is an error naming both lines)
  std::vector<double> a, b;       // x, y (m) or lon, lat (degrees), as in the file
  std::vector<double> depth;      // NaN where not given; empty when the file has no depth column
  std::vector<double> los_e, los_n, los_u; // empty when the file has none; NaN where a cell is empty
  std::vector<long> lines;        // the file line of each row (1 = the header)
  bool has_depth = false, has_los = false;
};

// Reads path. io_error "PATH, line L, column C: ..." for a file that cannot
// be read, a missing column, a bad row (wrong cell count, a number that does
// not read, an unterminated quote, a value that is not finite), a repeated
// name; stop_error (same form) for a negative depth.
station_columns read_station_file(const std::string& path);

} // namespace korva
