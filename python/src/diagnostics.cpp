/*
 * Collects what a computation reports and hands it to Python afterwards. While the interpreter is
 * released, line() and report() fill plain C++ members; nwarn(), kinds() and lines() then read
 * them, the last two building Python lists, so these two need the interpreter held.
 */
#include "diagnostics.hpp"

namespace korva::python {

const char* kind_name(diag kind) {
  switch (kind) {
  case diag::positive_z_dc3d: return "positive_z_dc3d";
  case diag::positive_z_dc3d0: return "positive_z_dc3d0";
  case diag::too_far: return "too_far";
  case diag::too_shallow: return "too_shallow";
  case diag::too_deep: return "too_deep";
  case diag::shallower_sources: return "shallower_sources";
  case diag::deeper_sources: return "deeper_sources";
  case diag::at_point_source: return "at_point_source";
  }
  return "unknown";
}

// Called while the computation runs, without the interpreter: nothing here
// touches Python objects, and nothing may throw but running out of memory.
void summary_sink::line(std::string_view text) { lines_.emplace_back(text); }

// A count of zero marks a kind not yet seen. That is why counts of zero or less return early: a
// zero let through would list its kind in order_ twice.
void summary_sink::report(diag kind, std::int64_t count) {
  if (count <= 0) return;
  const auto k = static_cast<std::size_t>(kind);
  if (count_[k] == 0) order_.push_back(kind);
  count_[k] += count;
}

std::int64_t summary_sink::nwarn() const {
  std::int64_t n = 0;
  for (int k = 0; k < diag_kinds; ++k)
    if (info(static_cast<diag>(k)).warning) n += count_[static_cast<std::size_t>(k)];
  return n;
}

py::list summary_sink::kinds() const {
  py::list out;
  for (diag kind : order_)
    out.append(py::make_tuple(kind_name(kind), count_[static_cast<std::size_t>(kind)], one_line_text(kind),
                              info(kind).warning));
  return out;
}

py::list summary_sink::lines() const {
  py::list out;
  for (const std::string& l : lines_) out.append(l);
  return out;
}

} // namespace korva::python
