#pragma once
// The station files of a problem: CSV (RFC 4180, UTF-8, a byte order mark
// skipped), one header row, columns found by their exact lower-case names,
// lines starting with '#' (where a row would begin) and empty lines skipped,
// line ends LF or CRLF. Columns: name; x, y (local, m) or lon, lat (degrees);
// optional depth (m, positive down), los_e, los_n, los_u (all three or none).
// An empty optional cell means not given (NaN). A number is the whole cell
// read by std::from_chars, with blanks around it and a leading '+' allowed;
// a name is the cell exactly as written. Read with the file mapped and its
// rows parsed on all cores; the result and the error reported (the first in
// file order) do not depend on the number of threads.

#include <string>
#include <vector>

namespace korva {

struct station_columns {
  bool geographic = false;                 // the file has lon, lat (else x, y)
  std::vector<std::string> names;          // unique (a repeat is an error naming both lines)
  std::vector<double> a, b;                // x, y (m) or lon, lat (degrees), as in the file
  std::vector<double> depth;               // NaN where not given; empty when the file has no depth column
  std::vector<double> los_e, los_n, los_u; // empty when the file has none; NaN where a cell is empty
  std::vector<long> lines; // the file line each row begins on (from 1; the header's is before the first)
  bool has_depth = false, has_los = false;
};

// Reads path. io_error "PATH, line L, column C: ..." for a file that cannot
// be read, a bad header (a column that is not known, naming the nearest known
// one; a column twice; no name; not exactly one of the pairs x, y and lon,
// lat; los_e, los_n, los_u not all three), a bad row (wrong cell count, an
// empty name or position, a number that does not read, an unterminated
// quote, a value that is not finite, a name that is not UTF-8, a line of
// sight given in part), a repeated name ("PATH, line 7, column 1: name 'A'
// repeats line 3"). stop_error for a value that fails a physical check, a
// negative depth and, in a geographic file, a lon outside [-180, 180] or a lat
// outside [-90, 90]: its context names the file, the line, the column and the
// value.
station_columns read_station_file(const std::string& path);

} // namespace korva
