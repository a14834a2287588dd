// Whole layered runs: tables written by korva-hsgrn, read by korva, the
// terminal lines of the route, the closing banner with the warning count, and
// result files that do not depend on the thread count.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

#ifdef KORVA_HSGRN_BINARY
// The grid decides the counts expected later: 41 distances over 20000 m are 500 m apart and 11
// depths over 10000 m are 1000 m apart. The files go to grn below the scratch directory, where
// input() looks for them. A failed ASSERT here leaves only this helper; the calling test goes on.
void write_tables(const scratch_dir& dir) {
  const std::string cmd = "'" KORVA_HSGRN_BINARY "' --lambda 3.2e10 --mu 3.0e10 --zrec 0 --r 0 20000 41 "
                          "--zs 1000 11000 11 --out '" +
                          (dir / "grn").string() + "' --names ss.dat ds.dat cl.dat";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Five points on a line; a rectangle inside the depth grid and a point source
// at 950 m, above the grid (1000 m) by less than one depth step: the
// discretisation lets it pass, and the superposition ignores it at each of
// the five points.
std::string input(bool shallow_point) {
  // The count of sources ahead of the source lines must agree with the lines that follow, so both
  // depend on the same flag. The rectangle reaches from 2000 m down to 2000 + 4000 sin 60 = 5464
  // m, well inside the grid, so that only the point source can cause warnings.
  return std::string("2\n5 -4000 4000\n1 2000 2000\n'./'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n") +
         (shallow_point ? "2\n" : "1\n") + "1 1.0 -3000 -1000 2000 6000 4000 30 60 90\n" +
         (shallow_point ? "2 1.0 0 0 950 0 0 0 90 0\n" : "") + "1\n'grn/' 'ss.dat' 'ds.dat' 'cl.dat'\n";
}
#endif

TEST(LayeredRun, TerminalLinesAndTheWarningCountInTheClosingBanner) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  scratch_dir dir;
  write_tables(dir);
  dir.write("run.inp", input(true));
  const run_result r = run_korva(dir, "run.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  // Whatever is printed before this line is not compared; from here on the lines must match one by
  // one, in order.
  const auto first = std::find(lines.begin(), lines.end(), " ... input data successful ...");
  ASSERT_NE(first, lines.end()) << r.out;
  // The rectangle gives 6000 / 500 = 12 patches along strike and 4000 / 500 = 8 down dip, 96 in
  // all; the depth step of 1000 / sin 60 = 1155 m is larger than 500 m and does not count. The
  // point source adds one.
  const std::vector<std::string> expected = {
      " ... input data successful ...",
      " ... layered half-space model considered ...",
      " ... use the Green function approach ...",
      " ... read Green fcts for the strike-slip source ...",
      " ... read Green fcts for the dip-slip source ...",
      " ... read Green fcts for the clvd source ...",
      " ... read in Green fcts successful ...",
      " ... discretise the finite sources ...",
      " ... discretise rectangular plane sources:",
      " the  1. rectangle =>     96 point sources.",
      " the  2. rectangle =>      1 point sources.",
      " ------------------------------------------------",
      " the total number of point sources:      97",
      " ... superposition of all discrete point sources ...",
      "  Warning: too shallow sources ignored!",
      "  Warning: too shallow sources ignored!",
      "  Warning: too shallow sources ignored!",
      "  Warning: too shallow sources ignored!",
      "  Warning: too shallow sources ignored!",
  };
  // Without enough lines the range built below would run past the end of the vector.
  ASSERT_GE(lines.end() - first, static_cast<long>(expected.size()));
  EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(expected.size())), expected);
  // The 5 is one ignored source times five points. The banner has to be the very end of the
  // output.
  const std::string banner =
      " " + std::string(52, '#') + "\n" + "      Sorry, there have been           5  warnings.      \n" +
      "              Results may be inaccurate!             \n" + " " + std::string(52, '#') + "\n";
  // A shorter output would make the unsigned subtraction wrap and substr throw.
  ASSERT_GE(r.out.size(), banner.size());
  EXPECT_EQ(r.out.substr(r.out.size() - banner.size()), banner);
  // The tilt table has one line per point.
  EXPECT_EQ(lines_of(dir.read("u.dat")).size(), 3u + 5u);
#endif
}

