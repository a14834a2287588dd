#include "interrupt.hpp"

#include <pybind11/pybind11.h>

#include <atomic>

namespace py = pybind11;

namespace korva::python {

namespace {

// The one thing a signal handler may touch: set by SIGINT while a
// computation of the main thread watches for it.
std::atomic<bool> pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_interrupt(int) { pending.store(true, std::memory_order_relaxed); }

bool on_main_thread() {
  const py::object main = py::module_::import("threading").attr("main_thread")();
  return main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
}

} // namespace

interruption::interruption() {
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) != 0) return;
  if (current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL || !on_main_thread()) return;
  struct sigaction mine {};
  mine.sa_handler = note_interrupt;
  sigemptyset(&mine.sa_mask);
  pending.store(false, std::memory_order_relaxed);
  if (sigaction(SIGINT, &mine, &previous_) != 0) return;
  watching_ = true;
  // A Ctrl-C that came after Python last looked (the look-up of the main
  // thread above runs Python code) and before this handler took over is
  // noted in Python's own flag, which nobody would look at until the
  // computation had ended: its handler runs now, and a KeyboardInterrupt it
  // raises ends the call before anything is computed.
  if (PyErr_CheckSignals() != 0) {
    release();
    throw py::error_already_set();
  }
}

interruption::~interruption() { release(); }

void interruption::release() {
  if (!watching_) return;
  sigaction(SIGINT, &previous_, nullptr);
  watching_ = false;
  // A signal that came while the computation ran, stopped by it or not,
  // goes on to Python (safe from any thread, with or without the interpreter).
  if (pending.exchange(false, std::memory_order_relaxed)) PyErr_SetInterrupt();
}

void interruption::advance(std::int64_t) {
  if (pending.load(std::memory_order_relaxed)) throw interrupted{};
}

void raise_interrupted() {
  if (PyErr_CheckSignals() != 0) return;
  PyErr_SetString(PyExc_KeyboardInterrupt, "korva: the computation was interrupted");
}

} // namespace korva::python
