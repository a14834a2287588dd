#pragma once
// A whole input file run as the program runs it, in memory: the problem read
// and checked, the route its earth model names over all of its observation
// points (app/solve.hpp), and, when asked, the selected result tables written
// as the program writes them, their places checked before anything is
// computed. Nothing goes to the terminal: the notes, the lines of the layered
// route and the tables and the warnings go to sink in the order a run prints
// them. For callers that want the fields themselves, such as the Python
// module.

#include <array>
#include <string>

#include "app/solve.hpp"
#include "base/diagnostics.hpp"
#include "base/names.hpp"
#include "input/problem.hpp"
#include "output/result_tables.hpp"

namespace korva {

// The tables an input file selects (selector exactly 1) and their paths: the
// output directory's text before its first blank joined to each file name
// without a separator. stop_error for an output directory text the program
// refuses.
table_request requested_tables(const name80& outdir, const std::array<int, 4>& iout,
                               const std::array<name80, 4>& outfile);

struct run_output {
  problem input;   // as read, its observation points included
  solution result; // the unrounded fields, the observation depth and the constants used
};

// input_file is opened as given. With write set, the selected tables are
// written, their second line showing the first 80 characters of input_file
// up to the first blank, as for a name typed at the prompt; without it the
// output directory is not looked at. stop_error and io_error as in a run of
// the program. progress, when given, hears of the stations computed (and may
// stop the computation, progress_sink).
run_output run_problem(const std::string& input_file, bool write, diagnostics_sink& sink,
                       progress_sink* progress = nullptr);

} // namespace korva