TEST(LayeredRun, ResultFilesAndLinesDoNotDependOnTheThreadCount) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  for (bool shallow : {false, true}) {
    SCOPED_TRACE(shallow ? "with warnings" : "without warnings");
    scratch_dir one, many;
    write_tables(one);
    write_tables(many);
    one.write("run.inp", input(shallow));
    many.write("run.inp", input(shallow));
    // Separate directories keep the second run from overwriting the results of the first, while
    // the relative paths in both inputs stay identical. With the shallow source the comparison of
    // the output also covers the number and place of the warning lines.
    const run_result r1 = run_korva(one, "run.inp", "OMP_NUM_THREADS=1");
    const run_result r6 = run_korva(many, "run.inp", "OMP_NUM_THREADS=6");
    ASSERT_EQ(r1.status, 0) << r1.err;
    EXPECT_EQ(r1.out, r6.out);
    // Comparing inside EXPECT_TRUE reports just the file name on a mismatch, not the contents of
    // both files.
    for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) EXPECT_TRUE(one.read(f) == many.read(f)) << f;
    if (!shallow) {
      EXPECT_NE(r1.out.find("#        Successful computations with KORVA        #"), std::string::npos);
    }
  }
#endif
}

#ifdef KORVA_HSGRN_BINARY
// Runs in the scratch directory, so relative --out paths land there. The arguments are not quoted
// and the shell splits them at blanks; each call overwrites the captured output of the one before.
run_result run_hsgrn(const scratch_dir& dir, const std::string& args) {
  const std::string cmd =
      "cd '" + dir.path().string() + "' && '" KORVA_HSGRN_BINARY "' " + args + " > .stdout 2> .stderr";
  const int raw = std::system(cmd.c_str());
  run_result r;
  // A death by signal becomes 128 plus its number, which cannot be mistaken for the exit codes 0
  // and 2 that the tests expect.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  return r;
}
#endif

// Tables written for 241 distances (0 to 60 km in steps of 250 m) whose
// headers were edited to 240 distances up to 59 750 m: read as if the header
// were right, every depth row would start one record later than the one
// before, and the displacements would be off by more than their peak. The
// first value beyond the 240 x 5 records of the header is refused, with the
// file and its line.
TEST(LayeredRun, TablesWithMoreRecordsThanTheirHeaderAreRefused) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  scratch_dir dir;
  ASSERT_EQ(run_hsgrn(dir, "--lambda 3e10 --mu 3e10 --zrec 0 --r 0 60000 241 --zs 1000 20000 5 --out grn").status, 0);
  long header_line = 0;
  for (const char* name : {"ss.dat", "ds.dat", "cl.dat"}) {
    auto lines = lines_of(dir.read(std::string("grn/") + name));
    const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] != '#'; });
    ASSERT_EQ(*header, "241 0 60000 5 1000 20000 0 30000000000 30000000000");
    *header = "240 0 59750 5 1000 20000 0 30000000000 30000000000";
    header_line = header - lines.begin() + 1;
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    dir.write(std::string("grn/") + name, text);
  }
  dir.write("run.inp", "2\n5 -4000 4000\n1 2000 2000\n'./'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n1\n"
                       "1 1.0 -3000 -1000 2000 6000 4000 30 60 90\n1\n'grn/' 'ss.dat' 'ds.dat' 'cl.dat'\n");
  const run_result r = run_korva(dir, "run.inp");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "korva: grn/ss.dat, line " + std::to_string(header_line + 240 * 5 + 1) +
                       ": a value after the nzs x nr = 1200 records: the header does not describe the body\n");
  for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) EXPECT_FALSE(dir.exists(f)) << f;
#endif
}

// Tables that end with a closing line of text, as some programs write them,
// and with numbers after it: the text ends each table, and the results are
// those of the same tables without it.
TEST(LayeredRun, TablesWithAClosingLineGiveTheSameResults) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  scratch_dir plain, closed;
  write_tables(plain);
  write_tables(closed);
  for (const char* name : {"grn/ss.dat", "grn/ds.dat", "grn/cl.dat"})
    closed.write(name, closed.read(name) + "end of table\n1 2 3\n");
  plain.write("run.inp", input(false));
  closed.write("run.inp", input(false));
  const run_result a = run_korva(plain, "run.inp"), b = run_korva(closed, "run.inp");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) EXPECT_TRUE(plain.read(f) == closed.read(f)) << f;
