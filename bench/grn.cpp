// korva-grn's generator: Green-function places (distance x source depth) per
// second, per core, for the example crust (examples/crust.mod) observed at the
// surface, on one core and on all. Table sets of 401 x 101 places (0 to 40 km
// every 100 m, sources 0 to 10 km every 100 m) and 1201 x 326 places (0 to
// 120 km, sources 0 to 32.5 km). The rows are computed and dropped: writing
// the text is measured by the whole run of bench/run.
#include <benchmark/benchmark.h>

#include <omp.h>

#include "generators/earth_model.hpp"
#include "generators/stack_grn.hpp"

using namespace korva;

namespace {

struct drop_rows final : green_row_sink {
  void rows(int, int, const green_record* r, const explosion_record*) override { benchmark::DoNotOptimize(r); }
};

void BM_layered_tables(benchmark::State& state) {
  const int nr = static_cast<int>(state.range(0)), nzs = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const earth_model model = read_earth_model(KORVA_SOURCE_DIR "/examples/crust.mod");
  green_header grid;
  grid.nr = nr, grid.rmin = 0, grid.rmax = 100.0 * (nr - 1);
  grid.nzs = nzs, grid.zsmin = 0, grid.zsmax = 100.0 * (nzs - 1);
  grid.zrec0 = 0;
  const green_header h = stack_header(model, grid);
  omp_set_num_threads(threads);
  for (auto _ : state) {
    drop_rows out;
    stack_rows(model, h, {}, out);
  }
  const double places = static_cast<double>(nr) * nzs * static_cast<double>(state.iterations());
  state.counters["places_per_s"] = benchmark::Counter(places, benchmark::Counter::kIsRate);
  state.counters["places_per_s_per_core"] = benchmark::Counter(places / threads, benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
}
BENCHMARK(BM_layered_tables)
    ->Args({401, 101, 1})
    ->Args({1201, 326, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_layered_tables)
    ->Args({401, 101, omp_get_num_procs()})
    ->Args({1201, 326, omp_get_num_procs()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
