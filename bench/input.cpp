// Reading the input file: a list of NRECMAX observation points, the largest
// input a user gives. Reports points per second and MB/s on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/constants.hpp"
#include "input/problem.hpp"
#include "text/text_input.hpp"

namespace {

// The stream closes on return, so the list is written out before the caller takes the file's size.
std::string write_list_file() {
  std::string path = (std::filesystem::temp_directory_path() / "korva-bench-list.inp").string();
  std::ofstream out(path);
  out << "0\n" << korva::NRECMAX << "\n";
  for (int i = 0; i < korva::NRECMAX; ++i) {
    // Rows of 1000 points, four to a text line. For i = 1003, column 3 of row 1, x = -17887.75 and
    // y = 2987.875, which the stream's default six digits write as -17887.8 and 2987.88.
    out << "(" << (i % 1000) * 37.5 - 18000.25 << ", " << (i / 1000) * -12.125 + 3000.0 << ")";
    out << ((i % 4 == 3) ? "\n" : " ");
  }
  out << "\n'./'\n0 0 0 0\na b c d\n0\n0\n0 3e10 3e10\n";
  return path;
}

void BM_read_point_list(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static const std::string path = write_list_file();
  auto bytes = std::filesystem::file_size(path);
  for (auto _ : state) {
    korva::text_input in(path);
    korva::discard_sink notes;
    const korva::problem v = korva::read_problem(in, notes);
    benchmark::DoNotOptimize(v.x.back());
  }
  // The value is for one pass; the flag multiplies it by the iterations before dividing by the
  // time.
  state.counters["points/s"] =
      benchmark::Counter(double(korva::NRECMAX), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes/s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = 1;
}
BENCHMARK(BM_read_point_list)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
