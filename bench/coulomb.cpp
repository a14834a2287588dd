// Speed of the Coulomb-stress functions on a map-sized problem (10^6
// stations): one receiver orientation for all, one per station, and the
// optimal planes (an eigen-solution per station). The thread count is the
// benchmark's argument.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <random>
#include <vector>

#include "post/coulomb.hpp"

namespace {

constexpr std::size_t stations = 1000000;

// Built on the first call and shared by the three benchmarks, which fetch it before their timed
// loops, so its generation is not measured. The fixed seed gives the same six components per
// station in each run; 6,000,000 doubles take 48 MB.
const std::vector<double>& stress_field() {
  static const std::vector<double> field = [] {
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::vector<double> s(6 * stations);
    for (double& v : s) v = value(gen);
    return s;
  }();
  return field;
}

void BM_coulomb_one_orientation(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double>& stress = stress_field();
  const double strike = 30, dip = 60, rake = 90;
  std::vector<double> shear(stations), normal(stations), cfs(stations);
  for (auto _ : state) {
    // Each angle is passed as a pointer to a local with length one. The three output arrays are
    // allocated once, before the loop, so allocation stays out of the timing.
    korva::coulomb(stress, {{&strike, 1}, {&dip, 1}, {&rake, 1}}, 0.4, 0.5, {shear, normal, cfs});
    benchmark::DoNotOptimize(cfs.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stations));
}
// Wall time is used because the default, the CPU time of the main thread, would leave out the work
// of the other OpenMP threads.
BENCHMARK(BM_coulomb_one_orientation)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_coulomb_per_station(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double>& stress = stress_field();
  std::mt19937_64 gen(2);
  std::uniform_real_distribution<double> angle(0, 90);
  std::vector<double> strike(stations), dip(stations), rake(stations);
  // The comma operators fix the order of the three draws. Strike spans 0 to 360, dip 0 to 90 and
  // rake 0 to 180: a draw of 45 becomes 180, 45 or 90.
  for (std::size_t i = 0; i < stations; ++i) strike[i] = 4 * angle(gen), dip[i] = angle(gen), rake[i] = 2 * angle(gen);
  std::vector<double> shear(stations), normal(stations), cfs(stations);
  for (auto _ : state) {
    korva::coulomb(stress, {strike, dip, rake}, 0.4, 0.5, {shear, normal, cfs});
    benchmark::DoNotOptimize(cfs.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stations));
}
BENCHMARK(BM_coulomb_per_station)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_optimal_planes(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  const std::vector<double>& stress = stress_field();
  const korva::sym6 regional = {-2e7, -1e7, -1.5e7, 3e6, -1e6, 2e6};
  // Six outputs with two values per station, 2,000,000 each, while the item count below stays at
  // one per station.
  std::vector<std::vector<double>> out(6, std::vector<double>(2 * stations));
  for (auto _ : state) {
    korva::optimal_planes(stress, regional, 0.4, 0.5, {out[0], out[1], out[2], out[3], out[4], out[5]});
    benchmark::DoNotOptimize(out[5].data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stations));
}
BENCHMARK(BM_optimal_planes)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
