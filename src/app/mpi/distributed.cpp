#include "app/mpi/distributed.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/failure.hpp"
#include "app/kormain.hpp"
#include "app/mpi/collectives.hpp"
#include "app/mpi/node_tables.hpp"
#include "app/mpi/teardown.hpp"
#include "app/progress.hpp"
#include "base/diagnostic_bytes.hpp"
#include "base/errors.hpp"
#include "input/problem_bytes.hpp"
#include "sequence/earth.hpp"
#include "sequence/route.hpp"
#include "sequence/sequence.hpp"
#include "tables/prepared_tables.hpp"

namespace korva::mpi {

namespace {

constexpr int root = 0;

// Every rank's outcome so far: all go on when none failed; otherwise all
// stop, and the root learns the first failure in rank order.
struct verdict {
  bool go = true;
  failure first; // the root's account
};

verdict check(MPI_Comm comm, const failure& mine) {
  meet(comm);
  verdict v;
  for (const std::string& b : gather_bytes(comm, failure_bytes(mine), root)) {
    const failure f = failure_from_bytes(b);
    if (f.what != failure::kind::none && v.first.what == failure::kind::none) v.first = f;
  }
  int go = v.first.what == failure::kind::none;
  MPI_Bcast(&go, 1, MPI_INT, root, comm);
  v.go = go != 0;
  return v;
}

// The points of the blocks, from the root's whole list to each rank.
std::vector<int> block_counts(std::int64_t n, int size) {
  std::vector<int> c;
  for (int r = 0; r < size; ++r) c.push_back(count_of(block_start(n, r + 1, size) - block_start(n, r, size)));
  return c;
}

std::vector<int> block_starts(std::int64_t n, int size) {
  std::vector<int> s;
  for (int r = 0; r < size; ++r) s.push_back(count_of(block_start(n, r, size)));
  return s;
}

void scatter_points(MPI_Comm comm, std::int64_t n, const double* x, const double* y, double* bx, double* by) {
  const int size = size_of(comm), rank = rank_of(comm);
  const std::vector<int> counts = block_counts(n, size), starts = block_starts(n, size);
  const int mine = counts[static_cast<std::size_t>(rank)];
  MPI_Scatterv(x, counts.data(), starts.data(), MPI_DOUBLE, rank == root ? MPI_IN_PLACE : bx, mine, MPI_DOUBLE, root,
               comm);
  MPI_Scatterv(y, counts.data(), starts.data(), MPI_DOUBLE, rank == root ? MPI_IN_PLACE : by, mine, MPI_DOUBLE, root,
               comm);
}

// The eleven components of the results, one after the other.
constexpr int components = 11;

double& component(const results_view& out, std::int64_t i, int k) {
  if (k < 3) return out.disp(i, k);
  if (k < 9) return out.strn(i, k - 3);
  return out.tilt(i, k - 9);
}

// The blocks of the other ranks into rows of out beyond the root's own block,
// component by component through one column of room (allocated by the
// caller before the last check, so that nothing here can fail halfway).
void gather_results(MPI_Comm comm, std::int64_t n, const results_view& out, std::vector<double>& room) {
  const int size = size_of(comm);
  std::vector<int> counts = block_counts(n, size), starts = block_starts(n, size);
  const std::int64_t own = counts[0];
  // The root's own rows stay where they are: it receives nothing of its own.
  counts[0] = 0;
  starts[0] = 0;
  for (std::size_t r = 1; r < starts.size(); ++r) starts[r] = count_of(starts[r] - own);
  for (int k = 0; k < components; ++k) {
    MPI_Gatherv(nullptr, 0, MPI_DOUBLE, room.data(), counts.data(), starts.data(), MPI_DOUBLE, root, comm);
    for (std::int64_t i = own; i < n; ++i) component(out, i, k) = room[static_cast<std::size_t>(i - own)];
  }
}

void send_results(MPI_Comm comm, uncleared_result_columns& mine) {
  const int count = count_of(mine.count);
  for (int k = 0; k < components; ++k) {
    double* column = k < 3   ? mine.disp.data() + k * mine.count
                     : k < 9 ? mine.strn.data() + (k - 3) * mine.count
                             : mine.tilt.data() + (k - 9) * mine.count;
    MPI_Gatherv(column, count, MPI_DOUBLE, nullptr, nullptr, nullptr, MPI_DOUBLE, root, comm);
  }
}

// A rank's own copy of the tables, read at the input file's paths.
prepared_tables own_copy(const std::array<std::string, 3>& path, diagnostics_sink& lines) {
  return read_green_tables(path, lines);
}

// The root's routes: its own block computed here, the others' brought in.
class leader final : public station_routes {
public:
  leader(MPI_Comm comm, tables_kept keep, bool quiet) : comm_(comm), keep_(keep), quiet_(quiet), shared_(comm) {}

