#pragma once
// The diagnostics of a computation for Python: the lines as a list of
// strings, and per kind of diagnostic the count and the text of its line, in
// the order the kinds first arose, never millions of strings. A layered run
// whose tables are too short for its stations gives one entry with the count
// of every skipped pair.

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"

namespace korva::python {

namespace py = pybind11;

class summary_sink final : public diagnostics_sink {
public:
  summary_sink() { order_.reserve(diag_kinds); } // report() then never allocates
  void line(std::string_view text) override;
  void report(diag kind, std::int64_t count) override;

  // The warnings counted (the kinds that the closing banner counts).
  std::int64_t nwarn() const;
  // [(kind, count, text, counted), ...] in the order of first appearance.
  py::list kinds() const;
  py::list lines() const;

private:
  std::vector<std::string> lines_;
  std::array<std::int64_t, diag_kinds> count_{};
  std::vector<diag> order_;
};

// The name of a kind as Python sees it, e.g. "too_far".
const char* kind_name(diag kind);

} // namespace korva::python
