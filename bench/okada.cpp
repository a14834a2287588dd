// Speed of the homogeneous half-space: dc3d and dc3d0 evaluations per second
// on one core, and pairs (observation point x rectangle) per second of the
// okada route on one core and on all cores, with the rate per core.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "app/okada_entry.hpp"
#include "base/constants.hpp"
#include "base/diagnostics.hpp"
#include "okada/dc3d_block.hpp"
#include "okada/range_check.hpp"
#include "okada/route.hpp"
#include "okada/unit_responses.hpp"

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

// The block kernel: one rectangle against the stations in the lanes, for
// each lane set the processor has (0 SSE2, 1 AVX, 2 AVX-512); the rate is
// station-rectangle pairs.
void BM_dc3d_lanes(benchmark::State& state) {
  const auto set = static_cast<korva::lane_set>(state.range(0));
  if (!korva::lane_set_available(set)) {
    state.SkipWithError("the processor lacks this instruction set");
    return;
  }
  const int w = korva::lanes_of(set);
  const auto st = stations(1024);
  const float dips[] = {15, 40, 65, 90};
  korva::finite_source src[4];
  for (int d = 0; d < 4; ++d) {
    korva::c0_t c0;
    korva::dccon0(2.0 / 3.0, dips[d], c0);
    src[d] = korva::prepare_finite(c0, 2, 0, 10, -5, 0, 0.8f, 0.6f);
  }
  korva::lane_results out;
  size_t k = 0, pairs = 0;
  for (auto _ : state) {
    korva::station_lanes in;
    for (int l = 0; l < w; ++l) {
      const station& s = st[(k + l) & 1023];
      in.x[l] = s.x, in.y[l] = s.y, in.z[l] = s.z;
    }
    korva::dc3d_lanes(src[(k / w) & 3], set, in, out);
    benchmark::DoNotOptimize(out);
    k += w;
    pairs += w;
  }
  state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
  state.counters["lanes"] = w;
  state.counters["threads"] = 1;
}
BENCHMARK(BM_dc3d_lanes)->Arg(0)->Arg(1)->Arg(2);

void BM_dc3d0(benchmark::State& state) {
  const auto st = stations(1024);
  const float dips[] = {15, 40, 65, 90};
  float u[12];
  int iret;
  size_t k = 0;
  for (auto _ : state) {
    const station& s = st[k & 1023];
    korva::dc3d0(2.0f / 3.0f, s.x, s.y, s.z, 2, dips[k & 3], 0.8f, 0.6f, 0, 0, u[0], u[1], u[2], u[3], u[4], u[5], u[6],
                 u[7], u[8], u[9], u[10], u[11], iret);
    benchmark::DoNotOptimize(u);
    ++k;
  }
  state.counters["evaluations_per_s"] = benchmark::Counter(static_cast<double>(k), benchmark::Counter::kIsRate);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_dc3d0);

// A 300 x 300 grid against 32 area rectangles of mixed strike, dip and rake:
// about a second on one core, long enough for the speed-up to show.
struct route_case {
  std::vector<korva::rectangle> rects;
  std::vector<double> xrec, yrec;
  std::vector<double> disp, strn, tilt;
  std::int64_t nrec = 0;
  route_case() {
    for (int j = 0; j < 32; ++j)
      rects.push_back({1 + 0.1 * j, -20 + 1.3 * j, 15 - 0.9 * j, 1 + 0.2 * j, 5 + 0.5 * (j % 7), 3 + 0.4 * (j % 5),
                       11.0 * j, 10 + 2.5 * j, -90 + 7.0 * j});
    for (int i = 0; i < 300; ++i)
      for (int k = 0; k < 300; ++k) {
        xrec.push_back(-30 + 0.2 * i);
        yrec.push_back(-30 + 0.2 * k);
      }
    nrec = static_cast<std::int64_t>(xrec.size());
    disp.resize(3 * static_cast<size_t>(nrec));
    strn.resize(6 * static_cast<size_t>(nrec));
    tilt.resize(2 * static_cast<size_t>(nrec));
  }
  korva::results_view view() {
    return {korva::field<3>::columns(disp.data(), nrec), korva::field<6>::columns(strn.data(), nrec),
            korva::field<2>::columns(tilt.data(), nrec)};
  }
};

