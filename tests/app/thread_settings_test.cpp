// Every program under thread settings no machine can honour: a team capped at
// what can be created, told in one note, status 0; and the failure of an
// exception the program does not expect is one line of status 2.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/failure.hpp"
#include "base/errors.hpp"
#include "support/korva_run.hpp"
#include "support/sanitizers.hpp"
#include "support/scratch.hpp"

using namespace korva_test;

namespace {

const std::string homogeneous = "2\n5 -5000 5000\n4 -5000 5000\n'out/'\n1 1 1 1\nd.dat e.dat s.dat t.dat\n1\n"
                                "1 1.0 -2000 -1000 1000 4000 3000 30 60 90\n0\n0.0 3e10 3e10\n";
const std::string layered = "2\n5 -5000 5000\n4 -5000 5000\n'out/'\n1 1 1 1\nd.dat e.dat s.dat t.dat\n1\n"
                            "1 1.0 -2000 -1000 1000 4000 3000 30 60 90\n1\n'grn/' ss.dat ds.dat cl.dat\n";
const std::string hsgrn = KORVA_HSGRN_BINARY, grn = KORVA_GRN_BINARY, coulomb = KORVA_COULOMB_BINARY;
const std::vector<std::string> grid = {"--zrec", "0", "--r", "0", "20000", "21", "--zs", "0", "8000", "9"};

struct program_run {
  const char* name;
  std::string binary;
  std::vector<std::string> args;
};

// The GNU runtime reads 2^31 as a negative int (it aborted the layered run
// with std::length_error, and ended the others with status 1 and no
// message); 100000 is more than a process may have on most machines; both
// are held at four threads per processor.
TEST(ThreadSettings, EveryProgramCapsATeamItCannotCreateWithANote) {
  scratch_dir dir;
  dir.write("h.inp", homogeneous);
  dir.write("l.inp", layered);
  std::filesystem::create_directories(dir / "out");
  dir.write("crust.mod", "0 3000 1700 2300\n2000 6000 3460 2700\n30000 8000 4600 3300\n");
  std::vector<std::string> hs = {"--lambda", "3e10", "--mu", "3e10"};
  hs.insert(hs.end(), grid.begin(), grid.end());
  hs.insert(hs.end(), {"--out", "grn"});
  ASSERT_EQ(run_program(hsgrn, hs, dir.path().string()).status, 0);
  std::vector<std::string> layers = {"crust.mod"};
  layers.insert(layers.end(), grid.begin(), grid.end());
  layers.insert(layers.end(), {"--out", "grn2"});
  const std::vector<program_run> runs = {
      {"korva", KORVA_BINARY, {"h.inp"}},
      {"korva", KORVA_BINARY, {"l.inp"}},
      {"korva-hsgrn", hsgrn, hs},
      {"korva-grn", grn, layers},
      {"korva-coulomb",
       coulomb,
       {"--input", "h.inp", "--receiver", "0", "90", "0", "--friction", "0.4", "--out", "c.dat"}},
  };
  for (const char* threads : {"OMP_NUM_THREADS=2147483648", "OMP_NUM_THREADS=100000"})
    for (const program_run& p : runs) {
      const run_result r = run_program(p.binary, p.args, dir.path().string(), "", 300, {threads});
      const std::string what = std::string(threads) + " " + p.name + " " + p.args[0];
      EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
      EXPECT_NE(r.err.find(std::string(p.name) + ": note: computing on "), std::string::npos) << what << "\n" << r.err;
      EXPECT_EQ(r.err.find("libgomp"), std::string::npos) << what << "\n" << r.err;
    }
}

// glibc's heap arenas reserve 64 MiB of address space each: under a limit of
// 2 GiB, 48 threads' arenas would take 3 GiB and leave the run's tables none.
TEST(ThreadSettings, ManyThreadsUnderALimitOnTheAddressSpaceLeaveTheRunItsRoom) {
#ifdef KORVA_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#endif
  scratch_dir dir;
  dir.write("crust.mod", "0 3000 1700 2300\n2000 6000 3460 2700\n30000 8000 4600 3300\n");
  const run_result r = run_program(
      grn, {"crust.mod", "--zrec", "0", "--r", "0", "100000", "2001", "--zs", "0", "40000", "101", "--out", "g"},
      dir.path().string(), "", 300, {"OMP_NUM_THREADS=48"}, {{RLIMIT_AS, 2ULL << 30}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("g/ss.dat")) << r.err;
}

// What reaches a main: the library's two failures keep their kinds, any
// other exception is an internal error of status 2, never an abort.
TEST(Failure, EveryExceptionBecomesAFailureWithAStatus) {
  struct row {
    std::exception_ptr e;
    korva::failure::kind kind;
    std::string message;
    int status;
  };
  const std::vector<row> rows = {
      {std::make_exception_ptr(korva::stop_error(" bad record")), korva::failure::kind::stop, " bad record", 1},
      {std::make_exception_ptr(korva::io_error("cannot open 'a'")), korva::failure::kind::io, "cannot open 'a'", 2},
      {std::make_exception_ptr(std::bad_alloc()), korva::failure::kind::memory, "out of memory", 2},
      {std::make_exception_ptr(std::length_error("vector")), korva::failure::kind::io, "internal error: vector", 2},
      {std::make_exception_ptr(42), korva::failure::kind::io, "internal error: an exception of unknown type", 2},
  };
  for (const row& r : rows) {
    const korva::failure f = korva::failure_of(r.e);
    EXPECT_EQ(f.what, r.kind) << r.message;
    EXPECT_EQ(f.message, r.message);
    EXPECT_EQ(korva::report(f, "korva-test"), r.status) << r.message;
  }
}

} // namespace
