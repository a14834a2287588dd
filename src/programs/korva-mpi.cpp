// korva-mpi: korva's runs shared out over the ranks of an MPI job.
#include <mpi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/mpi/collectives.hpp"
#include "app/mpi/distributed.hpp"
#include "app/mpi/teardown.hpp"
#include "app/threads.hpp"
#include "base/errors.hpp"

namespace {

// The first meeting of the ranks: every rank's command line to the first,
// which compares them. Ranks given different options (--tables-per-rank on
// some only, under a launcher's MPMD form or a wrapper script) would walk
// different paths and wait for each other for ever; instead the run stops
// here with one message, status 2 on every rank. False when they disagree.
bool ranks_agree(MPI_Comm comm, const korva::command_line& c) {
  const std::string mine = korva::canonical(c);
  const std::vector<std::string> all = korva::mpi::gather_bytes(comm, mine, 0);
  std::int64_t first_other = 0;
  for (std::size_t r = 1; r < all.size() && first_other == 0; ++r)
    if (all[r] != all[0]) first_other = static_cast<std::int64_t>(r);
  if (first_other > 0)
    std::fprintf(stderr,
                 "korva-mpi: the ranks were started with different command lines: rank 0 with %s, rank %lld with "
                 "%s; every rank needs the same\n",
                 all[0].c_str(), static_cast<long long>(first_other),
                 all[static_cast<std::size_t>(first_other)].c_str());
  return korva::mpi::broadcast_number(comm, first_other, 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
  // Only the main thread of each rank calls MPI; OpenMP threads compute.
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  MPI_Comm comm;
  MPI_Comm_dup(MPI_COMM_WORLD, &comm);
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  const korva::command_line c = korva::parse_command_line(argc, argv, "korva-mpi");
  int status = 0;
  if (!ranks_agree(comm, c)) {
    status = korva::exit_io;
  } else if (c.what != korva::command_line::action::run) {
    if (rank == 0) status = korva::answer(c, "korva-mpi", KORVA_VERSION);
  } else {
    // Each rank caps its own team at what it can create (a note on standard
    // error if it must).
    korva::prepare_threads("korva-mpi");
    const auto keep = c.tables_per_rank ? korva::mpi::tables_kept::per_rank : korva::mpi::tables_kept::per_machine;
    if (rank == 0)
      status = korva::mpi::lead(comm, c.file, keep, c.quiet);
    else
      korva::mpi::work(comm, keep);
  }
  // The ranks of a run end their parts in lead and work (app/mpi/teardown.hpp).
  korva::mpi::outcome_decided();
  MPI_Comm_free(&comm);
  MPI_Finalize();
  return status;
}