#endif
}

TEST(Hsgrn, UsageHeaderAndRefusals) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  scratch_dir dir;
  const run_result help = run_hsgrn(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: korva-hsgrn --lambda L --mu M --zrec Z", 0), 0u) << help.out;

  write_tables(dir);
  const auto lines = lines_of(dir.read("grn/ss.dat"));
  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] != '#'; });
  ASSERT_NE(header, lines.end());
  EXPECT_EQ(*header, "41 0 20000 11 1000 11000 0 32000000000 30000000000");
  EXPECT_EQ(lines.end() - header, 1 + 41 * 11);
  EXPECT_EQ(lines_of(dir.read("grn/cl.dat")).size(), lines.size());

  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--lambda 3e10 --mu 3e10 --zrec 0 --r 0 1000 11 --out .",
       "--lambda, --mu, --zrec, --r, --zs and --out are all needed"},
      {"--lambda 3e10 --mu 3e10 --zrec 0 --r 0 1000 1 --zs 0 10 2 --out .",
       "--r: the number of distances must be from 2 to 10000, not 1"},
      {"--lambda 3e10 --mu 3e10 --zrec 0 --r 0 1000 11 --zs 10 10 2 --out .",
       "--zs: source depths run from a first >= 0 to a last one below it, not from 10 to 10"},
      {"--lambda 3e10 --mu 0 --zrec 0 --r 0 1000 11 --zs 0 10 2 --out .",
       "--lambda, --mu: the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0"},
      {"--lambda x --mu 3e10", "--lambda: not a number: 'x'"},
      {"--lambda 3e10 --mu 3e10 --zrec 0 --r 0 1000 11 --zs 0 10 2 --out plain/sub",
       "cannot make the directory 'plain/sub'"},
      {"--frobnicate", "unknown option '--frobnicate'"},
  };
  dir.write("plain", "a file, not a directory");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const run_result r = run_hsgrn(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(std::string("korva-hsgrn: ") + c.message, 0), 0u) << r.err;
  }
#endif
}

// --explosion: the fourth table under the fourth name of --names, its header
// the strike-slip table's, sources.dat with one line per source depth; a
// table set of three is the bytes it was; an input file (three tables) runs
// on the set of four as on three.
TEST(Hsgrn, ExplosionWritesTheFourthTableAndTheSourceConstants) {
#ifndef KORVA_HSGRN_BINARY
  GTEST_SKIP() << "korva-hsgrn is not built";
#else
  scratch_dir dir;
  const std::string grid = "--lambda 3.2e10 --mu 3.0e10 --zrec 0 --r 0 20000 41 --zs 1000 11000 11 ";
  ASSERT_EQ(run_hsgrn(dir, grid + "--out three").status, 0);
  const run_result r = run_hsgrn(dir, grid + "--names a.dat b.dat c.dat e.dat --out four --explosion");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"a.dat", "b.dat", "c.dat"})
    EXPECT_EQ(dir.read(std::string("four/") + name), dir.read(std::string("three/") + (name[0] == 'a'   ? "ss.dat"
                                                                                       : name[0] == 'b' ? "ds.dat"
                                                                                                        : "cl.dat")))
        << name;
  auto data_lines = [&](const std::string& file) {
    auto lines = lines_of(dir.read(file));
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l[0] == '#'; }),
                lines.end());
    return lines;
  };
  const auto ex = data_lines("four/e.dat"), ss = data_lines("four/a.dat");
  ASSERT_EQ(ex.size(), 1u + 41 * 11);
  EXPECT_EQ(ex[0], ss[0]);
  const auto constants = data_lines("four/sources.dat");
  ASSERT_EQ(constants.size(), 11u);
  EXPECT_EQ(constants[0], "1000 32000000000 30000000000");
  EXPECT_EQ(constants[10], "11000 32000000000 30000000000");

  const run_result usage = run_hsgrn(dir, "--help");
  EXPECT_NE(usage.out.find("--explosion"), std::string::npos);
  const run_result short_names = run_hsgrn(dir, grid + "--explosion --out x --names a b c");
  EXPECT_EQ(short_names.status, 2);
  EXPECT_NE(short_names.err.find("--names SS DS CL EX"), std::string::npos) << short_names.err;
#endif
}

} // namespace
