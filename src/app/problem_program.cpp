#include "app/problem_program.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/failure.hpp"
#include "app/threads.hpp"
#include "base/errors.hpp"
#include "sequence/convert.hpp"
#include "sequence/scene_run.hpp"
#include "sequence/sequence.hpp"

namespace korva {

namespace {

// The lines of a problem file's run on standard error: its notes as they
// come, and per kind of warning one line with the count at the end.
class problem_sink final : public diagnostics_sink {
public:
  explicit problem_sink(bool quiet) : quiet_(quiet) {}
  void line(std::string_view text) override {
    if (quiet_) return;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    text.remove_prefix(first);
    std::fprintf(stderr, "korva: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void report(diag kind, std::int64_t count) override { counts_[static_cast<std::size_t>(kind)] += count; }
  void close() const {
    for (std::size_t k = 0; k < counts_.size(); ++k) {
      const diag kind = static_cast<diag>(k);
      if (counts_[k] == 0 || !info(kind).warning) continue;
      std::fprintf(stderr, "korva: warning: %s (%lld times)\n", one_line_text(kind).c_str(),
                   static_cast<long long>(counts_[k]));
    }
  }

private:
  bool quiet_;
  std::array<std::int64_t, diag_kinds> counts_{};
};

// A problem file's failures in its own form: one line "korva: ..." (the
// place is part of the message of the problem file's checks), a library
// check's context on a second.
int report_problem_failure(const failure& f) {
  if (f.what != failure::kind::stop) return report(f);
  std::string_view message = f.message;
  const auto first = message.find_first_not_of(' ');
  message.remove_prefix(first == std::string_view::npos ? message.size() : first);
  std::fprintf(stderr, "korva: %.*s\n", static_cast<int>(message.size()), message.data());
  if (!f.context.empty()) std::fprintf(stderr, "korva: %s\n", f.context.c_str());
  return exit_stop;
}

} // namespace

bool is_problem_file(const std::string& path) {
  constexpr std::string_view ending = ".toml";
  return path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

int run_problem_file(const std::string& path, bool quiet) {
  try {
    prepare_threads("korva");
    problem_sink sink(quiet);
    const scene_run run = run_scene_file(path, sink);
    sink.close();
    for (const std::string& written : run.written) std::fprintf(stderr, "korva: wrote %s\n", written.c_str());
    return 0;
  } catch (...) {
    return report_problem_failure(failure_of(std::current_exception()));
  }
}

int convert_input_file(const std::string& path) {
  try {
    problem_sink sink(true);
    const problem p = read_input(path, sink);
    const std::string text = problem_file_text(p, path);
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
      throw io_error("cannot write the problem file to standard output");
    return 0;
  } catch (...) {
    return report(failure_of(std::current_exception()));
  }
}

} // namespace korva
