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

inline constexpr std::int64_t shown_per_kind = 10;

class terminal_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override;
  void report(diag kind, std::int64_t count) override;
};

// One line per kind of diagnostic that was cut, e.g.
// " ... 87273200 more: Warning: too large distances ignored!".
void print_cut_diagnostics();

// The line that says how many of a kind were left out.
std::string cut_line(diag kind, std::int64_t count);

} // namespace korva
