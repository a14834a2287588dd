#include "sequence/transcript.hpp"

#include <algorithm>

namespace korva {

void transcript::report(diag kind, std::int64_t count) {
  if (count <= 0) return;
  const diag_info& d = info(kind);
  if (d.warning) counts_.warnings += count;
  if (!d.shown) {
    // Counted by the sinks that want it; a terminal shows nothing of it.
    out_.report(kind, count);
    return;
  }
  const auto k = static_cast<std::size_t>(kind);
  const std::int64_t show = std::clamp<std::int64_t>(shown_per_kind - counts_.shown[k], 0, count);
  for (std::int64_t i = 0; i < show; ++i) {
    // A kind's text may hold several lines; each is a line of the run.
    std::string_view rest = d.text;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
      out_.line(rest.substr(0, end));
    out_.line(rest);
  }
  counts_.shown[k] += show;
  counts_.cut[k] += count - show;
  out_.report(kind, count);
}

void transcript::close() {
  for (std::size_t k = 0; k < counts_.cut.size(); ++k)
    if (counts_.cut[k] > 0) out_.line(cut_line(static_cast<diag>(k), counts_.cut[k]));
}

std::string cut_line(diag kind, std::int64_t count) {
  return " ... " + std::to_string(count) + " more: " + one_line_text(kind);
}

} // namespace korva
