/*
 * Draws and erases a one-line display that several threads may report to. Each update compares the
 * clock with a shared next-draw time, and the thread that moves this time forward tries the
 * drawing lock and draws. The destructor reads drawn_ without the lock, so the updates must have
 * ended by then.
 */
#include "app/progress.hpp"

#include <chrono>
#include <string>
#include <unistd.h>

namespace korva {

namespace {

std::string format_time(double seconds) {
  // Rounds to the nearest second: 59.6 prints as 1:00, 3725.2 as 1:02:05.
  const long s = static_cast<long>(seconds + 0.5);
  char out[32];
  if (s >= 3600)
    std::snprintf(out, sizeof out, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(out, sizeof out, "%ld:%02ld", s / 60, s % 60);
  return out;
}

std::function<long long()> steady_clock_from_now() {
  const auto start = std::chrono::steady_clock::now();
  return [start] {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
  };
}

} // namespace

std::string progress_text(const char* program, const char* what, long long done, long long total, double elapsed,
                          double left) {
  char line[256];
  std::snprintf(line, sizeof line, " %s: %5.1f%% of %lld %s, %s elapsed, about %s left", program,
                100.0 * static_cast<double>(done) / static_cast<double>(total), total, what,
                format_time(elapsed).c_str(), format_time(left).c_str());
  return line;
}

progress::progress(long long total, const char* program, const char* what, const progress_timing& timing,
                   progress_terminal terminal)
    : total_(total), program_(program), what_(what), timing_(timing), out_(terminal.out ? terminal.out : stderr),
      enabled_(total > 0 && (terminal.out || ::isatty(STDERR_FILENO) == 1)),
      now_ns_(terminal.now_ns ? std::move(terminal.now_ns) : steady_clock_from_now()),
      next_draw_ns_(timing.first_draw_ns) {}

progress::~progress() {
  if (drawn_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
}

void progress::update(long long done) {
  if (!enabled_) return;
  const long long now = now_ns_();
  long long due = next_draw_ns_.load(std::memory_order_relaxed);
  // One thread wins each due time; the others find it already moved and return. The next time
  // counts from now, so a late update causes no burst of draws.
  if (now < due || !next_draw_ns_.compare_exchange_strong(due, now + timing_.redraw_ns)) return;
  // A draw still under way makes this one give up, not wait.
  std::unique_lock lock(draw_, std::try_to_lock);
  if (!lock) return;
  draw(done, static_cast<double>(now) * 1e-9);
}

void progress::draw(long long done, double elapsed) {
  // Keeps the division below from a zero divisor.
  if (done <= 0 || done >= total_) return;
  // Assumes a steady rate: 25 of 100 after 3 s leaves 3 * 75 / 25 = 9 s.
  const double left = elapsed * static_cast<double>(total_ - done) / static_cast<double>(done);
  if (!drawn_ && elapsed + left < timing_.worth_showing_s) return;
  std::fprintf(out_, "\r\033[K%s", progress_text(program_, what_, done, total_, elapsed, left).c_str());
  std::fflush(out_);
  drawn_ = true;
}

} // namespace korva
