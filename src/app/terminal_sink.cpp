/*
 * Splits each report into a printed and a counted share, kept per kind in warnings, from which the
 * closing summary is printed.
 */
#include "app/terminal_sink.hpp"

#include <algorithm>

#include "app/records.hpp"
#include "app/terminal.hpp"

namespace korva {

void terminal_sink::line(std::string_view text) { exact_line(text); }

void terminal_sink::report(diag kind, std::int64_t count) {
  const diag_info& d = info(kind);
  if (d.warning) warnings.nwarn += count;
  const auto k = static_cast<std::size_t>(kind);
  // With 8 of a kind already shown and a count of 5, 2 are printed and 3 added to cut.
  const std::int64_t show = std::clamp<std::int64_t>(shown_per_kind - warnings.shown[k], 0, count);
  for (std::int64_t i = 0; i < show; ++i) exact_line(d.text);
  warnings.shown[k] += show;
  warnings.cut[k] += count - show;
}

std::string cut_line(diag kind, std::int64_t count) {
  return " ... " + std::to_string(count) + " more: " + one_line_text(kind);
}

void print_cut_diagnostics() {
  for (std::size_t k = 0; k < warnings.cut.size(); ++k)
    if (warnings.cut[k] > 0) exact_line(cut_line(static_cast<diag>(k), warnings.cut[k]));
}

} // namespace korva
