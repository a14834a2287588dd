#pragma once
// The end of a rank's part. Once the first rank has written the tables or
// reported the failure, or another rank has handed over its block, the run's
// outcome is decided, and all that is left is MPI's teardown: freeing the
// machine's shared window of tables and MPI_Finalize, in which every rank
// waits for the slowest, the first rank writing the tables. A terminating
// signal there (a job's time limit, a kill of one rank) would end the rank by
// the signal, and the launcher would report a failed job for a set of tables
// that was written whole. From here on the signals that end a process are
// ignored, so that the status is the outcome; a launcher that ends the job
// still ends it (it follows its SIGTERM with SIGKILL), and a signal to the
// launcher itself is its own to report.

namespace korva::mpi {

void outcome_decided();

// outcome_decided when it goes out of scope: declared after what the
// teardown frees, so that it is the first thing undone.
struct decided_at_end {
  decided_at_end() = default;
  decided_at_end(const decided_at_end&) = delete;
  decided_at_end& operator=(const decided_at_end&) = delete;
  ~decided_at_end() { outcome_decided(); }
};

} // namespace korva::mpi
