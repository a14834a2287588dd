#pragma once
// A problem computed in memory, as a run of korva computes it but without
// the terminal and the tables: the route its earth model names, over all of
// its observation points, the results unrounded (the kernels keep their
// single-precision rules). For programs that use the fields themselves, such
// as korva-coulomb.

#include "base/diagnostics.hpp"
#include "input/problem.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"

namespace korva {

struct solution {
  result_columns results; // one column per component, p.nrec points (none when nrec < 1)
  double zrec0 = 0;       // the observation depth used, m (from the tables in the layered model)
  medium elastic{};       // the elastic constants used (from the tables in the layered model)
};

// The notes, the lines of the layered route and its warnings go to sink in
// the order a run prints them; progress, if given, hears of finished
// stations. stop_error and io_error as in a run (the Green-function tables'
// checks and files).
solution solve(const problem& p, diagnostics_sink& sink, progress_sink* progress = nullptr);

} // namespace korva
