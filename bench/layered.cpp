// The layered route: reading the Green-function tables (MB of text per second
// on one core and on all), the superposition (pairs of observation point and point
// source per second, per core, on one core and on all), and the peak memory
// of a run with a small and with a maximal table set.
//
// Tables are written once per run by the homogeneous generator into a scratch
// directory: KORVA_BENCH_DIR when set, where they are kept for the next run,
// else one in the system's temporary directory, removed at the end (the
// maximal set is about 1.7 GB of text).
#include <benchmark/benchmark.h>

#include <omp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "generators/halfspace.hpp"
#include "generators/table_files.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "model/fields.hpp"
#include "tables/prepared_tables.hpp"

namespace fs = std::filesystem;
using namespace korva;

namespace {

struct table_set {
  green_header h;
  std::array<std::string, 3> path;
  double bytes = 0;
};

struct scratch {
  fs::path dir;
  bool keep = false;
  scratch() {
    const char* d = std::getenv("KORVA_BENCH_DIR");
    keep = d != nullptr;
    dir = keep ? fs::path(d) : fs::temp_directory_path() / ("korva_bench_layered_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  ~scratch() {
    std::error_code ec;
    if (!keep) fs::remove_all(dir, ec);
  }
};

fs::path bench_dir() {
  static scratch s;
  return s.dir;
}

// Tables of nr distances and nzs depths, written once per process.
const table_set& tables(int nr, int nzs) {
  static std::map<std::pair<int, int>, table_set> made;
  auto key = std::make_pair(nr, nzs);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  table_set t;
  t.h.nr = nr, t.h.rmin = 0, t.h.rmax = 100.0 * (nr - 1);
  t.h.nzs = nzs, t.h.zsmin = 0, t.h.zsmax = 250.0 * (nzs - 1);
  t.h.zrec0 = 0, t.h.lambda = 3.2e10, t.h.mu = 3.0e10;
  const fs::path dir = bench_dir() / ("grn_" + std::to_string(nr) + "x" + std::to_string(nzs));
  fs::create_directories(dir);
  t.path = {(dir / "ss.dat").string(), (dir / "ds.dat").string(), (dir / "cl.dat").string()};
  if (!fs::exists(dir / "complete")) {
    write_halfspace_tables(t.h, t.path);
    std::FILE* f = std::fopen((dir / "complete").c_str(), "w");
    if (f) std::fclose(f);
  }
  for (const auto& p : t.path) t.bytes += static_cast<double>(fs::file_size(p));
  return made.emplace(key, t).first->second;
}

// Silences the progress lines of the route while it is measured.
struct quiet {
  quiet() {
    std::fflush(stdout);
    saved = dup(1);
    FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    std::fclose(null);
  }
  ~quiet() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
  int saved;
};

// The three tables of nr distances and nzs depths read on `threads` threads
// (1: the serial reader, value after value), the files in the page cache.
void BM_read_tables(benchmark::State& state) {
  const table_set& t = tables(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  table_reading how;
  how.threads = static_cast<int>(state.range(2));
  for (auto _ : state) {
    quiet q;
    discard_sink sink;
    const prepared_tables g = read_green_tables(t.path, sink, how);
    benchmark::DoNotOptimize(g->value.data());
  }
  state.counters["MB_per_s"] =
      benchmark::Counter(t.bytes / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB_per_s_per_core"] = benchmark::Counter(
      t.bytes / 1e6 * static_cast<double>(state.iterations()) / how.threads, benchmark::Counter::kIsRate);
  state.counters["threads"] = how.threads;
  state.counters["MB_text"] = t.bytes / 1e6;
}
BENCHMARK(BM_read_tables)
    ->Args({2000, 100, 1})
    ->Args({2000, 100, omp_get_num_procs()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_read_tables)
    ->Args({10000, 401, 1})
    ->Args({10000, 401, 4})
    ->Args({10000, 401, omp_get_num_procs()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A realistic run: tables of 301 distances (100 m) and 41 depths (250 m), a
// dipping fault of 20 x 8 km cut into 100 m patches, observation points on a
// grid 30 km wide around it.
struct superposition_case {
  rectangle fault{1, -10000, -3000, 1000, 20000, 8000, 20, 50, 60};
  std::vector<double> x, y;
  result_columns res;
  explicit superposition_case(int nrec) : res(nrec) {
    const int side = static_cast<int>(std::sqrt(nrec));
    for (int p = 0; p < nrec; ++p) {
      x.push_back(-15000 + 30000.0 * (p % side) / side);
      y.push_back(-15000 + 30000.0 * (p / side) / side);
    }
  }
  stations points() const { return station_arrays(x.data(), y.data(), static_cast<std::int64_t>(x.size())); }
};

void BM_superpose(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const table_set& t = tables(301, 41);
  const int nrec = 2500;
  superposition_case c(nrec);
  discard_sink sink;
  const prepared_tables g = read_green_tables(t.path, sink);
  const point_sources ps = kordisc({&c.fault, 1}, g->grid.zsmin, g->grid.zsmax, g->dr, g->dzs, sink);
  const double nps = static_cast<double>(ps.size());
  omp_set_num_threads(threads);
  for (auto _ : state) superpose(g, ps, c.points(), 0, nrec, c.res.view(), sink);
  const double pairs = double(nrec) * nps * static_cast<double>(state.iterations());
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
  state.counters["pairs_per_s_per_core"] = benchmark::Counter(pairs / threads, benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
  state.counters["point_sources"] = nps;
}
BENCHMARK(BM_superpose)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_superpose)
    ->Arg(4)
    ->Arg(8)
    ->Arg(omp_get_num_procs())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// Peak resident memory of a run in a child process: tables read, the fault
// cut into point sources, a grid of 10000 points superposed (on one thread:
// the peak is that of the tables and records, not of the thread count).
void BM_peak_memory(benchmark::State& state) {
  const table_set& t = tables(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  double peak_mb = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The thread pool of the parent does not survive the fork: one thread.
      omp_set_num_threads(1);
      const int nrec = 10000;
      superposition_case c(nrec);
      c.fault.length = 2000, c.fault.width = 1000; // a few hundred sources
      discard_sink sink;
      const prepared_tables g = read_green_tables(t.path, sink);
      const point_sources ps = kordisc({&c.fault, 1}, g->grid.zsmin, g->grid.zsmax, g->dr, g->dzs, sink);
      superpose(g, ps, c.points(), 0, nrec, c.res.view(), sink);
      _exit(0);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    peak_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  }
  state.counters["peak_MB"] = peak_mb;
  state.counters["table_text_MB"] = t.bytes / 1e6;
  state.counters["table_memory_MB"] =
      double(state.range(0) + 2) * double(state.range(1) + 2) * place_size * sizeof(double) / 1e6;
}
BENCHMARK(BM_peak_memory)->Args({301, 41})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_peak_memory)->Args({10000, 401})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
