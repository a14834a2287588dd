// A station at a point source: its field is singular there, dc3d0 returns
// zeros, and the route counts the pair for its caller (one report of its own
// kind, in station order, the same on every instruction set and thread
// count) without a line on a terminal, where nothing was ever printed for it.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "okada/dc3d_block.hpp"
#include "okada/route.hpp"
#include "sequence/transcript.hpp"

namespace korva {
namespace {

class counting_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override { lines += std::string(text) + "\n"; }
  void report(diag kind, std::int64_t count) override {
    if (kind == diag::at_point_source) singular += count;
  }
  std::string lines;
  std::int64_t singular = 0;
};

TEST(AtAPointSource, ZerosCountedAndNotShown) {
  // Three stations at 1 km depth; the second lies at a point source (a
  // double couple of 1 m^3 at 1 km depth below it), the others 500 m away;
  // a rectangle adds its field everywhere.
  const std::vector<double> x = {-500, 0, 500}, y = {0, 0, 0};
  const std::vector<rectangle> with_point = {{1.0, -2000, -2000, 500, 1000, 800, 30, 60, 90},
                                             {1.0, 0, 0, 1000, 0, 0, 0, 90, 0}};
  const std::vector<rectangle> without_point = {with_point[0]};
  for (lane_set set : {lane_set::sse2, lane_set::avx, lane_set::avx512}) {
    if (!lane_set_available(set)) continue;
    for (int threads : {1, 3}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(set)) + " set, " + std::to_string(threads) + " threads");
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      result_columns both(3), alone(3);
      counting_sink heard, quiet;
      transcript_counts counts;
      transcript terminal(heard, counts);
      okada_route_on(set, with_point, {3e10, 3e10}, 1000, station_arrays(x.data(), y.data(), 3), 0, 3, both.view(),
                     terminal);
      okada_route_on(set, without_point, {3e10, 3e10}, 1000, station_arrays(x.data(), y.data(), 3), 0, 3, alone.view(),
                     quiet);
      omp_set_num_threads(before);
      terminal.close();
      EXPECT_EQ(heard.singular, 1);
      EXPECT_EQ(heard.lines, ""); // nothing for a terminal
      EXPECT_EQ(counts.warnings, 0);
      EXPECT_EQ(quiet.singular, 0);
      // At the source the point adds nothing; beside it, it adds its field.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(both.view().disp(1, k), alone.view().disp(1, k)) << k;
      double added = 0;
      for (int k = 0; k < 3; ++k) added += std::abs(both.view().disp(0, k) - alone.view().disp(0, k));
      EXPECT_GT(added, 1e-9);
    }
  }
}

} // namespace
} // namespace korva
