// Reading a station file of 10^6 rows (name, x, y, depth, and a line of
// sight on every row, as an InSAR file has it): MB/s of the file on one core
// and on all cores. The target is at least 100 MB/s on all cores.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/station_file.hpp"

namespace {

constexpr int rows = 1000000;

std::string write_station_file() {
  const std::string path = (std::filesystem::temp_directory_path() / "korva-bench-stations.csv").string();
  std::ofstream out(path, std::ios::binary);
  out << "# a benchmark's stations\nname,x,y,depth,los_e,los_n,los_u\n";
  char line[160];
  for (int i = 0; i < rows; ++i) {
    const int n =
        std::snprintf(line, sizeof line, "P%07d,%.9g,%.9g,%.4g,%.6f,%.6f,%.6f\n", i, (i % 1000) * 37.5 - 18000.25,
                      (i / 1000) * -12.125 + 3000.0, (i % 7) * 0.5, -0.617, -0.131, 0.777);
    out.write(line, n);
  }
  return path;
}

const std::string& station_file() {
  static const std::string path = write_station_file();
  return path;
}

// Argument: the threads (0: all the runtime gives).
void BM_read_station_file(benchmark::State& state) {
  const std::string& path = station_file();
  const auto bytes = static_cast<double>(std::filesystem::file_size(path));
  const int before = omp_get_max_threads();
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : before;
  omp_set_num_threads(threads);
  for (auto _ : state) {
    const korva::station_columns c = korva::read_station_file(path);
    benchmark::DoNotOptimize(c.a.back());
  }
  omp_set_num_threads(before);
  state.counters["MB_per_s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = threads;
  state.counters["cores"] = omp_get_num_procs();
}
BENCHMARK(BM_read_station_file)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
