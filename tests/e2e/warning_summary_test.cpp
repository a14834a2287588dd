// Floods of one diagnostic end as ten lines and a count: a layered run whose
// tables reach only part of the grid skips millions of pairs on large grids,
// and a station plane above the surface repeats its line for every pair. The
// terminal shows the first ten of each kind, then, before the closing banner,
// one line per kind with the number left out; the banner still counts every
// warning.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/korva_run.hpp"
#include "support/scratch.hpp"

using namespace korva_test;

namespace {

int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  for (const auto& l : lines_of(text)) n += l == line;
  return n;
}

// A side x side grid from -half to half in both directions.
std::string grid_record(int side, double half) {
  const std::string axis = std::to_string(side) + " " + std::to_string(-half) + " " + std::to_string(half) + "\n";
  return "2\n" + axis + axis;
}

TEST(WarningSummary, LayeredFloodShowsTenAndCountsTheRest) {
  scratch_dir dir;
  // Tables reaching 5 km; a point source at the origin, 41 x 41 stations over
  // +-20 km: every station farther than 5 km is one skipped pair.
  const std::string hsgrn = std::string(KORVA_HSGRN_BINARY) + " --lambda 3e10 --mu 3e10 --zrec 0 --r 0 5000 11 " +
                            "--zs 0 10000 11 --out '" + dir.slash() + "grn' > /dev/null";
  ASSERT_EQ(std::system(hsgrn.c_str()), 0);
  const int side = 41;
  const double half = 20000;
  int far = 0;
  for (int iy = 0; iy < side; ++iy)
    for (int ix = 0; ix < side; ++ix) {
      const double x = -half + 2 * half * ix / (side - 1), y = -half + 2 * half * iy / (side - 1);
      far += std::hypot(x, y) > 5000;
    }
  dir.write("run.inp", grid_record(side, half) + "'./'\n0 0 0 0\na b c d\n1\n1 1e9 0 0 3000 0 0 0 90 0\n1\n" +
                           "'grn/' ss.dat ds.dat cl.dat\n");
  const run_result r = run_korva(dir.path().string(), "run.inp\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_lines(r.out, "  Warning: too large distances ignored!"), 10);
  const std::string summary = " ... " + std::to_string(far - 10) + " more: Warning: too large distances ignored!";
  EXPECT_EQ(count_lines(r.out, summary), 1) << r.out;
  // The summary stands just before the closing banner, which counts them all.
  const std::string banner = "      Sorry, there have been " + std::string(11 - std::to_string(far).size(), ' ') +
                             std::to_string(far) + "  warnings.      ";
  EXPECT_NE(r.out.find(summary + "\n ####################################################\n" + banner),
            std::string::npos)
      << r.out;
}

// An observation plane above the surface is refused before anything is
// computed (the route's reports of such stations, which the library still
// computes, are tests/sequence/above_surface_test.cpp).
TEST(WarningSummary, AnObservationPlaneAboveTheSurfaceIsRefused) {
  scratch_dir dir;
  dir.write("run.inp", grid_record(20, 5000) + "'./'\n1 0 0 0\na b c d\n2\n" +
                           "1 1.0 -1000 0 2000 2000 1000 0 60 90\n2 1e6 0 0 3000 0 0 0 90 0\n0\n-1.0 3e10 3e10\n");
  const run_result r = run_korva(dir.path().string(), "run.inp\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("record 9 lies above the surface"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("POSITIVE Z"), std::string::npos);
  EXPECT_FALSE(dir.exists("a"));
}

} // namespace
