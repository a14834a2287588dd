#pragma once
// The temporaries of the files being replaced, and what becomes of them when
// the process ends before they are renamed into place.
//
// Each temporary has a slot: a fixed array of paths that a signal handler can
// read without the heap. While any slot is taken, every catchable signal
// whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGPOLL,
// SIGPWR, SIGSTKFLT, the real-time signals and the faults SIGABRT, SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) and still has that default action
// is taken over: the handler removes the temporaries that exist (unlink on
// the prepared paths, nothing else) and ends the process the way the signal
// would have. SIGXFSZ is ignored instead, so that a file-size limit shows as
// a write error naming the file. Signals that the caller handles or ignores
// are left as they are. An exit() or quick_exit() while temporaries exist
// (a runtime library's fatal exit, say) removes them too.
//
// A rename_phase is the moment a set of temporaries becomes the new set: the
// asynchronous signals are blocked on the renaming thread, and a signal that
// another thread receives meanwhile is kept. When the last phase ends, such a
// signal is acted on, so that a signal never leaves half a set renamed. The
// faults are never held back: a fault cannot be resumed.

#include <csignal>
#include <cstddef>

namespace korva::temporaries {

// The room for one temporary's path, its terminating NUL included.
inline constexpr std::size_t path_room = 4096;

// Takes a free slot (the handlers are installed with the first);
// std::logic_error when every slot is in use.
int take();
// The slot's path buffer (path_room bytes), to be filled before arm().
char* path(int slot);
// From arm() until disarm() the handlers and the exit handler remove the
// file at the slot's path.
void arm(int slot);
void disarm(int slot);
// Gives the slot back (disarmed first); with the last the signals are given
// back to their earlier dispositions.
void give_back(int slot);

class rename_phase {
public:
  rename_phase();
  // Acts on a signal kept during the phase (the process ends of it) once no
  // phase is left.
  ~rename_phase();
  rename_phase(const rename_phase&) = delete;
  rename_phase& operator=(const rename_phase&) = delete;

private:
  sigset_t earlier_; // the thread's signal mask before the phase
};

} // namespace korva::temporaries
