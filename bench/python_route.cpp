// The homogeneous route on the problem of bench/python.py, which times
// korva.okada through Python on it: 10^4 stations (a 100 x 100 grid, 600 m
// apart) and 100 rectangles (a 40 km x 20 km fault cut into 10 x 10 patches),
// 10^6 pairs, into row-major (n, 3), (n, 6), (n, 2) arrays as the module
// gives them to the route. The stations and patches are formed by the same
// formulas as there.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "base/diagnostics.hpp"
#include "okada/route.hpp"

namespace {

struct python_problem {
  std::vector<double> x, y;
  std::vector<korva::rectangle> rects;
  std::vector<double> disp, strn, tilt;
  python_problem() {
    for (int i = 0; i < 100; ++i)
      for (int k = 0; k < 100; ++k) {
        x.push_back(-30000.0 + 600.0 * i);
        y.push_back(-30000.0 + 600.0 * k);
      }
    const double strike = 20, dip = 35, pi = 3.141592653589793;
    const double cs = std::cos(strike * pi / 180), ss = std::sin(strike * pi / 180), cd = std::cos(dip * pi / 180),
                 sd = std::sin(dip * pi / 180);
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b) {
        const double along = -20000.0 + 4000.0 * a, down = 2000.0 * b;
        rects.push_back({1.0 + 0.01 * (10 * a + b), along * cs - down * cd * ss, along * ss + down * cd * cs,
                         1000.0 + down * sd, 4000.0, 2000.0, strike, dip, 70.0 + b});
      }
    disp.resize(3 * x.size());
    strn.resize(6 * x.size());
    tilt.resize(2 * x.size());
  }
};

void BM_route_python_problem(benchmark::State& state) {
  static python_problem p;
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  const auto n = static_cast<std::int64_t>(p.x.size());
  const korva::stations st = korva::station_arrays(p.x.data(), p.y.data(), n);
  const korva::results_view out{korva::field<3>::rows(p.disp.data()), korva::field<6>::rows(p.strn.data()),
                                korva::field<2>::rows(p.tilt.data())};
  korva::discard_sink sink;
  double pairs = 0;
  for (auto _ : state) {
    korva::okada_route(p.rects, {3e10, 3e10}, 0.0, st, 0, n, out, sink);
    benchmark::DoNotOptimize(p.disp.data());
    pairs += static_cast<double>(n) * static_cast<double>(p.rects.size());
  }
  state.counters["threads"] = threads;
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
}
// 0 = all cores of the machine.
// Single calls, repeated (--benchmark_repetitions): bench/python.py takes the
// best of them, as it does for Python.
BENCHMARK(BM_route_python_problem)->Arg(1)->Arg(4)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
