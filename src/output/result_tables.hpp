#pragma once
// The result tables (displacements, strains, stresses, vertical tilts): three
// "#" header lines and one line of (8E12.4) fields per observation point.
// Stresses are formed from the strains and the elastic constants while they
// are written. The tables are written to temporary files and renamed into
// place only when all of them are complete.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"
#include "output/output_guard.hpp"

namespace korva {

// A file the run reads, which no table may replace (e.g. "the input file").
using protected_file = named_file;

struct table_request {
  std::array<bool, 4> selected{};    // displacements, strains, stresses, tilts
  std::array<std::string, 4> path;   // where each selected table goes
  std::string input_name;            // the input file, as line 2 shows it
  std::vector<protected_file> reads; // the files the run reads
};

// io_error naming the table unless every selected table can be written where
// it is to go, and goes to a file of its own: not one the run reads (the
// input file, a Green-function table), which it would destroy, and not the
// file of another selected table, which would keep only the last of them
// (output/output_guard.hpp). Checked before anything is computed.
void check_tables(const table_request& request);

// The line that announces table k (0 displacements .. 3 tilts) as it is
// written, e.g. " ... output displacement components ...".
void announce_table(int k, diagnostics_sink& lines);

// Writes the selected tables for points 0 .. n-1 of st and results, observed
// at depth zrec0 (m) in the medium elastic; the line announcing each table goes
// to lines before it is written. io_error on any failure of the file system.
// The rows are formatted on `threads` threads (0: as many as OpenMP runs,
// 1: this thread alone); the files are the same byte for byte whatever the
// number.
void write_tables(const table_request& request, const stations& st, const const_results_view& results, std::int64_t n,
                  double zrec0, const medium& elastic, diagnostics_sink& lines, int threads = 0);

} // namespace korva
