#pragma once
// The team of threads of each Python thread that computes. The OpenMP runtime
// ends the process (exit status 1) when it cannot create a thread of a team,
// which in an interpreter is a Jupyter kernel dying, or a hang at exit with
// numpy's threads alive. Every function of the module therefore first caps
// the calling thread's team at what can be created (app/threads.hpp: the
// probe under OMP_NUM_THREADS=10000, OMP_STACKSIZE=100G, ulimit -v...), once
// per Python thread (each one that computes has a team of its own), with a
// RuntimeWarning when the team is smaller than asked; the runtime keeps the
// team.
//
// fork: the threads of a team do not survive a fork, and the runtime of the
// child would wait for them for ever in its next parallel region. The child
// of a process that has computed therefore computes on one thread (a handler
// of pthread_atfork sets the forking thread's team to one thread; the
// runtime then starts no team), with the same results: multiprocessing's
// fork start method works, serially in each child.

#include <pybind11/pybind11.h>

namespace korva::python {

// Every function of module m made to prepare the calling thread's team
// before it runs, and the fork handler installed; called once, when the
// module is made, after its functions are bound.
void prepare_teams_first(pybind11::module_& m);

} // namespace korva::python
