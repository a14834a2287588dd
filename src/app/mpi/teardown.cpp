/*
 * Sets each listed signal to be ignored by the whole process; nothing here restores the earlier
 * handling.
 */
#include "app/mpi/teardown.hpp"

#include <csignal>
#include <initializer_list>

namespace korva::mpi {

void outcome_decided() {
  for (const int s :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE})
    std::signal(s, SIG_IGN);
}

} // namespace korva::mpi