route_case& the_route_case() {
  static route_case c;
  return c;
}

// set: -1 the route with the widest lane set the processor has (the one a
// run takes), else the route forced onto lane set `set` (0 SSE2, 1 AVX).
template <int set>
void BM_route(benchmark::State& state) {
  route_case& c = the_route_case();
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  if (set >= 0 && !korva::lane_set_available(static_cast<korva::lane_set>(set))) {
    state.SkipWithError("the processor lacks this instruction set");
    return;
  }
  omp_set_num_threads(threads);
  const korva::stations st = korva::station_arrays(c.xrec.data(), c.yrec.data(), c.nrec);
  korva::discard_sink sink;
  double pairs = 0;
  for (auto _ : state) {
    if (set < 0)
      korva::okada_route(c.rects, {3e10, 3e10}, 0.0, st, 0, c.nrec, c.view(), sink);
    else
      korva::okada_route_on(static_cast<korva::lane_set>(set), c.rects, {3e10, 3e10}, 0.0, st, 0, c.nrec, c.view(),
                            sink);
    benchmark::DoNotOptimize(c.disp.data());
    pairs += static_cast<double>(c.nrec) * static_cast<double>(c.rects.size());
  }
  state.counters["threads"] = threads;
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
  state.counters["pairs_per_s_per_core"] = benchmark::Counter(pairs / threads, benchmark::Counter::kIsRate);
}
// Arg 0 = all cores of the machine. One core is repeated, the median taken:
// its figure carries the target.
BENCHMARK(BM_route<-1>)
    ->Name("BM_okada_route")
    ->Arg(1)
    ->Iterations(4)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_route<0>)
    ->Name("BM_okada_route_sse2")
    ->Arg(1)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_route<1>)->Name("BM_okada_route_avx")->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_route<-1>)
    ->Name("BM_okada_route")
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->MinTime(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The unit responses of an inversion (both slips of every rectangle, the
// displacements only) for the route case's stations and rectangles: the
// evaluation of both slips at once beside the route run once per column, as
// they were formed before. Pairs are station x rectangle x slip.
template <bool per_column>
void BM_unit_responses(benchmark::State& state) {
  route_case& c = the_route_case();
  const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
  omp_set_num_threads(threads);
  const korva::stations st = korva::station_arrays(c.xrec.data(), c.yrec.data(), c.nrec);
  const auto nrect = static_cast<std::int64_t>(c.rects.size());
  std::vector<double> u(static_cast<std::size_t>(c.nrec * nrect * 6));
  const korva::unit_response_view out = korva::unit_response_view::rows(u.data(), nrect);
  korva::discard_sink sink;
  double pairs = 0;
  for (auto _ : state) {
    if (per_column) {
      for (std::int64_t j = 0; j < nrect; ++j)
        for (int k = 0; k < 2; ++k) {
          const korva::rectangle unit = korva::unit_slip(c.rects[static_cast<std::size_t>(j)], k);
          const korva::results_view view{{&out(0, j, k, 0), out.point_stride, out.component_stride},
                                         korva::field<6>::columns(c.strn.data(), c.nrec),
                                         korva::field<2>::columns(c.tilt.data(), c.nrec)};
          korva::okada_route(std::span<const korva::rectangle>(&unit, 1), {3e10, 3e10}, 0.0, st, 0, c.nrec, view, sink);
        }
    } else {
      korva::okada_unit_responses(c.rects, {3e10, 3e10}, 0.0, st, 0, c.nrec, out, sink);
    }
    benchmark::DoNotOptimize(u.data());
    pairs += 2.0 * static_cast<double>(c.nrec) * static_cast<double>(nrect);
  }
  state.counters["threads"] = threads;
  state.counters["pairs_per_s_per_core"] = benchmark::Counter(pairs / threads, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_unit_responses<true>)
    ->Name("BM_unit_responses_per_column")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unit_responses<false>)
    ->Name("BM_unit_responses")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
