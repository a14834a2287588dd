#pragma once
// The sink of the program's own runs: lines and diagnostics go to the
// terminal as they arrive, in the exact style, and every warning raises the
// warning counter of the run.

#include <cstdint>

#include "base/diagnostics.hpp"

namespace korva {

class terminal_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override;
  void report(diag kind, std::int64_t count) override;
};

} // namespace korva
