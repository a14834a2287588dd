// Speed of the homogeneous half-space: dc3d and dc3d0 evaluations per second
// on one core, and pairs (observation point x rectangle) per second of the
// okada route on one core and on all cores, with the rate per core.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "app/okada_entry.hpp"
#include "base/constants.hpp"
#include "okada/range_check.hpp"

namespace {

// Stations spread around a rectangle of 10 x 5 at depth 2 (source frame).
struct station {
  float x, y, z;
};

std::vector<station> stations(int n) {
  std::vector<station> s;
  for (int i = 0; i < n; ++i) {
    const double a = 0.37 * i, r = 0.5 + 0.013 * i;
    s.push_back({static_cast<float>(5 + r * std::cos(a)), static_cast<float>(r * std::sin(a)), -0.0f});
  }
  return s;
}

void BM_dc3d(benchmark::State& state) {
  const auto st = stations(1024);
  const float dips[] = {15, 40, 65, 90};
  float u[12];
  int iret;
  size_t k = 0;
  for (auto _ : state) {
    const station& s = st[k & 1023];
    korva::dc3d(2.0f / 3.0f, s.x, s.y, s.z, 2, dips[k & 3], 0, 10, -5, 0, 0.8f, 0.6f, 0, u[0], u[1], u[2], u[3], u[4],
                u[5], u[6], u[7], u[8], u[9], u[10], u[11], iret);
    benchmark::DoNotOptimize(u);
    ++k;
  }
  state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(k), benchmark::Counter::kIsRate);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_dc3d);

void BM_dc3d0(benchmark::State& state) {
  const auto st = stations(1024);
  const float dips[] = {15, 40, 65, 90};
  float u[12];
  int iret;
  size_t k = 0;
  for (auto _ : state) {
    const station& s = st[k & 1023];
    korva::dc3d0(2.0f / 3.0f, s.x, s.y, s.z, 2, dips[k & 3], 0.8f, 0.6f, 0, 0, u[0], u[1], u[2], u[3], u[4], u[5],
                 u[6], u[7], u[8], u[9], u[10], u[11], iret);
    benchmark::DoNotOptimize(u);
    ++k;
  }
  state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(k), benchmark::Counter::kIsRate);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_dc3d0);

// A 300 x 300 grid against 32 area rectangles of mixed strike, dip and rake:
// about two seconds on one core, long enough for the speed-up to show.
struct route_case {
  std::vector<double> slip, xs, ys, zs, length, width, strike, dip, rake, xrec, yrec;
  std::vector<double> disp, strn, tilt;
  int nrec = 0, nrect = 0;
  route_case() {
    for (int j = 0; j < 32; ++j) {
      slip.push_back(1 + 0.1 * j);
      xs.push_back(-20 + 1.3 * j);
      ys.push_back(15 - 0.9 * j);
      zs.push_back(1 + 0.2 * j);
      length.push_back(5 + 0.5 * (j % 7));
      width.push_back(3 + 0.4 * (j % 5));
      strike.push_back(11.0 * j);
      dip.push_back(10 + 2.5 * j);
      rake.push_back(-90 + 7.0 * j);
    }
    for (int i = 0; i < 300; ++i)
      for (int k = 0; k < 300; ++k) {
        xrec.push_back(-30 + 0.2 * i);
        yrec.push_back(-30 + 0.2 * k);
      }
    nrec = static_cast<int>(xrec.size());
    nrect = static_cast<int>(slip.size());
    disp.resize(3 * static_cast<size_t>(nrec));
    strn.resize(6 * static_cast<size_t>(nrec));
    tilt.resize(2 * static_cast<size_t>(nrec));
  }
};

void BM_okada_route(benchmark::State& state) {
  static route_case c;
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  double pairs = 0;
  for (auto _ : state) {
    korva::okada(c.nrect, korva::NRECTMAX, c.nrec, c.nrec, 3e10, 3e10, c.slip.data(), c.xs.data(), c.ys.data(),
                 c.zs.data(), c.length.data(), c.width.data(), c.strike.data(), c.dip.data(), c.rake.data(),
                 c.xrec.data(), c.yrec.data(), 0.0, c.disp.data(), c.strn.data(), c.tilt.data());
    benchmark::DoNotOptimize(c.disp.data());
    pairs += static_cast<double>(c.nrec) * c.nrect;
  }
  state.counters["threads"] = threads;
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
  state.counters["pairs_per_s_per_core"] = benchmark::Counter(pairs / threads, benchmark::Counter::kIsRate);
}
// 0 = all cores of the machine.
BENCHMARK(BM_okada_route)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_okada_route)->Arg(4)->Arg(8)->Arg(0)->MinTime(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The refusal of arguments beyond single precision before a run of the
// largest size the input allows, 500 000 points and 1000 rectangles: one pass
// over the points for their box, then a constant per rectangle.
void BM_single_precision_check(benchmark::State& state) {
  std::vector<double> x, y;
  for (int i = 0; i < korva::NRECMAX; ++i) x.push_back(-5e4 + 0.2 * (i % 500000)), y.push_back(-3e4 + 0.13 * i);
  std::vector<korva::rectangle> rects;
  for (int j = 0; j < korva::NRECTMAX; ++j)
    rects.push_back({1.0 + 1e-3 * j, -2e4 + 40.0 * j, 1e4 - 20.0 * j, 1000, 5000, 3000, 0.3 * j, 10 + 0.08 * j, 45});
  for (auto _ : state) {
    korva::check_single_precision(rects, {3e10, 3e10}, 0.0, korva::station_arrays(x.data(), y.data(), korva::NRECMAX),
                                  0, korva::NRECMAX);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_single_precision_check)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
