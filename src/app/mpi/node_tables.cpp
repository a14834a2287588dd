#include "app/mpi/node_tables.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "app/mpi/collectives.hpp"
#include "base/bytes.hpp"
#include "base/errors.hpp"

namespace korva::mpi {

namespace {

// The rank of a machine that reads the tables: the first of it in the run's
// order, which on the machine of the run's first rank is that rank, the one
// that prints.
constexpr int reader = 0;

// Whether this process has room in its address space for n doubles more,
// asked before MPI maps them, so that a rank under an address-space limit
// ends the run as one process that runs out of memory does rather than inside
// MPI's call. Reserving addresses without access costs no memory.
bool has_room(std::size_t n) {
  if (n == 0) return true;
  if (n > static_cast<std::size_t>(-1) / sizeof(double)) return false;
  void* p = ::mmap(nullptr, n * sizeof(double), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, n * sizeof(double));
  return true;
}

// Shared memory comes from the system as zeros in practice, but MPI does not
// promise it; the places the bodies do not fill must read as zero. Cleared on
// all threads, each its own stretch.
void clear(double* v, std::size_t n) {
  const auto count = static_cast<std::int64_t>(n);
  constexpr std::int64_t stretch = std::int64_t(1) << 17;
#pragma omp parallel for schedule(static)
  for (std::int64_t i = 0; i < count; i += stretch)
    std::memset(v + i, 0, static_cast<std::size_t>(std::min(stretch, count - i)) * sizeof(double));
}

// What the reader hands on once it has read: its failure, or the grid and
// its shape (the values are in the shared memory).
std::string outcome_bytes(const failure& f, const table_shape& g) {
  byte_writer out;
  out.put_string(failure_bytes(f));
  if (f.what == failure::kind::none) {
    out.put(g.grid);
    out.put(g.dr);
    out.put(g.dzs);
    out.put(g.nrp);
    out.put(g.nzp);
  }
  return out.take();
}

} // namespace

node_tables::node_tables(MPI_Comm comm) {
  MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, rank_of(comm), MPI_INFO_NULL, &node_);
  // A window MPI cannot make is answered here, not by MPI ending the job.
  MPI_Comm_set_errhandler(node_, MPI_ERRORS_RETURN);
}

node_tables::~node_tables() {
  if (window_ != MPI_WIN_NULL) {
    // The other ranks may still be computing from the tables; waiting for them
    // idly leaves them the cores, where MPI's freeing would poll.
    meet(node_);
    MPI_Win_unlock_all(window_);
    MPI_Win_free(&window_);
  }
  MPI_Comm_free(&node_);
}

zeroed_doubles node_tables::share(std::size_t n) {
  // Every rank must be able to map the memory, or none makes the window.
  int room = has_room(n), all = 0;
  MPI_Allreduce(&room, &all, 1, MPI_INT, MPI_LAND, node_);
  if (!all) throw std::bad_alloc();
  const bool reads = rank_of(node_) == reader;
  double* base = nullptr;
  const MPI_Aint bytes = reads ? static_cast<MPI_Aint>(n * sizeof(double)) : 0;
  if (MPI_Win_allocate_shared(bytes, sizeof(double), MPI_INFO_NULL, node_, &base, &window_) != MPI_SUCCESS) {
    // Not every rank may know of the failure, so none can be waited for. (Open
    // MPI refuses a window larger than the room left where it keeps them,
    // /dev/shm, before writing any of it.)
    report(failure{failure::kind::memory, "out of memory: no room in shared memory for the Green-function tables "
                                          "(--tables-per-rank keeps a copy in each rank instead)"});
    MPI_Abort(MPI_COMM_WORLD, exit_io);
  }
  // One passive epoch for the whole run: the reader writes, then every rank
  // synchronises its view once (MPI_Win_sync) before computing from it.
  MPI_Win_lock_all(MPI_MODE_NOCHECK, window_);
  if (reads) {
    clear(base, n);
  } else {
    MPI_Aint size = 0;
    int unit = 0;
    MPI_Win_shared_query(window_, reader, &size, &unit, &base);
  }
  return zeroed_doubles::borrowed(base, n);
}

prepared_tables node_tables::read(const std::array<std::string, 3>& path, diagnostics_sink& lines) {
  prepared_tables g;
  if (rank_of(node_) == reader) {
    failure f;
    bool announced = false;
    try {
      table_reading how;
      how.storage = [&](std::size_t n) {
        announced = true;
        broadcast_number(node_, static_cast<std::int64_t>(n), reader);
        return share(n);
      };
      g = read_green_tables(path, lines, how);
    } catch (...) {
      f = caught();
      if (!announced) broadcast_number(node_, -1, reader);
    }
    if (window_ != MPI_WIN_NULL) MPI_Win_sync(window_);
    std::string bytes = outcome_bytes(f, g.shape());
    broadcast_bytes(node_, bytes, reader);
    if (f.what != failure::kind::none) rethrow(f);
    return g;
  }

  const failure f = receive(g);
  if (f.what != failure::kind::none) rethrow(f);
  return g;
}

failure node_tables::receive(prepared_tables& g) {
  const std::int64_t n = broadcast_number(node_, 0, reader);
  failure own;
  zeroed_doubles values;
  if (n >= 0) {
    try {
      values = share(static_cast<std::size_t>(n));
    } catch (...) {
      own = caught();
    }
  }
  std::string bytes;
  broadcast_bytes(node_, bytes, reader);
  byte_reader in(bytes);
  // The reader fails whenever this rank does (a rank without room fails all
  // of them), and its failure is the one to report.
  const failure f = failure_from_bytes(in.get_string());
  if (f.what != failure::kind::none) return f;
  if (own.what != failure::kind::none) return own;
  MPI_Win_sync(window_);
  table_shape shape;
  shape.grid = in.get<green_header>();
  shape.dr = in.get<double>();
  shape.dzs = in.get<double>();
  shape.nrp = in.get<int>();
  shape.nzp = in.get<int>();
  // The reader prepared the values before it handed them out.
  g = prepared_tables::shared(shape, std::move(values));
  return {};
}

void node_tables::decline(const failure& f) {
  if (rank_of(node_) != reader) {
    prepared_tables unused;
    receive(unused);
    return;
  }
  broadcast_number(node_, -1, reader);
  std::string bytes = outcome_bytes(f, table_shape{});
  broadcast_bytes(node_, bytes, reader);
}

} // namespace korva::mpi
