#pragma once
// A diagnostics sink that renders what it is told as the program's terminal
// shows it (one line per line, every diagnostic line repeated count times) and
// counts the warnings, for tests that compare whole transcripts.

#include <cstdint>
#include <new>
#include <string>

#include "base/diagnostics.hpp"

namespace korva_test {

class text_sink final : public korva::diagnostics_sink {
public:
  void line(std::string_view text) override {
    out.append(text);
    out.push_back('\n');
  }
  void report(korva::diag kind, std::int64_t count) override {
    const korva::diag_info& d = korva::info(kind);
    for (std::int64_t i = 0; i < count; ++i) line(d.text);
    if (d.warning) warnings += count;
  }
  std::string out;
  std::int64_t warnings = 0;
};

// A sink that fails, as an allocation does when memory runs out, on the
// report after the first `after` ones.
class failing_sink final : public korva::diagnostics_sink {
public:
  explicit failing_sink(std::int64_t after = 0) : after_(after) {}
  void line(std::string_view) override {}
  void report(korva::diag, std::int64_t) override {
    if (reports_++ >= after_) throw std::bad_alloc();
  }

private:
  std::int64_t after_;
  std::int64_t reports_ = 0;
};

} // namespace korva_test
