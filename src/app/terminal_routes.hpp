#pragma once
// The routes of the program's own runs: every station in this process, on
// all its threads, with the progress line on a terminal (app/progress.hpp).

#include <array>
#include <cstdint>
#include <string>

#include "app/progress.hpp"
#include "sequence/sequence.hpp"

namespace korva {

class terminal_routes final : public station_routes {
public:
  // timing: when the progress line appears and is redrawn (the program's
  // own by default).
  explicit terminal_routes(const progress_timing& timing = {}) : timing_(timing) {}
  void start(const problem&) override {}
  prepared_tables read(const std::array<std::string, 3>& path, diagnostics_sink& lines) override;
  void compute(const earth& e, const stations& st, std::int64_t n, const results_view& out,
               diagnostics_sink& sink) override;

private:
  progress_timing timing_;
};

} // namespace korva
