#include "app/threads.hpp"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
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

// Room the team must leave for the data of the run under a limit on the
// address space (ulimit -v): the threads' stacks are reserved whole, so
// without this a team could take all the room and leave the run none. The
// team may take half of what is left; without such a limit nothing is held
// back (limits on processes or memory in use do not count reserved stacks).
std::size_t room_for_the_run() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  unsigned long long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const unsigned long long used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
  const unsigned long long cap = limit.rlim_cur;
  return used < cap ? static_cast<std::size_t>((cap - used) / 2) : 0;
}

} // namespace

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

void prepare_threads(const char* program) {
  const int wanted = omp_get_max_threads();
  if (wanted <= 1) return;
  int error = 0;
  const int possible = creatable_threads(wanted, runtime_stack_size(), room_for_the_run(), error);
  if (possible < wanted) {
    omp_set_num_threads(possible);
    std::fprintf(stderr, "%s: note: computing on %d threads, not %d: no more could be created (%s)\n", program,
                 possible, wanted, std::strerror(error));
    std::fflush(stderr);
  }
  // The team now, while the room is there; the runtime keeps it.
#pragma omp parallel
  {}
}

} // namespace korva
