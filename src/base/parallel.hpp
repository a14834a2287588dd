#pragma once
// An exception must not leave an OpenMP region: one that does ends the whole
// process through std::terminate, with no message and no cleanup of the
// temporaries of the result tables. Work inside a region goes through a
// region_guard, which keeps the first exception thrown there and lets the
// remaining work of the region be skipped; after the region, rethrow() passes
// it on to the caller, where the program turns it into its one-line message
// and exit status (an allocation that fails while the diagnostics of a block
// are noted is reported as running out of memory, like any other).

#include <atomic>
#include <exception>
#include <mutex>

namespace korva {

class region_guard {
public:
  // Runs f unless an earlier call has failed; an exception of f is kept.
  template <class F>
  void operator()(F&& f) noexcept {
    if (failed_.load(std::memory_order_relaxed)) return;
    try {
      f();
    } catch (...) {
      std::lock_guard lock(lock_);
      if (!error_) error_ = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);
    }
  }
  // After the region: the first exception, if any, thrown again.
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

private:
  std::atomic<bool> failed_{false};
  std::mutex lock_;
  std::exception_ptr error_;
};

} // namespace korva
