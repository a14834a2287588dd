#pragma once
// The sink of the program's own runs: lines go to the terminal as they
// arrive, in the exact style, and every warning raises the warning counter of
// the run's records. Of each kind of diagnostic the first ten are shown as
// they arrive, the rest counted (sequence/transcript.hpp); close() prints per
// kind how many were left out. The tally lives in the records, so that the
// classic entry points, each printing through a sink of its own, share it.
//
// A quiet sink (korva --quiet) shows only the warnings: of each warning kind
// the first ten and, at the end, the count of the rest; the notes, the lines
// of the run's steps and the diagnostics that are not warnings (stations
// above the surface) are left out, so that a run without warnings prints
// nothing.

#include <cstdint>
#include <string_view>

#include "base/diagnostics.hpp"
#include "sequence/transcript.hpp"

namespace korva {

class terminal_sink final : public diagnostics_sink {
public:
  explicit terminal_sink(bool quiet = false);
  void line(std::string_view text) override {
    if (!quiet_) lines_.line(text);
  }
  void report(diag kind, std::int64_t count) override;
  // The lines of the kinds that were cut, once at the end of the run.
  void close() { shown_.close(); }

private:
  class terminal_lines final : public diagnostics_sink {
  public:
    void line(std::string_view text) override;
    void report(diag, std::int64_t) override {}
  };
  bool quiet_;
  terminal_lines lines_;
  transcript shown_;
};

} // namespace korva
