#include "app/threads.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <omp.h>

namespace korva {

namespace {

// A stack size in the form of OMP_STACKSIZE: a number, optionally followed by
// B, K, M or G (kilobytes when there is none). False for anything else.
bool parse_stack_size(const char* text, unsigned long& bytes) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(p, &end, 10);
  p = end;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  unsigned long long unit = 1024;
  switch (std::toupper(static_cast<unsigned char>(*p))) {
  case '\0': break;
  case 'B': unit = 1, ++p; break;
  case 'K': unit = 1024, ++p; break;
  case 'M': unit = 1024ULL * 1024, ++p; break;
  case 'G': unit = 1024ULL * 1024 * 1024, ++p; break;
  default: return false;
  }
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p != '\0' || n > ~0ULL / unit) return false;
  bytes = static_cast<unsigned long>(n * unit);
  return true;
}

// The stack of a thread of the runtime: what OMP_STACKSIZE (or the GNU or
// LLVM runtime's own variable) asks for, else the larger of a new thread's
// default stack (from the stack limit of the process) and the 4 MiB the LLVM
// runtime takes by default.
unsigned long runtime_stack_size() {
  unsigned long asked = 0;
  for (const char* name : {"OMP_STACKSIZE", "GOMP_STACKSIZE", "KMP_STACKSIZE"}) {
    unsigned long bytes = 0;
    if (const char* value = std::getenv(name); value && parse_stack_size(value, bytes)) asked = std::max(asked, bytes);
  }
  if (asked > 0) return asked;
  std::size_t standard = 0;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &standard);
    pthread_attr_destroy(&attr);
  }
  return std::max<unsigned long>(standard, 4UL << 20);
}

// The probe's threads wait here until all have been created, so that they
// hold their stacks at the same time, as a team does.
struct gate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
};

extern "C" void* wait_at_gate(void* arg) {
  gate& g = *static_cast<gate*>(arg);
  std::unique_lock hold(g.lock);
  g.opened.wait(hold, [&] { return g.open; });
  return nullptr;
}

// One value from a file of /proc/sys, or fallback when there is none.
long long proc_value(const char* path, long long fallback) {
  long long v = fallback;
  if (std::FILE* f = std::fopen(path, "r")) {
    if (std::fscanf(f, "%lld", &v) != 1 || v < 1) v = fallback;
    std::fclose(f);
  }
  return v;
}

// The most threads the system lets this process have: no more than the
// user's processes (RLIMIT_NPROC), the system's threads, and half its memory
// maps (a stack and its guard page each). The probe finds the true number
// below it; this only keeps a count of 2^31 from being tried thread by
// thread.
long long system_thread_ceiling() {
  long long ceiling = std::numeric_limits<int>::max();
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    ceiling = std::min<long long>(ceiling, static_cast<long long>(limit.rlim_cur));
  ceiling = std::min(ceiling, proc_value("/proc/sys/kernel/threads-max", ceiling));
  ceiling = std::min(ceiling, proc_value("/proc/sys/vm/max_map_count", 2 * ceiling) / 2);
  return std::max(ceiling, 1LL);
}

// The address space still free under a limit on it (ulimit -v), or nothing
// when there is no such limit (limits on processes or memory in use do not
// count reserved stacks and arenas).
std::optional<unsigned long long> address_space_left() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  unsigned long long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const unsigned long long used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
  const unsigned long long cap = limit.rlim_cur;
  return used < cap ? cap - used : 0;
}

// The address space glibc reserves for each heap arena beyond the first
// (HEAP_MAX_SIZE: twice the largest mmap threshold, 64 MiB on 64-bit).
constexpr unsigned long long arena_reservation = 2ULL * 4 * 1024 * 1024 * sizeof(long);

// Under a limit on the address space, the arenas malloc may make beyond the
// main one are capped to what an eighth of the room left holds; the room
// they may take. Nothing changes without such a limit. (glibc fixes its cap
// when it first needs a second arena: in a process whose threads have
// allocated before, the cap may come too late, and the arenas then take what
// they find.)
std::size_t cap_heap_arenas(unsigned long long left) {
  const unsigned long long extra = left / 8 / arena_reservation;
#if defined(__GLIBC__)
  const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  // glibc's own cap is eight arenas per core; never above it.
  const unsigned long long arenas =
      std::min<unsigned long long>(1 + extra, 8ULL * static_cast<unsigned long long>(cores));
  ::mallopt(M_ARENA_MAX, static_cast<int>(arenas));
  return static_cast<std::size_t>((arenas - 1) * arena_reservation);
#else
  return static_cast<std::size_t>(extra * arena_reservation);
#endif
}

