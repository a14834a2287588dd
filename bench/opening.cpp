// Cost of the opening in the homogeneous half-space, on one core: the route
// for rectangles with slip alone, the same rectangles with slip and an
// opening (at most 1.3 times slip alone), and the unit responses of both
// slips beside those of both slips and an opening. The case is
// bench/okada.cpp's route case: a 300 x 300 grid against 32 rectangles.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdint>
#include <vector>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/rectangle.hpp"
#include "model/unit_responses.hpp"
#include "okada/route.hpp"
#include "okada/unit_responses.hpp"

namespace {

// Holds the inputs and result arrays of one case: 32 rectangles that vary smoothly with j and
// 90000 stations. The flag changes just the last value of each rectangle, so two cases built with
// different flags share all geometry and slip, and a difference in time comes from the opening.
struct opening_case {
  std::vector<korva::rectangle> rects;
  std::vector<double> xrec, yrec, disp, strn, tilt;
  std::int64_t nrec = 0;
  explicit opening_case(bool opening) {
    // With the flag set the opening runs from 0.3 at j = 0 to 0.3 + 0.05 * 31 = 1.85, so it is
    // nonzero for every rectangle. The dip ends at 10 + 2.5 * 31 = 87.5, short of vertical.
    for (int j = 0; j < 32; ++j)
      rects.push_back({1 + 0.1 * j, -20 + 1.3 * j, 15 - 0.9 * j, 1 + 0.2 * j, 5 + 0.5 * (j % 7), 3 + 0.4 * (j % 5),
                       11.0 * j, 10 + 2.5 * j, -90 + 7.0 * j, opening ? 0.3 + 0.05 * j : 0.0});
    for (int i = 0; i < 300; ++i)
      for (int k = 0; k < 300; ++k) {
        xrec.push_back(-30 + 0.2 * i);
        yrec.push_back(-30 + 0.2 * k);
      }
    nrec = static_cast<std::int64_t>(xrec.size());
    disp.resize(3 * static_cast<std::size_t>(nrec));
    strn.resize(6 * static_cast<std::size_t>(nrec));
    tilt.resize(2 * static_cast<std::size_t>(nrec));
  }
  // Each component is a run of nrec values, so disp holds three runs of 90000. The view points
  // into the vectors, which must not be resized while it is in use.
  korva::results_view view() {
    return {korva::field<3>::columns(disp.data(), nrec), korva::field<6>::columns(strn.data(), nrec),
            korva::field<2>::columns(tilt.data(), nrec)};
  }
};

template <bool opening>
void BM_route(benchmark::State& state) {
  // Static, so each instantiation builds its own case once, outside the timed loop, and its
  // repetitions reuse it.
  static opening_case c(opening);
  omp_set_num_threads(1);
  const korva::stations st = korva::station_arrays(c.xrec.data(), c.yrec.data(), c.nrec);
  korva::discard_sink sink;
  double pairs = 0;
  for (auto _ : state) {
    korva::okada_route(c.rects, {3e10, 3e10}, 0.0, st, 0, c.nrec, c.view(), sink);
    benchmark::DoNotOptimize(c.disp.data());
    // One iteration adds 90000 * 32 = 2.88 million pairs; kIsRate below divides the sum by the
    // measured time.
    pairs += static_cast<double>(c.nrec) * static_cast<double>(c.rects.size());
  }
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_route<false>)
    ->Name("BM_opening_route_slip_alone")
    ->Iterations(3)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_route<true>)
    ->Name("BM_opening_route_slip_and_opening")
    ->Iterations(3)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Pairs are station x rectangle x response.
template <bool opening>
void BM_unit_responses(benchmark::State& state) {
  // Built without opening in both instantiations: the rectangles stay identical, and the flag
  // passed to the call makes the difference.
  static opening_case c(false);
  omp_set_num_threads(1);
  const korva::stations st = korva::station_arrays(c.xrec.data(), c.yrec.data(), c.nrec);
  const auto nrect = static_cast<std::int64_t>(c.rects.size());
  const int nslip = opening ? 3 : 2;
  // Two slips take 90000 * 32 * 6 doubles, about 138 MB, and three responses about 207 MB. The
  // vector zeroes them here, before timing starts.
  std::vector<double> u(static_cast<std::size_t>(c.nrec * nrect * 3 * nslip));
  // Strides count doubles, from station down to component: 192, 6, 3, 1 for two slips and 288, 9,
  // 3, 1 with the opening.
  const korva::unit_response_view out{u.data(), static_cast<std::ptrdiff_t>(3 * nslip * nrect),
                                      static_cast<std::ptrdiff_t>(3 * nslip), 3, 1};
  korva::discard_sink sink;
  double pairs = 0;
  for (auto _ : state) {
    korva::okada_unit_responses(c.rects, {3e10, 3e10}, 0.0, st, 0, c.nrec, out, sink, nullptr, opening);
    benchmark::DoNotOptimize(u.data());
    pairs += nslip * static_cast<double>(c.nrec) * static_cast<double>(nrect);
  }
  state.counters["pairs_per_s"] = benchmark::Counter(pairs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_unit_responses<false>)
    ->Name("BM_opening_unit_responses_two_slips")
    ->Iterations(2)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unit_responses<true>)
    ->Name("BM_opening_unit_responses_with_opening")
    ->Iterations(2)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
