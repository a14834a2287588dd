#pragma once
// The team of threads of the OpenMP runtime, capped at what the process can
// create. When the runtime cannot create a thread it wants (a memory limit
// such as ulimit -v, whose room the threads' stacks exhaust; a limit on
// processes; a count beyond any machine, such as OMP_NUM_THREADS=2147483648,
// which the GNU runtime hands back as a negative int and then fails to
// allocate a team for), it ends the process itself with exit status 1, the
// status of a fatal input check, and a message of its own, or none.
//
// cap_team, called before anything runs in parallel on the calling thread,
// probes how many threads can exist at once with the stack the runtime gives
// them (under a limit on the address space, leaving half of the room that is
// left to the run's data and a share to the heap arenas, see below), lowers
// the team to that number, and has the runtime create its team at once,
// while the room the probe found is still free; the runtime keeps the team
// for every later region of that thread. Results do not depend on the number
// of threads.
//
// Heap arenas: glibc's malloc gives threads that allocate at the same time
// arenas of their own, each a reservation of 64 MiB of address space, up to
// eight per core. Under a limit on the address space those reservations,
// not the threads' stacks, would take the room: 48 threads reserve 3 GiB.
// A thread is worth more than an arena (the computations allocate per block
// of stations, not per value, so threads sharing an arena seldom wait for
// it), so under such a limit the arenas are capped (mallopt M_ARENA_MAX) to
// what an eighth of the room left holds, before the team starts; without a
// limit the reservations cost nothing and malloc keeps its own choice.

#include <cstddef>
#include <string>

namespace korva {

// What the team became: the threads asked for (the runtime's count, or
// OMP_NUM_THREADS's first number where the runtime's count overflowed an
// int) and those it now has; error is the error of the first creation that
// failed in the probe, or 0 when none did (four per processor, or the
// system's limit on threads, then capped the team).
struct team_cap {
  unsigned long long asked = 1;
  int possible = 1;
  int error = 0;
};

// The calling thread's team capped and started (above); the process's heap
// arenas capped under a limit on the address space.
team_cap cap_team();

// cap_team for a program: a capped team is told in one note on standard
// error, "PROGRAM: note: computing on N threads, not M: ...".
void prepare_threads(const char* program);

// The note of a capped team ("computing on N threads, not M: no more could
// be created (why)"), or an empty text when the team is what was asked.
std::string team_note(const team_cap& c);
// How many threads (the calling one included, at most wanted) can exist at
// once with stacks of stack_size bytes while keep_free bytes of address space
// stay unused; errno_value receives the error of the first creation that
// failed, or 0.
int creatable_threads(int wanted, unsigned long stack_size, std::size_t keep_free, int& errno_value);

// The threads the runtime would start a region with on the calling thread
// (omp_get_max_threads), read as a count: the largest int when the runtime's
// own count overflowed an int (it then hands back 0 or less), no more than
// four per processor the process may run on (more only share the processors
// and multiply the threads' memory), and no more than the system lets a
// process have (thread and process limits, memory maps: a thread needs two).
int wanted_threads();

} // namespace korva
