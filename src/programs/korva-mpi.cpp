// korva-mpi: korva's runs shared out over the ranks of an MPI job.
#include <mpi.h>

#include "app/command_line.hpp"
#include "app/mpi/distributed.hpp"
#include "app/threads.hpp"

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
  if (c.what != korva::command_line::action::run) {
    if (rank == 0) status = korva::answer(c, "korva-mpi", KORVA_VERSION);
  } else {
    // Each rank caps its own team at what it can create (a note on standard
    // error if it must).
    korva::prepare_threads("korva-mpi");
    const auto keep = c.tables_per_rank ? korva::mpi::tables_kept::per_rank : korva::mpi::tables_kept::per_machine;
    if (rank == 0)
      status = korva::mpi::lead(comm, c.file, keep);
    else
      korva::mpi::work(comm, keep);
  }
  MPI_Comm_free(&comm);
  MPI_Finalize();
  return status;
}
