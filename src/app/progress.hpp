#pragma once
// A one-line progress indicator for long computations, on standard error and
// only when standard error is a terminal: the fraction of observation points
// done, the time elapsed and an estimate of the time left. It appears once a
// route has run for a second and looks set to take more than about two
// seconds, is redrawn a few times per second, and is erased when the route
// ends. Standard output is never touched, so logs and scripts see exactly
// the same lines with or without it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "base/diagnostics.hpp"

namespace korva {

class progress final : public progress_sink {
public:
  // total items of work; `what` names them and the program in the line
  // (korva's observation points by default).
  explicit progress(long long total, const char* program = "korva", const char* what = "points");
  ~progress(); // erases the line if one was drawn
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;

  // Report that `done` of the total are finished. Safe to call from any
  // thread; cheap when nothing is to be drawn.
  void update(long long done);
  // Report that n more are finished.
  void advance(std::int64_t n) override { update(done_.fetch_add(n, std::memory_order_relaxed) + n); }

private:
  using clock = std::chrono::steady_clock;
  void draw(long long done, double elapsed);

  long long total_;
  const char* program_;
  const char* what_;
  bool enabled_;
  clock::time_point start_;
  std::atomic<long long> next_draw_ns_;
  std::atomic<long long> done_{0};
  std::mutex draw_;
  bool drawn_ = false;
};

} // namespace korva
