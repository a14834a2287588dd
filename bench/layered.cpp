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
#include "generators/memory_runs.hpp"
#include "generators/table_files.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "layered/unit_responses.hpp"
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

// The unit responses of an inversion in the layered model: 2500 stations and
// 10 rectangles of 2 km x 1 km (about 200 point sources each), both slips,
// and with opening the third column. Entries are station x rectangle x
// column. per_column: each column superposed on its own, as they were formed
// before the columns of a rectangle shared their table lookups.
template <bool per_column>
void BM_layered_unit_responses(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  const bool opening = state.range(1) != 0;
  // The tables of tables(301, 41), made in memory (with the explosion table
  // for the opening).
  green_header h;
  h.nr = 301, h.rmin = 0, h.rmax = 30000, h.nzs = 41, h.zsmin = 0, h.zsmax = 10000;
  h.zrec0 = 0, h.lambda = 3.2e10, h.mu = 3.0e10;
  const prepared_tables g = halfspace_tables(h, nullptr, opening);
  discard_sink sink;
  std::vector<rectangle> rects;
  for (int j = 0; j < 10; ++j)
    rects.push_back(
        {1, -9000 + 2000.0 * j, -4000 + 800.0 * j, 1000 + 300.0 * j, 2000, 1000, 17.0 * j, 30 + 5.0 * j, 90});
  superposition_case c(2500);
  const stations st = c.points();
  const int kinds = opening ? 3 : 2;
  const auto nrect = static_cast<std::int64_t>(rects.size());
  std::vector<double> u(static_cast<std::size_t>(st.count * nrect * 3 * 3));
  const unit_response_view out{u.data(), 3 * 3 * nrect, 3 * 3, 3, 1};
  std::vector<point_sources> columns;
  for (const rectangle& r : rects)
    for (int k = 0; k < kinds; ++k) {
      rectangle unit = k < 2 ? unit_slip(r, k) : r;
      unit.opening = k < 2 ? 0 : 1;
      if (k == 2) unit.slip = 0;
      columns.push_back(kordisc({&unit, 1}, g->grid.zsmin, g->grid.zsmax, g->dr, g->dzs, sink));
    }
  omp_set_num_threads(threads);
  for (auto _ : state) {
    if (per_column) {
      for (std::int64_t j = 0; j < nrect; ++j)
        for (int k = 0; k < kinds; ++k) {
          const results_view view{{&out(0, j, k, 0), out.point_stride, out.component_stride},
                                  field<6>::columns(c.res.strn.data(), st.count),
                                  field<2>::columns(c.res.tilt.data(), st.count)};
          superpose(g, columns[static_cast<std::size_t>(kinds * j + k)], st, 0, st.count, view, sink);
        }
    } else {
      layered_unit_responses(g, rects, st, 0, st.count, out, sink, nullptr, opening);
    }
    benchmark::DoNotOptimize(u.data());
  }
  const double entries = double(st.count) * double(nrect) * kinds * static_cast<double>(state.iterations());
  state.counters["entries_per_s"] = benchmark::Counter(entries, benchmark::Counter::kIsRate);
  state.counters["entries_per_s_per_core"] = benchmark::Counter(entries / threads, benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
  state.counters["opening"] = opening;
}
BENCHMARK(BM_layered_unit_responses<true>)
    ->Name("BM_layered_unit_responses_per_column")
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);
BENCHMARK(BM_layered_unit_responses<false>)
    ->Name("BM_layered_unit_responses")
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);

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
