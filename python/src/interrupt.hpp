#pragma once
// Ctrl-C during a long computation. The computations run with the interpreter
// released, and Python only acts on a signal in its own code, so without help
// a computation of minutes would run to its end before KeyboardInterrupt. An
// interruption, made on the main thread before the interpreter is released,
// catches SIGINT itself for that time and stops the computation at its next
// block of stations: it is the computation's progress sink, which throws.
// Once the computation has stopped (or ended), the signal is handed to Python
// as if it had come just after the call: its handler runs, by default raising
// KeyboardInterrupt. Where Python does not handle SIGINT (ignored, or left to
// the system), and off the main thread, where Python does not see signals
// either, an interruption does nothing.

#include <csignal>
#include <cstdint>
#include <exception>

#include "base/diagnostics.hpp"

namespace korva::python {

// What the progress sink throws: the computation was interrupted.
struct interrupted : std::exception {
  const char* what() const noexcept override { return "interrupted"; }
};

class interruption final : public progress_sink {
public:
  interruption(); // with the interpreter held
  ~interruption();
  interruption(const interruption&) = delete;
  interruption& operator=(const interruption&) = delete;

  void advance(std::int64_t) override;
  // The sink to hand the computation: this, or none where nothing is watched.
  progress_sink* sink() { return watching_ ? this : nullptr; }

private:
  // Python's handler back, and a signal noted meanwhile handed on to Python.
  void release();

  bool watching_ = false;
  struct sigaction previous_ {};
};

// For the module's exception translator (the interpreter held): Python's
// handling of the SIGINT that stopped a computation, and KeyboardInterrupt
// if that handling raised nothing (the computation has no result to give).
void raise_interrupted();

} // namespace korva::python
