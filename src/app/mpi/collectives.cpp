/*
 * Exchanges bytes, numbers and failures between the ranks of a communicator. Byte strings travel
 * in two steps, lengths first and content second, so that receivers have room before MPI writes
 * into it. The barrier and the number broadcast are nonblocking calls finished by wait_idly; the
 * content goes by blocking calls. The exchanges are collective: the ranks of a communicator must
 * enter them in the same order.
 */
#include "app/mpi/collectives.hpp"

#include <chrono>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>

#include "base/bytes.hpp"

namespace korva::mpi {

int rank_of(MPI_Comm comm) {
  int r = 0;
  MPI_Comm_rank(comm, &r);
  return r;
}

int size_of(MPI_Comm comm) {
  int s = 0;
  MPI_Comm_size(comm, &s);
  return s;
}

int count_of(std::int64_t n) {
  if (n < 0 || n > std::numeric_limits<int>::max()) throw std::length_error("korva-mpi: a count beyond an int");
  return static_cast<int>(n);
}

void wait_idly(MPI_Request& request) {
  int done = 0;
  MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  }
}

void meet(MPI_Comm comm) {
  MPI_Request request;
  MPI_Ibarrier(comm, &request);
  wait_idly(request);
}

std::int64_t broadcast_number(MPI_Comm comm, std::int64_t n, int from) {
  MPI_Request request;
  // n is sent on rank from and overwritten on the others, so it must stay alive until the wait
  // ends.
  MPI_Ibcast(&n, 1, MPI_INT64_T, from, comm, &request);
  wait_idly(request);
  return n;
}

bool broadcast_bytes(MPI_Comm comm, std::string& bytes, int from, bool present) {
  // An empty string that is present sends 0 and still yields true; after a negative length no rank
  // enters MPI_Bcast.
  const std::int64_t n = broadcast_number(comm, present ? static_cast<std::int64_t>(bytes.size()) : -1, from);
  if (n < 0) return false;
  if (rank_of(comm) != from) bytes.assign(static_cast<std::size_t>(n), '\0');
  MPI_Bcast(bytes.data(), count_of(n), MPI_BYTE, from, comm);
  return true;
}

std::vector<std::string> gather_bytes(MPI_Comm comm, const std::string& mine, int to) {
  const int size = size_of(comm);
  const bool gathers = rank_of(comm) == to;
  int n = count_of(static_cast<std::int64_t>(mine.size()));
  std::vector<int> counts(gathers ? static_cast<std::size_t>(size) : 0), starts(counts.size());
  MPI_Gather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, to, comm);
  std::string all;
  if (gathers) {
    std::int64_t total = 0;
    // Each start is the total before its own length is added: lengths 3, 0, 5 give starts 0, 3, 3
    // and total 8.
    for (std::size_t r = 0; r < counts.size(); ++r) starts[r] = count_of(total), total += counts[r];
    all.assign(static_cast<std::size_t>(total), '\0');
  }
  MPI_Gatherv(mine.data(), n, MPI_BYTE, all.data(), counts.data(), starts.data(), MPI_BYTE, to, comm);
  std::vector<std::string> parts;
  for (std::size_t r = 0; r < counts.size(); ++r)
    parts.push_back(all.substr(static_cast<std::size_t>(starts[r]), static_cast<std::size_t>(counts[r])));
  return parts;
}

std::string failure_bytes(const failure& f) {
  byte_writer out;
  out.put(f.what);
  out.put_string(f.message);
  out.put_string(f.context);
  return out.take();
}

// Reads the fields in the order failure_bytes puts them, so the two must change together.
failure failure_from_bytes(const std::string& bytes) {
  byte_reader in(bytes);
  failure f;
  f.what = in.get<failure::kind>();
  f.message = in.get_string();
  f.context = in.get_string();
  return f;
}

failure caught() { return failure_of(std::current_exception()); }

} // namespace korva::mpi
