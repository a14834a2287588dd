// The result tables formatted on many threads and written side by side: the
// files are those of the one-thread writer byte for byte, for any number of
// points around the block size, and a failing write on many threads behaves
// as on one: the error names the table a one-thread run fails on, no
// temporary is left and the earlier set stays whole.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "base/diagnostics.hpp"
#include "base/errors.hpp"
#include "model/fields.hpp"
#include "output/result_tables.hpp"
#include "support/scratch.hpp"

namespace {

const char* const names[4] = {"disp.dat", "strn.dat", "strs.dat", "tilt.dat"};

// Results of n points whose values cover what the field can show: every
// magnitude from subnormal to the largest double, both zeros, NaN and the
// infinities, and values next to a rounding half of the fourth digit.
struct record {
  std::vector<double> x, y;
  korva::result_columns res;
  explicit record(std::int64_t n) : x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), res(n) {
    std::mt19937_64 gen(static_cast<std::uint64_t>(n) + 1);
    std::uniform_real_distribution<double> exponent(-320, 308);
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(),
                               1.23445,
                               -9.99950e-5};
    std::int64_t k = 0;
    auto value = [&] {
      ++k;
      if (k % 13 == 0) return specials[static_cast<size_t>(k / 13) % std::size(specials)];
      return (k % 2 ? -1 : 1) * std::pow(10.0, exponent(gen));
    };
    for (auto* column : {&x, &y, &res.disp, &res.strn, &res.tilt})
      for (double& v : *column) v = value();
  }
  korva::stations points() const { return korva::station_arrays(x.data(), y.data(), res.count); }
};

korva::table_request all_four(const korva_test::scratch_dir& dir) {
  korva::table_request r;
  r.input_name = "case.inp";
  for (size_t k = 0; k < 4; ++k) {
    r.selected[k] = true;
    r.path[k] = dir.file(names[k]);
  }
  return r;
}

void write(const korva::table_request& r, record& rec, double zrec0, int threads) {
  korva::discard_sink lines;
  korva::write_tables(r, rec.points(), korva::as_const(rec.res.view()), rec.res.count, zrec0, {3.2e10, 3.0e10}, lines,
                      threads);
}

// Point counts around the block of 4096 rows (none, part of one, exactly one,
// one row into the next, many with a short last block) and thread counts from
// two to more than there are blocks; the free surface (zrec0 = 0) and a depth.
TEST(ParallelWriter, TablesAreTheOneThreadTablesByteForByte) {
  const std::int64_t counts[] = {0, 1, 4095, 4096, 4097, 7 * 4096 + 123};
  for (const std::int64_t n : counts) {
    record rec(n);
    for (const double zrec0 : {0.0, 250.0}) {
      korva_test::scratch_dir one;
      write(all_four(one), rec, zrec0, 1);
      for (const int threads : {2, 3, 16}) {
        SCOPED_TRACE(std::to_string(n) + " points at depth " + std::to_string(zrec0) + " on " +
                     std::to_string(threads) + " threads");
        korva_test::scratch_dir many;
        write(all_four(many), rec, zrec0, threads);
        for (const char* name : names) {
          const std::string expected = one.read(name);
          ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3 + n) << name;
          EXPECT_TRUE(many.read(name) == expected) << name;
        }
      }
    }
  }
}

// A file-size limit: the error names the table that a run writing them one
// after the other meets first, on one thread and on several (where the
// tables are written side by side and a later table may reach the limit
// first), and the earlier set of four stays as it was with no temporary
// beside it. The limit is lowered for the soft value only, so the test can
// raise it again. Of 20000 points the displacements take 1.2 MB, the strains
// and stresses 1.9 MB each, the tilts 1.0 MB.
TEST(ParallelWriter, FailingTableLeavesTheWholeEarlierSet) {
  record rec(20000);
  const std::string old_text = "old contents that must survive\n";
  struct Case {
    rlim_t limit;
    const char* failing;
  };
  const Case cases[] = {
      {1500 * 1024, "strn.dat"}, // within it the displacements, beyond it the strains
      {500 * 1024, "disp.dat"},  // all beyond it, the strains sooner than the displacements
  };
  for (const Case& c : cases)
    for (const int threads : {1, 4, 15}) {
      SCOPED_TRACE(std::to_string(c.limit) + " bytes, " + std::to_string(threads) + " threads");
      korva_test::scratch_dir dir;
      for (const char* name : names) dir.write(name, old_text);
      rlimit saved{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
      rlimit lowered = saved;
      lowered.rlim_cur = c.limit;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
      std::string message;
      try {
        write(all_four(dir), rec, 0.0, threads);
      } catch (const korva::io_error& e) {
        message = e.what();
      }
      ::setrlimit(RLIMIT_FSIZE, &saved);
      EXPECT_EQ(message, "cannot write '" + dir.file(c.failing) + "': File too large");
      for (const char* name : names) EXPECT_EQ(dir.read(name), old_text) << name;
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"disp.dat", "strn.dat", "strs.dat", "tilt.dat"}));
    }
}

} // namespace
