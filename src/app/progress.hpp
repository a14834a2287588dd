#pragma once
// A one-line progress indicator for long computations, on standard error and
// only when standard error is a terminal: the fraction of the work done, the
// time elapsed and an estimate of the time left. It appears once a route has
// run for a second and looks set to take more than about two seconds, is
// redrawn a few times per second, and is erased when the route ends.
// Standard output is never touched, so logs and scripts see exactly the same
// lines with or without it.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "base/diagnostics.hpp"

namespace korva {

// When the line appears and is redrawn. The programs use the defaults; a
// test builds a program of its own with other values (the installed
// programs and the environment cannot change them).
struct progress_timing {
  long long first_draw_ns = 1'000'000'000; // nothing is shown during the first second
  long long redraw_ns = 250'000'000;       // four redraws a second
  double worth_showing_s = 2.0;            // only for runs that will take longer
};

// Where the line goes and what time it is: standard error, if a terminal, and
// the steady clock; a test hands in a file and a clock of its own.
struct progress_terminal {
  std::FILE* out = nullptr;               // nullptr: standard error, shown only on a terminal
  std::function<long long()> now_ns = {}; // empty: the steady clock, from construction
};

class progress final : public progress_sink {
public:
  // total items of work; `program` and `what` name them in the line (korva's
  // observation points by default).
  explicit progress(long long total, const char* program = "korva", const char* what = "points",
                    const progress_timing& timing = {}, progress_terminal terminal = {});
  ~progress(); // erases the line if one was drawn
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;

  // Report that `done` of the total are finished. Safe to call from any
  // thread; cheap when nothing is to be drawn.
  void update(long long done);
  // Report that n more are finished.
  void advance(std::int64_t n) override { update(done_.fetch_add(n, std::memory_order_relaxed) + n); }

private:
  void draw(long long done, double elapsed);

  long long total_;
  const char* program_;
  const char* what_;
  progress_timing timing_;
  std::FILE* out_;
  bool enabled_;
  std::function<long long()> now_ns_;
  std::atomic<long long> next_draw_ns_;
  std::atomic<long long> done_{0};
  std::mutex draw_;
  bool drawn_ = false;
};

// The text of the line after its erasure code, e.g. " korva:  42.0% of 50000
// points, 0:03 elapsed, about 0:04 left"; times are rounded to seconds.
std::string progress_text(const char* program, const char* what, long long done, long long total, double elapsed,
                          double left);

} // namespace korva
