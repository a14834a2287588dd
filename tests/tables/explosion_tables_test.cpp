// The optional fourth table (the explosion) and the source constants: where
// their values go, the header checked like the others', the constants'
// refusals, the writer's round trip, and a three-table set read as before.
#include <gtest/gtest.h>

#include <fstream>

#include "base/errors.hpp"
#include "generators/halfspace.hpp"
#include "generators/table_files.hpp"
#include "layered/layered_fixture.hpp"
#include "tables/green_tables.hpp"
#include "tables/prepared_tables.hpp"
#include "tables/source_constants.hpp"

namespace korva::test {
namespace {

// Distances 0, 1000 and 2000 m, source depths 1000, 2000 and 3000 m. The observation depth of 500
// m lies off the depth grid, so the reader has no zero-distance values to replace, and the tests
// can expect the values at distance 0 as they were written.
green_header small_grid() {
  green_header h;
  h.nr = 3, h.rmin = 0, h.rmax = 2000;
  h.nzs = 3, h.zsmin = 1000, h.zsmax = 3000;
  h.zrec0 = 500, h.lambda = 3.2e10, h.mu = 2.9e10;
  return h;
}

// Encodes source, depth, distance and component in one number, so a misplaced value shows where it
// came from: i = 2, j = 1, v = 3 gives 124.25 plus 1000 times the source's enum value. The quarter
// keeps it from ever equalling the 0 of an unfilled place.
double distinct(green_source s, int i, int j, int v) {
  return 1 + v + 10 * i + 100 * j + 1000 * static_cast<int>(s) + 0.25;
}

using ExplosionTables = scratch_dir;

// Only names the files; the explosion table must have been written to ex.dat before the set is
// read.
green_table_files with_explosion(const std::array<std::string, 3>& p, const std::filesystem::path& dir,
                                 const std::string& constants = "") {
  return {p, (dir / "ex.dat").string(), constants};
}

TEST_F(ExplosionTables, FourTablesFillPlacesOf36AndThreeKeepPlacesOf28) {
  const green_header h = small_grid();
  write_tables(h, distinct);
  write_table(dir / "ex.dat", h, green_source::explosion, distinct);
  discard_sink quiet;
  const green_tables g = *read_green_table_set(with_explosion(paths(), dir), quiet);
  ASSERT_TRUE(g.has_explosion());
  ASSERT_EQ(g.place, explosion_place_size);
  // Runs over the padded extent nrp x nzp, not just the 3 x 3 grid, so the places beyond the grid
  // are compared with zero too.
  for (int j = 0; j < g.nzp; ++j)
    for (int i = 0; i < g.nrp; ++i) {
      double expected[explosion_place_size] = {};
      if (i < h.nr && j < h.nzs)
        for (green_source s :
             {green_source::strike_slip, green_source::dip_slip, green_source::clvd, green_source::explosion}) {
          const record_layout& l = layout_of(s);
          for (int v = 0; v < l.count; ++v) expected[l.offset[static_cast<size_t>(v)]] = distinct(s, i, j, v);
        }
      for (int m = 0; m < explosion_place_size; ++m) ASSERT_EQ(g.at(i, j)[m], expected[m]) << i << " " << j << " " << m;
    }
  // ex.dat still lies in the directory, but this call is given three paths only and must not pick
  // it up.
  const green_tables three = *read_green_tables(paths(), quiet);
  EXPECT_FALSE(three.has_explosion());
  EXPECT_EQ(three.place, place_size);
  EXPECT_TRUE(three.sources.empty());
}

TEST_F(ExplosionTables, TheExplosionHeaderMustEqualTheStrikeSlipOne) {
  const green_header h = small_grid();
  write_tables(h, distinct);
  discard_sink quiet;
  const struct {
    void (*change)(green_header&);
    const char* message;
  } cases[] = {
      {[](green_header& c) { c.rmax = 2001; }, " Error in korgrn: different grids in Green functions!"},
      {[](green_header& c) { c.mu = 3e10; }, " Error in korgrn: different Lame const. in Green fcts!"},
      {[](green_header& c) { c.zrec0 = 0; }, " Error in korgrn: different obs.depth in Green fcts!"},
  };
  for (const auto& c : cases) {
    green_header other = h;
    c.change(other);
    // The body and the three other tables keep h, so the fourth header is the only thing that can
    // be refused. Starting from a new copy of h each time keeps one case's change out of the next.
    write_table(dir / "ex.dat", h, green_source::explosion, distinct, header_line(other));
    try {
      read_green_table_set(with_explosion(paths(), dir), quiet);
      ADD_FAILURE() << c.message;
    } catch (const stop_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(ExplosionTables, SourceConstantsAreReadAndCheckedAgainstTheGrid) {
  const green_header h = small_grid();
  write_tables(h, distinct);
  discard_sink quiet;
  auto constants = [&](const std::string& body) {
    std::ofstream(dir / "sources.dat") << "# zs lambda mu\n" << body;
    return read_green_table_set({paths(), "", (dir / "sources.dat").string()}, quiet);
  };
  const green_tables g = *constants("1000 3e10 2e10\n2000 4e10 3e10\n3000 5e10 4e10\n");
  ASSERT_EQ(g.sources.zs.size(), 3u);
  // The nearest grid depth; half-way, the deeper one (an interface belongs to the layer below).
  EXPECT_EQ(source_medium_at(g.sources, h.zsmin, g.dzs, 1400).mu, 2e10);
  EXPECT_EQ(source_medium_at(g.sources, h.zsmin, g.dzs, 1500).mu, 3e10);
  // Depths outside the grid take the nearest end: 9000 m would be 8 steps below the first depth,
  // but the last index is 2; 0 m takes index 0.
  EXPECT_EQ(source_medium_at(g.sources, h.zsmin, g.dzs, 9000).mu, 4e10);
  EXPECT_EQ(source_medium_at(g.sources, h.zsmin, g.dzs, 0).mu, 2e10);
  const struct {
    const char* body;
    const char* message;
  } bad[] = {
      {"1000 3e10 2e10\n2000 4e10 3e10\n", "2 source depths, the tables have 3"},
      {"1000 3e10 2e10\n2000 4e10 3e10\n3000 5e10 4e10\n4000 1 1\n", "line 5: more lines than the 3 source depths"},
      {"1000 3e10 2e10\n2500 4e10 3e10\n3000 5e10 4e10\n",
       "line 3: source depth 2500 m, but the tables' depth 2 is 2000 m"},
      {"1000 3e10 2e10\n2000 4e10 -3e10\n3000 5e10 4e10\n",
       "line 3: lambda 4e+10 Pa and mu -3e+10 Pa describe no elastic"},
      {"1000 3e10 2e10\n2000 4e10\n3000 5e10 4e10\n",
       "line 3: expected three finite numbers zs lambda mu, found '2000 4e10'"},
      {"1000 3e10 2e10\n2000 nan 3e10\n3000 5e10 4e10\n", "line 3: expected three finite numbers"},
  };
  // Faults in the constants come as io_error, unlike the stop_error of a header mismatch, and the
  // text must name the file as well as the fault.
  for (const auto& c : bad) {
    try {
      constants(c.body);
      ADD_FAILURE() << c.body;
    } catch (const io_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("sources.dat"), std::string::npos) << e.what();
    }
  }
}

// The writer's four tables and constants read back: the explosion values to
// their nine digits, the constants exactly, and the three tables the bytes
// of a three-table run.
TEST_F(ExplosionTables, TheWrittenSetReadsBack) {
  green_header h = small_grid();
  // Raising nr and rmax together keeps the step at 4000 / 4 = 1000 m, which the 1000.0 * i below
  // relies on.
  h.nr = 5, h.rmax = 4000;
  const green_table_files files = with_explosion(paths(), dir, (dir / "sources.dat").string());
  write_halfspace_table_set(h, files);
  discard_sink quiet;
  const green_tables g = *read_green_table_set(files, quiet);
  ASSERT_TRUE(g.has_explosion());
  ASSERT_EQ(g.sources.zs.size(), 3u);
  for (int j = 0; j < h.nzs; ++j) {
    EXPECT_EQ(g.sources.zs[static_cast<size_t>(j)], 1000.0 * (j + 1));
    EXPECT_EQ(g.sources.lambda[static_cast<size_t>(j)], h.lambda);
    EXPECT_EQ(g.sources.mu[static_cast<size_t>(j)], h.mu);
    for (int i = 1; i < h.nr; ++i) {
      explosion_record rec{};
      halfspace_values(h, 1000.0 * i, 1000.0 * (j + 1), &rec);
      // Nine significant digits round by at most half a unit in the last, a relative 5e-9 when the
      // leading digits are near 1; the slight excess leaves room for double arithmetic. A value of
      // exactly 0 must come back as 0.
      for (int v = 0; v < 7; ++v)
        EXPECT_NEAR(g.at(i, j)[layout_of(green_source::explosion).offset[static_cast<size_t>(v)]], rec.ex[v],
                    5.0001e-9 * std::abs(rec.ex[v]));
    }
  }
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto four = paths();
  std::array<std::string, 3> three_text;
  // The bytes must be taken now, because the three-table writer below overwrites the same paths.
  for (size_t k = 0; k < 3; ++k) three_text[k] = bytes(four[k]);
  write_halfspace_tables(h, paths());
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(bytes(four[k]), three_text[k]) << k;
}

} // namespace
} // namespace korva::test
