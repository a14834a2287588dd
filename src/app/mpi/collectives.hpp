#pragma once
// The few exchanges the ranks of a distributed run make, over any
// communicator (all ranks, or those of one machine): waits that leave the
// cores to the ranks still computing, bytes from one rank to all, and a
// run's failure as bytes.

#include <mpi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/failure.hpp"

namespace korva::mpi {

int rank_of(MPI_Comm comm);
int size_of(MPI_Comm comm);

// MPI counts are ints; the capacities keep every count here below 2^31, and
// a count that is not is a fault of the program, not of the run.
int count_of(std::int64_t n);

// Waits for a request without spinning: a rank that is done waits for the
// others with a millisecond's sleep between looks, and leaves its cores to
// the ranks still computing on the same machine (MPI's own waits poll at full
// speed, which on a machine shared by several ranks slows those that work).
void wait_idly(MPI_Request& request);

// Every rank of comm has reached this point.
void meet(MPI_Comm comm);

// A number from rank from to every rank of comm.
std::int64_t broadcast_number(MPI_Comm comm, std::int64_t n, int from);

// Bytes from rank from to every rank of comm (from's bytes are sent, the
// others' replaced). A length of -1 travels as "nothing": false everywhere.
bool broadcast_bytes(MPI_Comm comm, std::string& bytes, int from, bool present = true);

// Each rank's bytes to rank to, in rank order (an empty list elsewhere).
std::vector<std::string> gather_bytes(MPI_Comm comm, const std::string& mine, int to);

std::string failure_bytes(const failure& f);
failure failure_from_bytes(const std::string& bytes);

// What the exception being handled stands for (failure_of).
failure caught();

} // namespace korva::mpi
