#pragma once
// The command line of the table programs, korva-hsgrn (a homogeneous
// half-space, --lambda and --mu) and korva-grn (a stack of layers, an earth
// model file and --accuracy), read by one parser: the options they share
// (--zrec, --r, --zs, --out, --names, --explosion, --quiet, --help, --version), the usage text with
// the capacities of this build, the grid rules of tables/grid_rules.hpp
// named by option, and the one way both end: exit status 0 on success, 2 on a
// bad argument (with the usage hint), a file that cannot be read or written,
// or no memory. Each program's main only says what it is and what it
// computes.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "generators/wavenumber_grid.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

// What a table program is, for its command line and its usage text.
struct table_program {
  const char* name;    // "korva-hsgrn"
  const char* version; // what --version prints after the name
  bool layered;        // an earth model file and --accuracy; else --lambda and --mu
  const char* about;   // the paragraph after the synopsis: what it computes
  const char* notes;   // the paragraphs after the options
};

// A table program's command line, read and checked.
struct table_options {
  // --zrec, --r and --zs; --lambda and --mu of the half-space (a stack of
  // layers takes them from its model).
  green_header grid;
  std::string model;                                                 // the earth model file (layered)
  double accuracy = default_accuracy;                                // --accuracy (layered)
  std::string dir;                                                   // --out, as given
  std::array<std::string, 3> names = {"ss.dat", "ds.dat", "cl.dat"}; // --names
  // --explosion: the explosion table (the fourth name of --names) and the
  // source constants (sources.dat) beside the three.
  bool explosion = false;
  std::string explosion_name = "ex.dat";
  // --quiet: no progress line; each file written is named on standard error
  // ("wrote PATH") once the set is in place.
  bool quiet = false;

  // korva-grn --store FILE: the Green-function store of many observation
  // depths (--zrec-range ZMIN ZMAX NZ or --zrec-list FILE, then in zrec) in
  // one file, in place of --zrec and --out. command is the command line as
  // given, recorded in the store.
  std::string store;
  std::vector<double> zrec;
  std::string command;
};

// The observation depths of a --zrec-list file: numbers separated by blanks,
// tabs, commas or line ends, '#' starting a comment; at least one, each >= 0,
// increasing. io_error naming the file, the line and the value otherwise.
std::vector<double> read_depth_list(const std::string& path);

// The usage text of p.
std::string table_program_usage(const table_program& p);

// Runs p: reads its command line (--help and --version print and end it),
// checks it and where the tables go (each writable, a file of its own, not
// the earth model file: output/output_guard.hpp), prepares the threads and
// hands the options to compute, which writes the tables. When compute fails,
// the --out directories that table_paths made are removed again (if empty). Failures are reported on standard error as
// "PROGRAM: ..."; the exit status is returned.
int run_table_program(const table_program& p, int argc, char** argv,
                      const std::function<void(const table_options&)>& compute);

// The table paths in the --out directory, which is made if missing
// (io_error when it cannot be): the three tables and, with --explosion, the
// explosion table and the source constants. Called once the tables are sure
// to be written (the model read, the grid checked), so that a refused run
// makes no directory.
green_table_files table_paths(const table_options& o);

} // namespace korva
