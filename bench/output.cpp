// Speed of the result writer: the E12.4 field alone, and the four tables of a
// full observation record (500000 points, about 150 MB of text) written into a
// file system in memory and onto the disk of the temporary directory, on one
// thread and on all, side by side in one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <omp.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/records.hpp"
#include "base/constants.hpp"
#include "base/diagnostics.hpp"
#include "output/e12_4.hpp"
#include "output/result_tables.hpp"

namespace {

// Values spread like real results: signs mixed, magnitudes from 1e-12 (far-field
// strains) to 1e7 (stresses, coordinates).
double typical_value(std::mt19937_64& gen) {
  std::uniform_real_distribution<double> exponent(-12, 7);
  return (gen() & 1 ? -1.0 : 1.0) * std::pow(10.0, exponent(gen));
}

void fill_record() {
  static bool filled = false;
  if (filled) return;
  std::mt19937_64 gen(1);
  korva::obsarray_t& o = korva::obsarray;
  o.resize(korva::NRECMAX);
  for (int i = 0; i < korva::NRECMAX; ++i) {
    o.xrec[i] = typical_value(gen);
    o.yrec[i] = typical_value(gen);
    for (int c = 0; c < 3; ++c) o.disp[static_cast<size_t>(c * korva::NRECMAX + i)] = typical_value(gen);
    for (int c = 0; c < 6; ++c) o.strn[static_cast<size_t>(c * korva::NRECMAX + i)] = typical_value(gen);
    for (int c = 0; c < 2; ++c) o.tilt[static_cast<size_t>(c * korva::NRECMAX + i)] = typical_value(gen);
  }
  o.zrec0 = 1000.0;
  korva::elasticity = {3.2e10, 3.0e10};
  filled = true;
}

void BM_e12_4_field(benchmark::State& state) {
  std::mt19937_64 gen(2);
  std::vector<double> values(1 << 16);
  for (double& v : values) v = typical_value(gen);
  std::vector<char> out(values.size() * korva::e12_4_width);
  for (auto _ : state) {
    char* p = out.data();
    for (double v : values) p = korva::put_e12_4(p, v);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
  state.counters["threads"] = 1;
}
BENCHMARK(BM_e12_4_field);

// The four tables of NRECMAX points into a fresh directory under base, the
// rows formatted on `threads` threads (1: the one-thread writer, the same
// code on this thread alone); lines and bytes per second count all four files.
void four_tables(benchmark::State& state, const std::string& base) {
  const int threads = static_cast<int>(state.range(0));
  fill_record();
  std::string templ = base + "/korva-bench-XXXXXX";
  if (!::mkdtemp(templ.data())) {
    state.SkipWithError(("cannot create a directory in " + base).c_str());
    return;
  }
  korva::table_request request;
  request.input_name = "bench.inp";
  const char* const names[4] = {"disp.dat", "strn.dat", "strs.dat", "tilt.dat"};
  for (std::size_t k = 0; k < 4; ++k) {
    request.selected[k] = true;
    request.path[k] = templ + "/" + names[k];
  }
  const korva::obsarray_t& o = korva::obsarray;
  korva::discard_sink lines;
  for (auto _ : state)
    korva::write_tables(request, o.points(korva::NRECMAX), korva::as_const(korva::obsarray.results()), korva::NRECMAX,
                        o.zrec0, {korva::elasticity.lambda, korva::elasticity.mu}, lines, threads);

  std::int64_t bytes = 0;
  for (const auto& path : request.path) bytes += static_cast<std::int64_t>(std::filesystem::file_size(path));
  std::filesystem::remove_all(templ);
  state.SetItemsProcessed(state.iterations() * 4 * korva::NRECMAX);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["threads"] = threads;
}

void BM_four_tables_500k_in_memory(benchmark::State& state) { four_tables(state, "/dev/shm"); }
BENCHMARK(BM_four_tables_500k_in_memory)
    ->Arg(1)
    ->Arg(4)
    ->Arg(omp_get_num_procs())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_four_tables_500k_on_disk(benchmark::State& state) {
  four_tables(state, std::filesystem::temp_directory_path().string());
}
BENCHMARK(BM_four_tables_500k_on_disk)
    ->Arg(1)
    ->Arg(4)
    ->Arg(omp_get_num_procs())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
