// Speed of the station set writers against the four result tables: the same
// 10^6 stations (a 1000 x 1000 grid) with every field written as the four
// (8E12.4) tables, as the CSV with every value in its shortest exact form,
// and as the NetCDF grid, into a file system in memory. Each iteration writes
// all three, so that the ratios (CSV / tables, target at most 2; NetCDF /
// tables, target at most 1) compare the writers on the same machine state.
//
// What bounds them: the tables are four files written side by side, while a
// set's CSV (about 440 MB here) and its NetCDF (about 220 MB) are one file
// each, and the writes into one file go one at a time through the page cache
// (about 3 GB/s on the machine of docs/performance.md, for one writer or
// eight), so on many threads the single file's stream is the limit; on one
// thread the formatting is: the shortest exact form of a double costs about
// three times an (E12.4) field.
#include <benchmark/benchmark.h>

#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "model/set_fields.hpp"
#include "model/station_set.hpp"
#include "output/result_tables.hpp"
#include "output/station_csv.hpp"
#include "output/station_netcdf.hpp"

namespace {

constexpr std::int64_t side = 1000, count = side * side;

// Values spread like real results: signs mixed, magnitudes from 1e-12
// (far-field strains) to 1e7 (stresses).
double typical_value(std::mt19937_64& gen) {
  std::uniform_real_distribution<double> exponent(-12, 7);
  return (gen() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(gen));
}

struct sample {
  korva::station_set set;
  korva::set_fields results;
};

const sample& grid() {
  static const sample s = [] {
    sample g;
    std::mt19937_64 gen(1);
    g.set.name = "grid";
    g.set.form = korva::station_set::layout::grid;
    g.set.n_x = g.set.n_y = side;
    for (std::int64_t i = 0; i < side; ++i) {
      g.set.axis_x.push_back(-50000 + 100.0 * static_cast<double>(i));
      g.set.axis_y.push_back(-50000 + 100.0 * static_cast<double>(i));
    }
    for (std::int64_t iy = 0; iy < side; ++iy)
      for (std::int64_t ix = 0; ix < side; ++ix) {
        g.set.names.push_back(std::to_string(g.set.names.size() + 1));
        g.set.x.push_back(g.set.axis_x[static_cast<std::size_t>(ix)]);
        g.set.y.push_back(g.set.axis_y[static_cast<std::size_t>(iy)]);
        g.set.depth.push_back(0);
      }
    g.results.count = count;
    g.results.fields = korva::result_columns(count);
    for (auto* column : {&g.results.fields.disp, &g.results.fields.strn, &g.results.fields.tilt})
      for (double& v : *column) v = typical_value(gen);
    g.results.stress.resize(6 * count);
    g.results.enu.resize(3 * count);
    for (auto* column : {&g.results.stress, &g.results.enu})
      for (double& v : *column) v = typical_value(gen);
    g.results.flags.assign(count, 0);
    return g;
  }();
  return s;
}

double seconds_of(const auto& write) {
  const auto start = std::chrono::steady_clock::now();
  write();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_writers_1e6_stations(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const sample& g = grid();
  std::string dir = "/dev/shm/korva-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("cannot create a directory in /dev/shm");
    return;
  }
  korva::table_request request;
  request.input_name = "bench.inp";
  const char* const names[4] = {"disp.dat", "strn.dat", "strs.dat", "tilt.dat"};
  for (std::size_t k = 0; k < 4; ++k) {
    request.selected[k] = true;
    request.path[k] = dir + "/" + names[k];
  }
  const korva::field_selection all{true, true, true, true};
  const korva::stations st = korva::station_arrays(g.set.x.data(), g.set.y.data(), count);
  korva::discard_sink lines;
  double tables = 0, csv = 0, netcdf = 0;
  for (auto _ : state) {
    tables += seconds_of([&] {
      korva::write_tables(request, st, g.results.fields.view(), count, 0.0, {3.2e10, 3.0e10}, lines, threads);
    });
    csv += seconds_of([&] { korva::write_station_csv(dir + "/grid.csv", g.set, g.results, all, threads); });
    if (korva::netcdf_available())
      netcdf += seconds_of([&] { korva::write_station_netcdf(dir + "/grid.nc", g.set, g.results, all); });
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["tables_ms"] = 1e3 * tables / n;
  state.counters["csv_ms"] = 1e3 * csv / n;
  state.counters["csv_over_tables"] = csv / tables;
  if (korva::netcdf_available()) {
    state.counters["netcdf_ms"] = 1e3 * netcdf / n;
    state.counters["netcdf_over_tables"] = netcdf / tables;
  }
  state.counters["csv_MB"] = static_cast<double>(std::filesystem::file_size(dir + "/grid.csv")) / 1e6;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_writers_1e6_stations)
    ->Arg(1)
    ->Arg(omp_get_num_procs())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
