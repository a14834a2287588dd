/*
 * Draws and erases one status line on standard error. Callers report through update, which lets
 * one thread through per interval by an atomic deadline and takes it to draw under a lock. draw
 * estimates the time left and decides whether the line is worth showing; the destructor removes
 * it.
 */
#include "app/progress.hpp"

#include <cstdio>
#include <unistd.h>

namespace korva {

namespace {

constexpr long long first_draw_ns = 1'000'000'000; // nothing is shown during the first second
constexpr long long redraw_ns = 250'000'000;       // four redraws a second
constexpr double worth_showing_s = 2.0;            // only for runs that will take longer

// Rounds to whole seconds before splitting, so 3599.6 gives 1:00:00 and 75.4 gives 1:15.
void format_time(char* out, size_t size, double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  if (s >= 3600)
    std::snprintf(out, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
}

} // namespace

progress::progress(long long total, const char* program, const char* what)
    : total_(total), program_(program), what_(what), enabled_(total > 0 && ::isatty(STDERR_FILENO) == 1),
      start_(clock::now()), next_draw_ns_(first_draw_ns) {}

progress::~progress() {
  if (drawn_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void progress::update(long long done) {
  if (!enabled_) return;
  long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start_).count();
  long long due = next_draw_ns_.load(std::memory_order_relaxed);
  // One thread wins each deadline and the rest return; a win at 1.3 s moves it to 1.55 s.
  if (now < due || !next_draw_ns_.compare_exchange_strong(due, now + redraw_ns)) return;
  // If a draw is still under way, this turn is skipped rather than holding up the computation.
  std::unique_lock lock(draw_, std::try_to_lock);
  if (!lock) return;
  draw(done, static_cast<double>(now) * 1e-9);
}

void progress::draw(long long done, double elapsed) {
  if (done <= 0 || done >= total_) return;
  // Assumes a steady rate: 25 of 100 done after 1 s leaves 3 s, 4 s in all, so the line appears.
  double left = elapsed * static_cast<double>(total_ - done) / static_cast<double>(done);
  if (!drawn_ && elapsed + left < worth_showing_s) return;
  char spent[32], remain[32];
  format_time(spent, sizeof spent, elapsed);
  format_time(remain, sizeof remain, left);
  std::fprintf(stderr, "\r\033[K %s: %5.1f%% of %lld %s, %s elapsed, about %s left", program_,
               100.0 * static_cast<double>(done) / static_cast<double>(total_), total_, what_, spent, remain);
  std::fflush(stderr);
  drawn_ = true;
}

} // namespace korva
