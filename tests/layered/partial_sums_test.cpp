// No partial sum passed off as a result: the share of the sources each
// station misses, counted against the geometry by hand, and the flags that
// mark partial sums and singular pairs. The crust of examples/crust.mod with
// tables too short (10 km) and too shallow (4 km) for a fault 1 to 6 km deep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/diagnostics.hpp"
#include "generators/earth_model.hpp"
#include "generators/memory_runs.hpp"
#include "layered/coverage.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "layered_fixture.hpp"
#include "support/korva_run.hpp"
#include "support/scratch.hpp"

namespace korva::test {
namespace {

earth_model crust() {
  std::vector<earth_layer> l(4);
  const double rows[4][4] = {
      {0, 3000, 1600, 2200}, {2000, 5800, 3350, 2700}, {15000, 6500, 3750, 2900}, {30000, 8000, 4500, 3300}};
  for (int k = 0; k < 4; ++k) l[k].top = rows[k][0], l[k].vp = rows[k][1], l[k].vs = rows[k][2], l[k].rho = rows[k][3];
  return make_earth_model("crust", l);
}

const prepared_tables& short_shallow_tables() {
  static const prepared_tables t = [] {
    green_header g;
    g.rmin = 0, g.rmax = 10000, g.nr = 41;   // dr = 250
    g.zsmin = 0, g.zsmax = 4000, g.nzs = 17; // dzs = 250
    return stack_tables(crust(), g, {});
  }();
  return t;
}

// A vertical strike-slip fault along x from 0 to 4 km, 1 to 6 km deep: 16
// patches of 250 m along strike (centres x = 125, 375, ..., 3875) and 20 down
// dip (centres 1125, ..., 5875), all of the same potency; the 8 rows below
// 4 km are too deep.
const rectangle fault{1, 0, 0, 1000, 4000, 5000, 0, 90, 180, 0};

TEST(PartialSums, SharesSkippedAgainstACountByHand) {
  const prepared_tables& t = short_shallow_tables();
  discard_sink quiet;
  const point_sources ps = kordisc(std::span(&fault, 1), t->grid.zsmin, t->grid.zsmax, t->dr, t->dzs, quiet);
  ASSERT_EQ(ps.size(), 320u);
  // Each station and its share by hand:
  //  (2000, 3000): every source within 10 km, the 8 deep rows of 20 missed: 8/20;
  //  (-3000, 9000): sources with x > 1358.9 m lie beyond 10 km (11 of the
  //     16 columns, all 20 rows), of the other 5 columns the 8 deep rows:
  //     (220 + 40) / 320;
  //  (-20000, 0): every source beyond the tables: 1.
  struct row {
    double x, y, share;
  };
  const row rows[] = {{2000, 3000, 8.0 / 20}, {-3000, 9000, 260.0 / 320}, {-20000, 0, 1}};
  std::vector<double> x, y;
  for (const row& r : rows) x.push_back(r.x), y.push_back(r.y);
  const stations st = station_arrays(x.data(), y.data(), 3);
  result_columns plain(3), asked(3);
  std::vector<double> skipped(3, -1);
  std::vector<std::uint32_t> flags(3, 0);
  superpose(t, ps, st, 0, 3, plain.view(), quiet);
  superpose(t, ps, st, 0, 3, asked.view(), quiet, nullptr, instruction_set::automatic,
            {skipped.data(), flags.data(), false});
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(skipped[static_cast<size_t>(k)], rows[k].share, 1e-14) << k;
    EXPECT_EQ(flags[static_cast<size_t>(k)], flag_partial) << k;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(asked.view().disp(k, c), plain.view().disp(k, c)); // the same sums
  }

