#pragma once
// The team of threads of the OpenMP runtime, capped at what the process can
// create. When the runtime cannot create a thread it wants (a memory limit
// such as ulimit -v, whose room the threads' stacks exhaust; a limit on
// processes), it ends the process itself with exit status 1, the status of a
// fatal input check, and a message of its own. prepare_threads, called before
// anything runs in parallel, probes how many threads can exist at once with
// the stack the runtime gives them (under a limit on the address space,
// leaving half of the room that is left to the run's data), lowers the team
// to that number with one note on standard error, and has the runtime create
// its team at once, while the room the probe found is still free; the
// runtime keeps the team for every later region. Results do not depend on the
// number of threads.

#include <cstddef>

namespace korva {

// program names the note: "PROGRAM: note: ...".
void prepare_threads(const char* program);

// How many threads (the calling one included, at most wanted) can exist at
// once with stacks of stack_size bytes while keep_free bytes of address space
// stay unused; errno_value receives the error of the first creation that
// failed, or 0.
int creatable_threads(int wanted, unsigned long stack_size, std::size_t keep_free, int& errno_value);

} // namespace korva
