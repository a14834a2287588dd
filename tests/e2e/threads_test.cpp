// Result files do not depend on the number of threads: each observation point
// is summed by one thread in source order, and warning lines come out in the
// order of a one-thread run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <sys/resource.h>

#include "support/sanitizers.hpp"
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

// The reports of stations above the surface, in one-thread order on any
// number of threads, are tests/sequence/above_surface_test.cpp: the program
// refuses an observation plane above the surface.

namespace {

constexpr unsigned long long MiB = 1ULL << 20;

// The result tables of a run, concatenated.
[[maybe_unused]] std::string tables_of(const scratch_dir& dir) {
  std::string all;
  for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) all += dir.read(f);
  return all;
}

} // namespace

// Under a limit on the address space (ulimit -v) the threads' stacks, reserved
// whole, may not all fit: the OpenMP runtime would end the process with exit
// status 1, the status of a fatal input check. korva caps the team at what
// can be created, says so in one line on standard error, and computes the
// same tables as on one thread. The stack is the runtime's: the default one
// of a new thread (from the stack limit) or what OMP_STACKSIZE asks for.
TEST(Threads, ATeamThatCannotBeCreatedWhollyIsCapped) {
#ifdef KORVA_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#else
  struct Case {
    const char* label;
    std::string env;
    std::vector<resource_limit> limits;
  };
  const Case cases[] = {
      {"a small run under ulimit -v 100 MB, 8 MB stacks",
       "OMP_NUM_THREADS=16",
       {{RLIMIT_AS, 100 * MiB}, {RLIMIT_STACK, 8 * MiB}}},
      {"64 threads of 64 MB stacks in 1 GB", "OMP_NUM_THREADS=64", {{RLIMIT_AS, 1024 * MiB}, {RLIMIT_STACK, 64 * MiB}}},
      {"OMP_STACKSIZE in megabytes", "OMP_NUM_THREADS=16 OMP_STACKSIZE=256M", {{RLIMIT_AS, 1024 * MiB}}},
      {"OMP_STACKSIZE in kilobytes, without a unit",
       "OMP_NUM_THREADS=16 OMP_STACKSIZE=262144",
       {{RLIMIT_AS, 1024 * MiB}}},
  };
  const std::string input = homogeneous_input(1000.0);
  scratch_dir one;
  one.write("run.inp", input);
  const run_result r1 = run_korva(one, "run.inp", "OMP_NUM_THREADS=1");
  ASSERT_EQ(r1.status, 0) << r1.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    scratch_dir dir;
    dir.write("run.inp", input);
    std::vector<std::string> env;
    std::istringstream settings(c.env);
    for (std::string e; settings >> e;) env.push_back(e);
    const run_result r = korva_test::run_korva(dir.path().string(), "run.inp\n", 600, env, {}, c.limits);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, r1.out);
    EXPECT_TRUE(tables_of(dir) == tables_of(one));
    // One note: "korva: note: computing on N threads, not M: no more could be created (...)".
    const std::string wanted = c.env.substr(c.env.find('=') + 1, c.env.find(' ') - c.env.find('=') - 1);
    int team = 0;
    ASSERT_EQ(std::sscanf(r.err.c_str(), "korva: note: computing on %d threads, not ", &team), 1) << r.err;
    EXPECT_NE(r.err.find(", not " + wanted + ": no more could be created ("), std::string::npos) << r.err;
    EXPECT_GE(team, 1);
    EXPECT_LT(team, std::stoi(wanted));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
#endif
}

// Running out of memory is a failure of the reading layer's kind: one line
// and exit status 2, no result file. Tables of the largest grid are stored
// (861 MB) as soon as the strike-slip header is read, which a limit of 400 MB
// does not allow.
TEST(Threads, RunningOutOfMemoryIsOneLineAndStatus2) {
#ifdef KORVA_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#else
  scratch_dir dir;
  for (const char* f : {"grn/ss.dat", "grn/ds.dat", "grn/cl.dat"}) dir.write(f, "10000 0 1e6 401 0 4e5 0 3e10 3e10\n");
  dir.write("run.inp", "2\n3 0 1000\n2 0 1000\n'./'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n1\n"
                       "1 1.0 0 0 1000 1000 1000 0 45 90\n1\n'grn/' ss.dat ds.dat cl.dat\n");
  const run_result r =
      korva_test::run_korva(dir.path().string(), "run.inp\n", 600, {"OMP_NUM_THREADS=2"}, {}, {{RLIMIT_AS, 400 * MiB}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korva: out of memory\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"grn", "run.inp"}));
#endif
}