  // The check before computing finds the same: 128 of 320 too deep, and the
  // farthest station 20 km plus the fault's far end away.
  const table_coverage c = coverage_of(*t, std::span(&fault, 1), {}, std::span(&st, 1));
  ASSERT_EQ(c.rects.size(), 1u);
  EXPECT_EQ(c.rects[0].sources, 320u);
  EXPECT_EQ(c.rects[0].deeper, 128u);
  EXPECT_EQ(c.stations_beyond, 2);
  EXPECT_NEAR(c.farthest, std::hypot(20000 + 3875, 0), 1e-6);
  const std::string names[] = {"main"};
  EXPECT_EQ(missing_text(c, *t, names),
            "rectangle 'main': 128 of 320 point sources deeper than the tables' 4 km; 2 "
            "stations up to 23.875 km from a source need rmax >= 24 km (the tables' 10 km)");
  EXPECT_EQ(covering_command(c, *t, "crust.mod"),
            "korva-grn crust.mod --zrec 0 --r 0 24000 97 --zs 0 6000 25 --out DIR");
}

// Within one distance step of a source one depth step from the observation
// depth the pair takes the first distance's values: a station 100 m due
// north of a source 125 m deep sees the displacement of the station right
// above it, and is flagged near_source; without the rule it is not.
TEST(PartialSums, SingularPairsTakeTheFirstDistance) {
  const prepared_tables& t = short_shallow_tables();
  point_sources ps;
  ps.push_back(0, 0, 125, {0.3, 1, 0.2, -0.5, 0.7});
  const double x[] = {0, 100, 600}, y[] = {0, 0, 0};
  const stations st = station_arrays(x, y, 3);
  discard_sink quiet;
  result_columns rule(3), plain(3);
  std::vector<std::uint32_t> flags(3, 0);
  superpose(t, ps, st, 0, 3, rule.view(), quiet, nullptr, instruction_set::automatic, {nullptr, flags.data(), true});
  superpose(t, ps, st, 0, 3, plain.view(), quiet);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(rule.view().disp(1, c), rule.view().disp(0, c));
    EXPECT_EQ(rule.view().disp(2, c), plain.view().disp(2, c)); // beyond one step: as before
  }
  EXPECT_NE(plain.view().disp(1, 0), plain.view().disp(0, 0));
  EXPECT_EQ(flags[0], flag_near_source);
  EXPECT_EQ(flags[1], flag_near_source);
  EXPECT_EQ(flags[2], 0u);
}

#ifdef KORVA_HSGRN_BINARY
// The classic input file on tables too short and too shallow: its standard
// output, warnings and status as ever, and on standard error the notes of
// what the sums missed. The two thrusts of examples/layered.inp reach from 1
// to 7 km depth at a uniform row spacing, so by hand half of each one's
// potency lies below the tables' 4 km; every station of its grid has
// sources beyond 10 km.
TEST(PartialSums, TheClassicRunNotesWhatItsSumsMissed) {
  korva_test::scratch_dir dir;
  std::ifstream in(std::string(KORVA_SOURCE_DIR) + "/examples/layered.inp");
  std::stringstream text;
  text << in.rdbuf();
  dir.write("layered.inp", text.str());
  const korva_test::run_result t = korva_test::run_program(
      KORVA_HSGRN_BINARY, {"--lambda", "3e10",   "--mu",   "3e10",  "--zrec", "0", "--r",   "0",
                           "10000",    "41",     "--zs",   "0",     "4000",   "9", "--out", "examples/results/grn",
                           "--names",  "ss.grn", "ds.grn", "cl.grn"},
      dir.path().string());
  ASSERT_EQ(t.status, 0) << t.err;
  std::filesystem::create_directories(dir.path() / "examples/results");
  const korva_test::run_result r = korva_test::run_korva(dir, "layered.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Sorry, there have been"), std::string::npos);
  EXPECT_EQ(r.out.find("note"), std::string::npos) << "the notes go to standard error only";
  const std::vector<std::string> notes = korva_test::lines_of(r.err);
  ASSERT_EQ(notes.size(), 3u) << r.err;
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(notes[static_cast<size_t>(k)].rfind("korva: note: rectangle " + std::to_string(k + 1) + ": ", 0), 0u)
        << notes[static_cast<size_t>(k)];
    EXPECT_NE(notes[static_cast<size_t>(k)].find("outside the tables' depths 0 to 4000 m (50 % of its potency)"),
              std::string::npos)
        << notes[static_cast<size_t>(k)];
  }
  EXPECT_EQ(notes[2].rfind("korva: note: 2601 of 2601 stations miss the pairs beyond the tables' last distance "
                           "10000 m; they need rmax >= ",
                           0),
            0u)
      << notes[2];
}
#endif

} // namespace
} // namespace korva::test
