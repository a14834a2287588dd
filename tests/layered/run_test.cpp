// Whole layered runs: tables written by korva-hsgrn, read by korva, the
// terminal lines of the route, the closing banner with the warning count, and
// result files that do not depend on the thread count.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

#ifdef KORVA_HSGRN_BINARY
void write_tables(const scratch_dir& dir) {
  std::filesystem::create_directories(dir / "grn");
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
  const auto first = std::find(lines.begin(), lines.end(), " ... input data successful ...");
  ASSERT_NE(first, lines.end()) << r.out;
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
  ASSERT_GE(lines.end() - first, static_cast<long>(expected.size()));
  EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(expected.size())), expected);
  const std::string banner = " " + std::string(52, '#') + "\n" +
                             "      Sorry, there have been           5  warnings.      \n" +
                             "              Results may be inaccurate!             \n" + " " + std::string(52, '#') +
                             "\n";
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
    const run_result r1 = run_korva(one, "run.inp", "OMP_NUM_THREADS=1");
    const run_result r6 = run_korva(many, "run.inp", "OMP_NUM_THREADS=6");
    ASSERT_EQ(r1.status, 0) << r1.err;
    EXPECT_EQ(r1.out, r6.out);
    for (const char* f : {"d.dat", "s.dat", "t.dat", "u.dat"}) EXPECT_TRUE(one.read(f) == many.read(f)) << f;
    if (!shallow) {
      EXPECT_NE(r1.out.find("#        Successful computations with KORVA        #"), std::string::npos);
    }
  }
#endif
}

} // namespace
