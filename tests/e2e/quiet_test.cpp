// --quiet: the programs as a script runs them. Standard output keeps only the
// warnings and their summary lines (nothing at all for a run without
// warnings), standard error the errors and one "wrote PATH" line per file
// written; the files are the bytes a run without --quiet writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/korva_run.hpp"
#include "support/scratch.hpp"

using namespace korva_test;

namespace {

namespace fs = std::filesystem;

// The homogeneous grid example in a fresh directory, where its tables go.
void copy_grid_example(const scratch_dir& dir) {
  fs::create_directories(dir.path() / "examples/results");
  fs::copy_file(fs::path(KORVA_SOURCE_DIR) / "examples/grid.inp", dir.path() / "examples/grid.inp");
}

const char* const grid_tables[] = {"examples/results/grid-disp.dat", "examples/results/grid-strn.dat",
                                   "examples/results/grid-strs.dat", "examples/results/grid-tilt.dat"};

std::string wrote(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& p : paths) text += "wrote " + p + "\n";
  return text;
}

TEST(Quiet, HomogeneousExamplePrintsNothingAndWritesTheSameTables) {
  scratch_dir loud, quiet, typed;
  for (const scratch_dir* d : {&loud, &quiet, &typed}) copy_grid_example(*d);
  const run_result l = run_korva(loud.path().string(), "", 120, {}, {"examples/grid.inp"});
  ASSERT_EQ(l.status, 0) << l.err;
  // The file on the command line, and the name typed without a prompt.
  const run_result q = run_korva(quiet.path().string(), "", 120, {}, {"--quiet", "examples/grid.inp"});
  const run_result t = run_korva(typed.path().string(), "examples/grid.inp\n", 120, {}, {"--quiet"});
  const std::vector<std::string> paths(std::begin(grid_tables), std::end(grid_tables));
  for (const run_result* r : {&q, &t}) {
    EXPECT_EQ(r->status, 0);
    EXPECT_EQ(r->out, "");
    EXPECT_EQ(r->err, wrote(paths));
  }
  for (const char* table : grid_tables) {
    EXPECT_EQ(quiet.read(table), loud.read(table)) << table;
    EXPECT_EQ(typed.read(table), loud.read(table)) << table;
  }
}

// A layered run whose tables reach 5 km, with stations to 20 km: the floods
// of skipped pairs are the only lines; the note on the point rectangle, the
// steps' lines and the banners are left out.
TEST(Quiet, LayeredRunShowsOnlyItsWarnings) {
  scratch_dir dir;
  const std::string hsgrn = std::string(KORVA_HSGRN_BINARY) + " --lambda 3e10 --mu 3e10 --zrec 0 --r 0 5000 11 " +
                            "--zs 0 10000 11 --out '" + dir.slash() + "grn' > /dev/null";
  ASSERT_EQ(std::system(hsgrn.c_str()), 0);
  // 9 x 9 stations over +-20 km, 5 km apart: the origin and its four
  // neighbours on the axes lie within the tables' 5 km, the other 76 beyond.
  dir.write("run.inp", "2\n9 -20000 20000\n9 -20000 20000\n'./'\n1 0 0 0\nd.dat s t u\n1\n"
                       "1 1e9 0 0 3000 0 0 0 90 0\n1\n'grn/' ss.dat ds.dat cl.dat\n");
  const run_result loud = run_korva(dir.path().string(), "run.inp\n");
  ASSERT_EQ(loud.status, 0) << loud.err;
  const std::string table = dir.read("d.dat");
  const run_result r = run_korva(dir.path().string(), "", 60, {}, {"--quiet", "run.inp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const int far = 81 - 5;
  std::string expected;
  for (int k = 0; k < 10; ++k) expected += "  Warning: too large distances ignored!\n";
  expected += " ... " + std::to_string(far - 10) + " more: Warning: too large distances ignored!\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "wrote ./d.dat\n");
  EXPECT_EQ(dir.read("d.dat"), table);
  // They are the warning lines of the run without --quiet, in its order.
  std::string warnings;
  for (const std::string& line : lines_of(loud.out))
    if (line.find("Warning:") != std::string::npos) warnings += line + "\n";
  EXPECT_EQ(warnings, expected);
}

// A failure prints as without --quiet, on standard error, and nothing else.
TEST(Quiet, AFailureIsReportedAsAlways) {
  scratch_dir dir;
  dir.write("bad.inp", "\n# a comment\n7\n");
  const run_result r = run_korva(dir.path().string(), "", 60, {}, {"--quiet", "bad.inp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "STOP  Error in input file: wrong input for ixyrec!\n"
                   "korva: bad.inp, line 3: the observation mode (record 1) is 7; 0, 1 or 2 expected\n");
}

// The table programs write nothing on standard output and name each file of
// the set once it is in place.
TEST(Quiet, TablePrograms) {
  scratch_dir dir;
  dir.write("crust.mod", "0 3000 1600 2200\n2000 5800 3350 2700\n");
  const std::vector<std::string> grid = {"--zrec", "0", "--r", "0", "5000", "6", "--zs", "0", "4000", "5"};
  struct program_case {
    const char* binary;
    std::vector<std::string> args;
    std::vector<std::string> written;
  } cases[] = {
      {KORVA_HSGRN_BINARY,
       {"--quiet", "--lambda", "3e10", "--mu", "3e10", "--out", "hs", "--explosion"},
       {"hs/ss.dat", "hs/ds.dat", "hs/cl.dat", "hs/ex.dat", "hs/sources.dat"}},
      {KORVA_GRN_BINARY, {"crust.mod", "--out", "grn/", "--quiet"}, {"grn/ss.dat", "grn/ds.dat", "grn/cl.dat"}},
  };
  for (program_case& c : cases) {
    SCOPED_TRACE(c.binary);
    c.args.insert(c.args.end(), grid.begin(), grid.end());
    const run_result r = run_program(c.binary, c.args, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, wrote(c.written));
    for (const std::string& p : c.written) EXPECT_TRUE(dir.exists(p)) << p;
  }
}

} // namespace
