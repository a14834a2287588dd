// Result files do not depend on the number of threads: each observation point
// is summed by one thread in source order, and warning lines come out in the
// order of a one-thread run.
#include <gtest/gtest.h>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

// A grid at depth above a few rectangles of every shape, with the observation
// plane above the surface in the second run so that every evaluation warns.
std::string homogeneous_input(double zrec0) {
  return "2\n37 -9000 9000\n23 -6000 5000\n'./'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n5\n"
         "1 1.0 -3000 -2000 500 6000 4000 30 60 90\n"
         "2 0.5 1000 1000 200 3000 0 120 45 -30\n"
         "3 0.7 -1000 2500 800 0 2500 75 80 10\n"
         "4 3.0e5 2000 -3000 1500 0 0 200 30 135\n"
         "5 1.2 -4000 0 0 2000 1500 0 90 180\n"
         "0\n" +
         std::to_string(zrec0) + " 3.2e10 3.0e10\n";
}

void expect_same_files_for_thread_counts(const std::string& input) {
  scratch_dir one, many;
  one.write("run.inp", input);
  many.write("run.inp", input);
  run_result r1 = run_korva(one, "run.inp", "OMP_NUM_THREADS=1");
  run_result r7 = run_korva(many, "run.inp", "OMP_NUM_THREADS=7");
  ASSERT_EQ(r1.status, 0) << r1.err;
  ASSERT_EQ(r7.status, 0) << r7.err;
  EXPECT_EQ(r1.out, r7.out);
  for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) {
    SCOPED_TRACE(f);
    std::string a = one.read(f);
    EXPECT_GT(a.size(), 851u * 48);
    EXPECT_TRUE(a == many.read(f));
  }
}

} // namespace

TEST(Threads, HomogeneousTablesAreByteIdentical) { expect_same_files_for_thread_counts(homogeneous_input(1000.0)); }

TEST(Threads, HomogeneousWarningsComeInOneThreadOrder) {
  // zrec0 < 0 puts the stations above the surface: one warning per evaluation.
  expect_same_files_for_thread_counts(homogeneous_input(-10.0));
}
