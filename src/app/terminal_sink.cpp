/*
 * Filters diagnostics by quiet mode, then copies the tally's warning count into the records.
 */
#include "app/terminal_sink.hpp"

#include "app/records.hpp"
#include "app/terminal.hpp"

namespace korva {

void terminal_sink::terminal_lines::line(std::string_view text) { exact_line(text); }

terminal_sink::terminal_sink(bool quiet) : quiet_(quiet), shown_(lines_, warnings.tally) {}

void terminal_sink::report(diag kind, std::int64_t count) {
  // Dropped kinds never reach the transcript, so it cannot count them either.
  if (quiet_ && !info(kind).warning) return;
  shown_.report(kind, count);
  warnings.nwarn = warnings.tally.warnings;
}

} // namespace korva
