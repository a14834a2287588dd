#pragma once
// The sink of the program's own runs: lines go to the terminal as they
// arrive, in the exact style, and every warning raises the warning counter of
// the run. Of each kind of diagnostic the first ten are shown as they arrive;
// the rest are counted, and the closing summary says per kind how many were
// left out, so that a layered run whose tables are too short for its stations
// reports millions of skipped pairs in a few lines instead of gigabytes.

#include <cstdint>
#include <string>

#include "base/diagnostics.hpp"

namespace korva {

class terminal_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override;
  void report(diag kind, std::int64_t count) override;
};

// One line per kind of diagnostic that was cut, in the order of the kinds, e.g.
// " ... 87273200 more: Warning: too large distances ignored!". The order does
// not depend on where in the run a kind was first cut, so that the parts of a
// distributed run, merged, give the same summary as one process.
void print_cut_diagnostics();

// The line that says how many of a kind were left out.
std::string cut_line(diag kind, std::int64_t count);

} // namespace korva