  void start(const problem& p) override {
    std::string bytes = problem_bytes(p, with_points::no);
    broadcast_bytes(comm_, bytes, root);
    layered_ = p.iearth == 1;
    points_ = p.nrec;
    if (points_ > 0) scatter_points(comm_, points_, p.x.data(), p.y.data(), nullptr, nullptr);
    stage_ = layered_ ? stage::tables : stage::block;
  }

  prepared_tables read(const std::array<std::string, 3>& path, diagnostics_sink& lines) override {
    prepared_tables g;
    failure mine;
    try {
      g = keep_ == tables_kept::per_machine ? shared_.read(path, lines) : own_copy(path, lines);
    } catch (...) {
      mine = caught();
    }
    pass_or_throw(stage::tables, mine);
    return g;
  }

  void compute(const earth& e, const stations& st, std::int64_t n, const results_view& out,
               diagnostics_sink& sink) override {
    const int size = size_of(comm_);
    const std::int64_t own = block_start(n, 1, size);
    failure mine;
    std::vector<double> room;
    try {
      room.resize(static_cast<std::size_t>(n - own));
      progress bar(own);
      korva::compute(e, st, 0, own, out, sink, quiet_ ? nullptr : &bar);
    } catch (...) {
      mine = caught();
    }
    pass_or_throw(stage::block, mine);
    // The diagnostics of the other blocks, in the order of the blocks, after
    // those of the root's own, which went to the sink as they arose.
    const std::vector<std::string> logs = gather_bytes(comm_, {}, root);
    for (std::size_t r = 1; r < logs.size(); ++r) replay_bytes(logs[r], sink);
    gather_results(comm_, n, out, room);
  }

  // The ranks taken through the checks they still wait for, with the outcome
  // of the driver; the failure to report.
  failure finish(const failure& f) {
    if (stage_ == stage::problem) {
      std::string none;
      broadcast_bytes(comm_, none, root, false);
      return f;
    }
    if (stage_ == stage::tables) {
      if (f.what == failure::kind::none) throw std::logic_error("korva-mpi: the tables were not read");
      // The other ranks of this machine wait for the tables it was to read.
      if (keep_ == tables_kept::per_machine) shared_.decline(f);
      return pass(stage::tables, f);
    }
    if (stage_ == stage::block && points_ > 0) {
      if (f.what == failure::kind::none) throw std::logic_error("korva-mpi: the stations were not computed");
      return pass(stage::block, f);
    }
    return f;
  }

private:
  // Where the other ranks wait: for the problem, at the check after the
  // tables, at the check after their blocks, or nowhere.
  enum class stage { problem, tables, block, done };

  // The check at stage s with the root's outcome: the first failure of all
  // ranks (none when all go on).
  failure pass(stage s, const failure& mine) {
    const verdict v = check(comm_, mine);
    stage_ = v.go && s == stage::tables ? stage::block : stage::done;
    return v.go ? failure{} : v.first;
  }
  void pass_or_throw(stage s, const failure& mine) {
    const failure first = pass(s, mine);
    if (first.what != failure::kind::none) rethrow(first);
  }

