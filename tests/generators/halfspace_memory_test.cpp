// The half-space tables built in memory against the same tables written by
// korva-hsgrn's writer and read back: the same grid, steps and layout, every
// value equal to the nine digits the files carry, the spare places zero; and
// the grid refused as the reader refuses it.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.hpp"
#include "generators/memory_runs.hpp"
#include "generators/table_files.hpp"
#include "layered/layered_fixture.hpp"

namespace korva::test {
namespace {

using HalfspaceMemory = scratch_dir;

TEST_F(HalfspaceMemory, EqualsTheWrittenTablesReadBackToTheirDigits) {
  green_header h;
  h.nr = 41, h.rmin = 0, h.rmax = 20000, h.nzs = 9, h.zsmin = 500, h.zsmax = 8500;
  h.zrec0 = 1500, h.lambda = 3.3e10, h.mu = 2.7e10;
  write_halfspace_tables(h, paths());
  // Both as the superposition takes them, the rule for the zero distance
  // applied by each source alike.
  prepared_tables read;
  terminal_of([&] { read = read_green_tables(paths()); });
  const prepared_tables computed = halfspace_tables(h);
  const green_tables &file = *read, &memory = *computed;

  EXPECT_EQ(memory.nrp, file.nrp);
  EXPECT_EQ(memory.nzp, file.nzp);
  EXPECT_EQ(memory.dr, file.dr);
  EXPECT_EQ(memory.dzs, file.dzs);
  EXPECT_EQ(memory.grid.zrec0, file.grid.zrec0);
  EXPECT_EQ(memory.grid.mu, file.grid.mu);
  ASSERT_EQ(memory.value.size(), file.value.size());
  int nonzero = 0;
  for (int j = 0; j < memory.nzp; ++j)
    for (int i = 0; i < memory.nrp; ++i)
      for (int v = 0; v < place_size; ++v) {
        const double m = memory.at(i, j)[v], f = file.at(i, j)[v];
        if (i >= h.nr || j >= h.nzs || v == place_size - 1) {
          ASSERT_EQ(m, 0.0) << "spare place " << i << ", " << j << " value " << v;
          continue;
        }
        // Nine significant digits: half a unit of the ninth, and a little.
        ASSERT_LE(std::fabs(m - f), 5.0001e-9 * std::fabs(m)) << "place " << i << ", " << j << " value " << v;
        nonzero += m != 0;
      }
  EXPECT_GT(nonzero, h.nr * h.nzs * 20) << "the tables are mostly non-zero";
}

TEST_F(HalfspaceMemory, GridsThatTheReaderRefusesAreRefused) {
  green_header h;
  h.nr = 1, h.rmin = 0, h.rmax = 100, h.nzs = 3, h.zsmin = 0, h.zsmax = 10, h.lambda = 3e10, h.mu = 3e10;
  EXPECT_THROW(halfspace_tables(h), stop_error);
  h.nr = 3, h.zsmax = 0;
  EXPECT_THROW(halfspace_tables(h), stop_error);
}

} // namespace
} // namespace korva::test
