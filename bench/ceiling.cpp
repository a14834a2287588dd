// The practical ceiling of this machine's parallel speed-up: a loop of
// independent scalar atan and log calls (the elementary functions the
// kernels spend their time in, no memory traffic, no shared data) on one
// thread and on all of them. What the all-thread rate falls short of the
// thread count is the machine's own: frequency drops when every core is
// busy, hyper-threads and the share of a virtual machine's host that other
// guests take. bench/run sets every speed-up beside this one, measured in the
// same run, so that the fraction holds however loaded the machine is.
//
// The calls go out in chunks taken as threads come free (the routes share
// out their blocks the same way), so a thread that the host slows down takes
// fewer chunks rather than holding the others back.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>

namespace {

// 2^24 calls of each function per thread: about a third of a second whatever
// the thread count.
constexpr std::int64_t calls_per_thread = std::int64_t{1} << 24;
constexpr std::int64_t chunk = 4096;

// Eight independent running sums, so that the calls overlap as a route's do
// rather than waiting on each other.
double chunk_sum(std::int64_t begin) {
  double s[8] = {};
  for (std::int64_t i = begin; i < begin + chunk; i += 8)
    for (int l = 0; l < 8; ++l) {
      const double x = 1e-3 * static_cast<double>(i + l) + 0.25;
      s[l] += std::atan(x) + std::log(x);
    }
  return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// Arg 0: all the processors this process may run on (taskset narrows them).
void BM_ceiling(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  const std::int64_t calls = calls_per_thread * threads;
  double done = 0;
  for (auto _ : state) {
    double total = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : total)
    for (std::int64_t c = 0; c < calls / chunk; ++c) total += chunk_sum(c * chunk);
    benchmark::DoNotOptimize(total);
    done += 2.0 * static_cast<double>(calls);
  }
  state.counters["threads"] = threads;
  state.counters["calls_per_s"] = benchmark::Counter(done, benchmark::Counter::kIsRate);
  state.counters["calls_per_s_per_core"] = benchmark::Counter(done / threads, benchmark::Counter::kIsRate);
}
// One thread and all, three times each, the median taken: about six seconds.
BENCHMARK(BM_ceiling)->Arg(1)->Arg(0)->Iterations(1)->Repetitions(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
