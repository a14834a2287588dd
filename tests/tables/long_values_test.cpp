// Values written with many digits read the same wherever they fall in the
// file, also across the boundary of the blocks the body is read in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "layered/layered_fixture.hpp"
#include "tables/green_tables.hpp"

namespace korva::test {
namespace {

double value_of(green_source s, int i, int j, int v) { return (1 + v + 7 * i + 13 * j + 101 * int(s)) / 3.0; }

// The same table with every mantissa padded by zeros to about 1000 characters:
// 11 MB of body, so that values straddle a 4 MiB block boundary.
void write_padded(const std::filesystem::path& file, const green_header& h, green_source s) {
  std::ofstream out(file);
  out << header_line(h) << "\n";
  const std::string zeros(1000, '0');
  char text[40];
  for (int j = 0; j < h.nzs; ++j)
    for (int i = 0; i < h.nr; ++i) {
      for (int v = 0; v < layout_of(s).count; ++v) {
        std::snprintf(text, sizeof text, "%.17e", value_of(s, i, j, v));
        std::string t = text;
        t.insert(t.find('e'), zeros);
        out << (v ? " " : "") << t;
      }
      out << "\n";
    }
}

using LongValues = scratch_dir;

TEST_F(LongValues, ReadAlikeAcrossBlockBoundaries) {
  green_header h;
  h.nr = 100;
  h.rmin = 0;
  h.rmax = 9900;
  h.nzs = 11;
  h.zsmin = 0;
  h.zsmax = 10000;
  h.zrec0 = 0;
  h.lambda = 3e10;
  h.mu = 3e10;
  auto p = paths();
  write_padded(p[0], h, green_source::strike_slip);
  write_padded(p[1], h, green_source::dip_slip);
  write_padded(p[2], h, green_source::clvd);
  ASSERT_GT(std::filesystem::file_size(p[0]), size_t(8) << 20);

  green_tables g;
  terminal_of([&] { g = *read_green_tables(p); });
  int mismatches = 0;
  for (green_source s : {green_source::strike_slip, green_source::dip_slip, green_source::clvd}) {
    const record_layout& layout = layout_of(s);
    for (int j = 0; j < h.nzs; ++j)
      for (int i = 0; i < h.nr; ++i)
        for (int v = 0; v < layout.count; ++v) {
          char text[40];
          // The observation plane lies on the first source depth: the
          // tables come with the second distance's values at r = 0 there.
          const int from = i == 0 && j == 0 ? 1 : i;
          std::snprintf(text, sizeof text, "%.17e", value_of(s, from, j, v));
          double want = std::strtod(text, nullptr);
          mismatches += g.at(i, j)[layout.offset[size_t(v)]] != want;
        }
  }
  EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace korva::test
