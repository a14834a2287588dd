// Stations above the surface: the program refuses an observation plane above
// it, but the route computes such stations when the library or Python asks
// (dc3d and dc3d0 report each evaluation), and what a terminal shows of those
// reports is the same on one thread as on many: ten lines of each kind in
// station order, then a line that counts the rest.
#include <gtest/gtest.h>

#include <omp.h>

#include <string>
#include <vector>

#include "sequence/route.hpp"
#include "sequence/transcript.hpp"

namespace korva {
namespace {

class text_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override { all += std::string(text) + "\n"; }
  void report(diag, std::int64_t) override {}
  std::string all;
};

// 20 x 20 stations 1 m above the surface, a finite and a point rectangle.
std::string transcript_on(int threads) {
  std::vector<double> x, y;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) x.push_back(-5000 + 500.0 * i), y.push_back(-5000 + 500.0 * j);
  const std::vector<rectangle> rects = {{1.0, -1000, 0, 2000, 2000, 1000, 0, 60, 90},
                                        {1e6, 0, 0, 3000, 0, 0, 0, 90, 0}};
  const earth e{homogeneous_earth{rects, {3e10, 3e10}, -1.0}};
  result_columns out(400);
  text_sink text;
  transcript_counts counts;
  transcript t(text, counts);
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  compute(e, station_arrays(x.data(), y.data(), 400), 0, 400, out.view(), t);
  omp_set_num_threads(before);
  t.close();
  EXPECT_EQ(counts.warnings, 0); // these are no warnings
  return text.all;
}

// Whole lines equal to line.
int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  const std::string whole = "\n" + line + "\n";
  for (std::size_t at = 0; (at = ("\n" + text).find(whole, at)) != std::string::npos; at += whole.size() - 1) ++n;
  return n;
}

TEST(AboveTheSurface, TenLinesOfEachKindInStationOrderOnAnyNumberOfThreads) {
  const std::string one = transcript_on(1);
  EXPECT_EQ(count_lines(one, " ** POSITIVE Z WAS GIVEN IN SUB-DC3D"), 10) << one;
  EXPECT_EQ(count_lines(one, "0** POSITIVE Z WAS GIVEN IN SUB-DC3D0"), 10);
  EXPECT_EQ(count_lines(one, " ... 390 more: ** POSITIVE Z WAS GIVEN IN SUB-DC3D"), 1) << one;
  EXPECT_EQ(count_lines(one, " ... 390 more: 0** POSITIVE Z WAS GIVEN IN SUB-DC3D0"), 1) << one;
  for (int threads : {2, 3, 8}) EXPECT_EQ(transcript_on(threads), one) << threads << " threads";
}

} // namespace
} // namespace korva