  MPI_Comm comm_;
  tables_kept keep_;
  bool quiet_;
  node_tables shared_;
  stage stage_ = stage::problem;
  bool layered_ = false;
  std::int64_t points_ = 0;
};

// Tables read before the earth model is prepared from them.
class already_read final : public table_source {
public:
  explicit already_read(prepared_tables& g) : g_(g) {}
  prepared_tables read(const std::array<std::string, 3>&, diagnostics_sink&) override { return std::move(g_); }

private:
  prepared_tables& g_;
};

// A layered run's tables on a rank other than the first: this machine's
// copy, which its first rank reads, or the rank's own. Every rank of a
// machine takes part in reading the machine's copy, whatever happened to it
// before (a rank whose table paths were refused declines its part).
prepared_tables worker_tables(const problem& p, node_tables& shared, tables_kept keep, failure& mine) {
  discard_sink discard;
  prepared_tables g;
  std::optional<std::array<std::string, 3>> path;
  try {
    path = green_table_paths(p);
  } catch (...) {
    if (mine.what == failure::kind::none) mine = caught();
  }
  try {
    if (keep == tables_kept::per_machine) {
      if (path)
        g = shared.read(*path, discard);
      else
        shared.decline(mine);
    } else if (mine.what == failure::kind::none) {
      g = own_copy(*path, discard);
    }
  } catch (...) {
    if (mine.what == failure::kind::none) mine = caught();
  }
  return g;
}

} // namespace

std::int64_t block_start(std::int64_t n, int r, int size) {
  if (n <= 0) return 0;
  return n * r / size;
}

int lead(MPI_Comm comm, const std::optional<std::string>& file, tables_kept keep, bool quiet) {
  leader routes(comm, keep, quiet);
  failure f;
  try {
    kormain(file, routes, quiet);
  } catch (...) {
    f = caught();
  }
  const int status = report(routes.finish(f));
  // Before routes, whose window of tables the other ranks free with this one.
  outcome_decided();
  return status;
}

void work(MPI_Comm comm, tables_kept keep) {
  // Made at the same point as the first rank's, and kept to the end of the
  // run: the other ranks of this machine may compute from its tables.
  node_tables shared(comm);
  // Every return below ends this rank's part; the window is freed after it.
  const decided_at_end decided;
  std::string bytes;
  if (!broadcast_bytes(comm, bytes, root)) return;
  const problem p = problem_from_bytes(bytes);
  const int rank = rank_of(comm), size = size_of(comm);
  const std::int64_t n = std::max(p.nrec, 0);
  const std::int64_t first = block_start(n, rank, size), count = block_start(n, rank + 1, size) - first;
  // The points must have room before they can be received; a rank that has
  // none for them cannot take part and ends the run, with the message one
  // process gives.
  std::vector<double> x, y;
  try {
    x.resize(static_cast<std::size_t>(count));
    y.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    report(failure{failure::kind::memory, "out of memory"});
    MPI_Abort(comm, exit_io);
  }
  if (n > 0) scatter_points(comm, n, nullptr, nullptr, x.data(), y.data());
  failure mine;
  uncleared_result_columns results;
  try {
    results = uncleared_result_columns(count);
  } catch (...) {
    mine = caught();
  }
  const stations st = station_arrays(x.data(), y.data(), count);
  capped_log log;
  discard_sink quiet;

  // The same earth model as the first rank's, whose lines it prints, after
  // the check that follows the tables, as the first rank cuts its
  // rectangles after it.
  prepared_tables g;
  if (p.iearth == 1) {
    g = worker_tables(p, shared, keep, mine);
    if (!check(comm, mine).go) return;
  }
  earth e;
  if (mine.what == failure::kind::none) {
    try {
      already_read tables(g);
      e = prepare_earth(p, tables, quiet);
    } catch (...) {
      mine = caught();
    }
  }
  if (n < 1) return;
  if (mine.what == failure::kind::none) {
    try {
      compute(e, st, 0, count, results.view(), log);
    } catch (...) {
      mine = caught();
    }
  }
  if (!check(comm, mine).go) return;
  byte_sink sent;
  log.replay(sent);
  gather_bytes(comm, sent.bytes(), root);
  send_results(comm, results);
}

} // namespace korva::mpi
