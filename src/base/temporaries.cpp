#include "base/temporaries.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace korva::temporaries {

namespace {

// A slot's armed flag says whether its path may name a file of ours: it is
// set after the path is written and before the file is created, and cleared
// only after the file has been renamed or removed, so a signal at any moment
// finds either nothing or a name whose removal is harmless (the name holds
// the process id, no other process makes it). Taking and giving back a slot,
// and the signal dispositions with the first and the last, happen under one
// lock; the handlers read the slots without it.
constexpr int slot_count = 32;
struct slot {
  char path[path_room];
  std::atomic<int> armed;
  bool taken;
};
slot slots[slot_count];
int slots_taken = 0;
std::mutex slots_lock;

static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free atomics");
// The rename phases in progress (on any thread), and a signal received by a
// thread while one was.
std::atomic<int> renaming{0};
std::atomic<int> kept_signal{0};

// Signals that end the process by default and may arrive at any moment: held
// back during a rename phase.
constexpr int ending[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
                          SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR};
// Faults and aborts: the process ends at once, the temporaries removed.
constexpr int faults[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

bool is_fault(int sig) {
  for (int f : faults)
    if (f == sig) return true;
  return false;
}

// Every signal taken over: the ending ones, the real-time ones (which end the
// process by default too), the faults, and SIGXFSZ, which is ignored.
std::vector<int> taken_over() {
  std::vector<int> s(std::begin(ending), std::end(ending));
  for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) s.push_back(rt);
  s.insert(s.end(), std::begin(faults), std::end(faults));
  s.push_back(SIGXFSZ);
  return s;
}

// The signals held back in a rename phase: all but the faults.
sigset_t held_back() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : ending) sigaddset(&set, sig);
  for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) sigaddset(&set, rt);
  return set;
}

struct disposition {
  int sig;
  struct sigaction earlier;
};
std::vector<disposition> replaced; // under slots_lock; reserved before any handler is installed

void remove_armed() {
  for (slot& t : slots)
    if (t.armed.load()) ::unlink(t.path);
}

// Async-signal-safe: unlink, sigaction, pthread_sigmask, raise and _exit.
[[noreturn]] void end_of(int sig) {
  remove_armed();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig); // not reached: every signal taken over ends the process by default
}

extern "C" void on_signal(int sig) {
  if (!is_fault(sig) && renaming.load() > 0) {
    // Another thread is renaming a set: the signal waits for the set. Read
    // again, so that a phase that ended in between does not lose it.
    kept_signal.store(sig);
    if (renaming.load() > 0) return;
  }
  end_of(sig);
}

extern "C" void remove_at_exit() { remove_armed(); }

void take_over_signals() {
  const std::vector<int> signals = taken_over();
  replaced.clear();
  replaced.reserve(signals.size());
  for (int sig : signals) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    if (sig == SIGXFSZ) {
      ours.sa_handler = SIG_IGN;
      sigemptyset(&ours.sa_mask);
    } else {
      ours.sa_handler = on_signal;
      ours.sa_mask = held_back(); // no second handler within the first
    }
    disposition d{sig, {}};
    if (::sigaction(sig, &ours, &d.earlier) == 0) replaced.push_back(d);
  }
}

void give_back_signals() {
  for (const disposition& d : replaced) ::sigaction(d.sig, &d.earlier, nullptr);
  replaced.clear();
}

} // namespace

int take() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit(remove_at_exit);
    std::at_quick_exit(remove_at_exit);
  });
  std::lock_guard lock(slots_lock);
  int free = 0;
  while (free < slot_count && slots[free].taken) ++free;
  if (free == slot_count) throw std::logic_error("more files replaced at once than there are slots for temporaries");
  if (slots_taken == 0) take_over_signals();
  ++slots_taken;
  slots[free].taken = true;
  slots[free].path[0] = '\0';
  return free;
}

char* path(int s) { return slots[s].path; }

void arm(int s) { slots[s].armed.store(1); }

void disarm(int s) { slots[s].armed.store(0); }

void give_back(int s) {
  std::lock_guard lock(slots_lock);
  slots[s].armed.store(0);
  slots[s].taken = false;
  if (--slots_taken == 0) give_back_signals();
}

rename_phase::rename_phase() {
  const sigset_t held = held_back();
  ::pthread_sigmask(SIG_BLOCK, &held, &earlier_);
  renaming.fetch_add(1);
}

rename_phase::~rename_phase() {
  int kept = 0;
  if (renaming.fetch_sub(1) == 1) kept = kept_signal.exchange(0);
  // A signal directed at this thread was blocked and comes now; one that
  // another thread kept is raised again: either way the process ends of it
  // with the set complete.
  ::pthread_sigmask(SIG_SETMASK, &earlier_, nullptr);
  if (kept != 0) ::raise(kept);
}

} // namespace korva::temporaries
