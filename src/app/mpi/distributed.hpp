#pragma once
// A run of korva over the ranks of an MPI communicator. The first rank runs
// the driver (kormain) as one process does, with routes that share the
// observation points out: it reads the input, hands the problem to the other
// ranks, computes the first block of points, and brings the others' results
// and diagnostics together in the order of the points, so that it prints and
// writes exactly what one process prints and writes. The other ranks print
// nothing: they compute their blocks and hand them over.
//
// The ranks meet at fixed points, which every rank reaches whatever happens
// to it: the problem (or word that there is none), in the layered model a
// check after each rank has read its tables, and a check after each rank has
// computed its block. At each check every rank gives its outcome, and if any
// failed, all stop there and the first rank reports the first failure in
// rank order, with the message and status one process would give.

#include <mpi.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korva::mpi {

// Where the ranks' Green-function tables come from: one copy per machine,
// read by the machine's first rank into memory all its ranks share (the
// default), or a copy of each rank's own, read at the paths of the input
// file relative to its working directory (for machines whose memory is far
// from some of their cores, where each rank's tables are then near it).
enum class tables_kept { per_machine, per_rank };

// The first point of the block of rank r of size ranks, for n points: blocks
// of n / size points, the larger ones last.
std::int64_t block_start(std::int64_t n, int r, int size);

// The first rank's part: the whole run, with its exit status (0, or that of
// the failure reported on standard error). quiet: the lines of korva --quiet
// (app/kormain.hpp), and no progress line.
int lead(MPI_Comm comm, const std::optional<std::string>& file, tables_kept keep, bool quiet = false);

// Every other rank's part.
void work(MPI_Comm comm, tables_kept keep);

} // namespace korva::mpi
