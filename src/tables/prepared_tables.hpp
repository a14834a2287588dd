#pragma once
// The Green-function tables as the superposition uses them. Every source of
// tables (the files, a generator's rows in memory, the copy one machine's
// ranks share) hands out this type, and only they can make one, so that no
// caller can compute from tables that lack the rule for the zero distance:
//
// When the observation plane lies on a grid source depth (within a hundredth
// of the depth step) and the grid starts at r = 0, the response at zero
// distance is singular there (the source sits in the plane of observation):
// the values of the second distance stand in for it at that depth.

#include <array>
#include <string>
#include <utility>

#include "base/diagnostics.hpp"
#include "base/zeroed_doubles.hpp"
#include "tables/green_tables.hpp"

namespace korva {

class memory_tables;

// What describes a set of tables besides its values: enough for a process
// that maps the values of tables prepared by another to compute from them.
struct table_shape {
  green_header grid;
  double dr = 0, dzs = 0;
  int nrp = 0, nzp = 0;
  int place = place_size;
};

// The files of a table set: the three tables, and optionally the explosion
// table and the source constants (empty: not read).
struct green_table_files {
  std::array<std::string, 3> tables; // strike-slip, dip-slip, clvd
  std::string explosion;
  std::string constants;
};

class prepared_tables {
public:
  prepared_tables() = default; // no tables
  const green_tables& operator*() const { return g_; }
  const green_tables* operator->() const { return &g_; }
  table_shape shape() const { return {g_.grid, g_.dr, g_.dzs, g_.nrp, g_.nzp, g_.place}; }

  // Tables of the given shape whose values another process prepared and
  // shares (the memory of an MPI window that its reader filled through
  // read_green_tables): nothing is substituted again. sources: their source
  // constants, when known.
  static prepared_tables shared(const table_shape& s, zeroed_doubles prepared_values, source_constants sources = {});

private:
  explicit prepared_tables(green_tables g);
  friend prepared_tables read_green_table_set(const green_table_files& files, diagnostics_sink& lines,
                                              const table_reading& how);
  friend class memory_tables;

  green_tables g_;
};

// Reads the three tables (strike-slip, dip-slip, clvd paths) and checks their
// limits, the physics of the observation level (mu > 0, 3 lambda + 2 mu > 0,
// zrec0 >= 0) and their agreement; the strike-slip header gives the grid, the
// observation depth and the elastic constants of the run. The progress line
// of each table goes to lines. stop_error for a failed check, io_error for a
// file that cannot be opened or read.
prepared_tables read_green_tables(const std::array<std::string, 3>& path, diagnostics_sink& lines,
                                  const table_reading& how = {});

// The same with the optional explosion table (its header checked against the
// strike-slip one like the others) and the source constants
// (tables/source_constants.hpp), each read when its path is not empty.
prepared_tables read_green_table_set(const green_table_files& files, diagnostics_sink& lines,
                                     const table_reading& how = {});

// The rule for the zero distance applied to g in place (above); for the
// table sources and their tests.
void substitute_zero_distance(green_tables& g);

} // namespace korva