// The threads asked for, for the note: the runtime's count, or where it
// overflowed an int the first number of OMP_NUM_THREADS as written.
unsigned long long asked_threads() {
  if (const int n = omp_get_max_threads(); n >= 1) return static_cast<unsigned long long>(n);
  if (const char* value = std::getenv("OMP_NUM_THREADS")) {
    const unsigned long long n = std::strtoull(value, nullptr, 10);
    if (n >= 1) return n;
  }
  return static_cast<unsigned long long>(std::numeric_limits<int>::max());
}

} // namespace

int wanted_threads() {
  long long wanted = omp_get_max_threads();
  // The GNU runtime keeps the count as an unsigned long and returns it cut to
  // an int: 2^31 comes back as -2^31.
  if (wanted < 1) wanted = std::numeric_limits<int>::max();
  wanted = std::min<long long>(wanted, omp_get_thread_limit());
  // More threads than processors only share them, and each brings its
  // stack and its workspace: 28 000 threads of korva-grn took 23 GB. A
  // runaway count is held at four per processor the process may run on.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const long processors =
      ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : ::sysconf(_SC_NPROCESSORS_ONLN);
  wanted = std::min<long long>(wanted, 4LL * std::max(1L, processors));
  return static_cast<int>(std::max(1LL, std::min(wanted, system_thread_ceiling())));
}

int creatable_threads(int wanted, unsigned long stack_size, std::size_t keep_free, int& errno_value) {
  errno_value = 0;
  if (wanted <= 1) return 1;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return 1;
  if (pthread_attr_setstacksize(&attr, stack_size) != 0) {
    // A size the system does not take: the runtime keeps its default too.
    pthread_attr_destroy(&attr);
    pthread_attr_init(&attr);
  }
  // The room to keep is held while the threads are created, then given back.
  void* kept = keep_free > 0 ? ::mmap(nullptr, keep_free, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                             : MAP_FAILED;
  gate g;
  std::vector<pthread_t> created;
  created.reserve(static_cast<std::size_t>(wanted));
  for (int k = 1; k < wanted; ++k) {
    pthread_t t;
    const int rc = pthread_create(&t, &attr, wait_at_gate, &g);
    if (rc != 0) {
      errno_value = rc;
      break;
    }
    created.push_back(t);
  }
  pthread_attr_destroy(&attr);
  {
    std::lock_guard hold(g.lock);
    g.open = true;
  }
  g.opened.notify_all();
  for (pthread_t t : created) pthread_join(t, nullptr);
  if (kept != MAP_FAILED) ::munmap(kept, keep_free);
  return static_cast<int>(created.size()) + 1;
}

team_cap cap_team() {
  team_cap c;
  const int wanted = wanted_threads();
  c.asked = asked_threads();
  // Half of the room left is the run's data, and the arenas' share is kept
  // free too while the threads are probed: the team takes the rest at most.
  std::size_t keep_free = 0;
  if (const auto left = address_space_left()) keep_free = static_cast<std::size_t>(*left / 2) + cap_heap_arenas(*left);
  c.possible = wanted > 1 ? creatable_threads(wanted, runtime_stack_size(), keep_free, c.error) : 1;
  // A limit on threads or processes (EAGAIN) is shared with every other
  // process of the user or the container, and the probe's threads are
  // released a moment after they are joined: a team of the probe's exact
  // count can fail to start a moment later, so an eighth is left over. (A
  // limit on the address space already leaves half of the room left.)
  if (c.error == EAGAIN) c.possible = std::max(1, c.possible - c.possible / 8);
  // The count is set even when nothing was capped: the runtime's own count
  // may be one it cannot start a team with (2^31 read as a negative int).
  omp_set_num_threads(c.possible);
  // The team now, while the room is there; the runtime keeps it.
#pragma omp parallel
  {}
  return c;
}

std::string team_note(const team_cap& c) {
  if (static_cast<unsigned long long>(c.possible) >= c.asked) return {};
  if (c.error == 0)
    return "computing on " + std::to_string(c.possible) + " threads, not " + std::to_string(c.asked) +
           ": at most four per processor (and within the system's limits on threads)";
  return "computing on " + std::to_string(c.possible) + " threads, not " + std::to_string(c.asked) +
         ": no more could be created (" + std::strerror(c.error) + ")";
}

void prepare_threads(const char* program) {
  const std::string note = team_note(cap_team());
  if (!note.empty()) {
    std::fprintf(stderr, "%s: note: %s\n", program, note.c_str());
    std::fflush(stderr);
  }
}

} // namespace korva
