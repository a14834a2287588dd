#pragma once
// The lines of a run as a terminal shows them. Lines pass through as they
// arrive; of each kind of diagnostic the first ten become their text, line by
// line, and the rest are only counted, so that a layered run whose tables are
// too short for its stations reports millions of skipped pairs in a few lines
// instead of gigabytes. At the end of the run, close() adds one line per kind
// that was cut, in the order of the kinds, e.g.
//   " ... 87273200 more: Warning: too large distances ignored!"
// The order does not depend on where in the run a kind was first cut, so
// that the parts of a distributed run, merged, give the summary of one
// process. Every report is passed on as it came, after its lines, for sinks
// that count the kinds (the Python module's).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/diagnostics.hpp"

namespace korva {

// What a transcript has shown and counted; it may outlive one transcript (the
// classic entry points of a run each print through one of their own).
struct transcript_counts {
  std::array<std::int64_t, diag_kinds> shown{}; // lines shown of each kind
  std::array<std::int64_t, diag_kinds> cut{};   // diagnostics of each kind not shown
  std::int64_t warnings = 0;                    // the warnings counted, for the closing banner
};

class transcript final : public diagnostics_sink {
public:
  // Lines go to out.line, reports on to out.report; counts keeps the tally.
  transcript(diagnostics_sink& out, transcript_counts& counts) : out_(out), counts_(counts) {}
  void line(std::string_view text) override { out_.line(text); }
  void report(diag kind, std::int64_t count) override;
  // The lines of the kinds that were cut.
  void close();

private:
  diagnostics_sink& out_;
  transcript_counts& counts_;
};

// The line that says how many of a kind were left out.
std::string cut_line(diag kind, std::int64_t count);

} // namespace korva
