// A line of zero length (a line along the dip) is a thin rectangle whose
// extent eps = 1e-6 of its width lies along strike, carrying slip/eps: its
// field is the difference of the two ends' terms. Against an evaluation with
// 80 digits (reference/make_line_table.py) from 1 to 100 widths along strike,
// on both sides, at the surface and at depth, for slip and for opening. With
// the offset from the far end rounded to single precision the field was
// 2.3 % off at 1 to 10 widths, wrong by a factor near 2 at 17 to 30 and
// exactly 0 at 100.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "okada/dc3d_block.hpp"
#include "okada/rectangle_frame.hpp"

namespace korva {
namespace {

struct line_case {
  const char* label;
  std::array<double, 9> a; // station x y z (the line's frame), depth, dip, width, slip, rake, opening
  std::array<double, 12> u;
};

const line_case table[] = {
#include "line_table.inc"
};

// Each component within this fraction of the largest magnitude of its group
// (displacements, derivatives). The ends' terms, each of the order of
// slip/eps times a logarithm, cancel to a field (distance/eps)(distance/width)
// times smaller: in double precision the deviation grows as the cube of the
// distance, 1e-8 at one width, 1e-6 at ten, up to 9e-5 at thirty and up to
// 4e-4 at a hundred (the opening; 8e-5 for slip).
double bound(double widths) { return widths <= 30 ? 1e-4 : 5e-4; }

TEST(LineAlongDip, KeepsItsThinExtentAtEveryDistanceAlongStrike) {
  const float alpha = 2.0f / 3.0f;
  double worst = 0;
  for (const line_case& c : table) {
    const auto& a = c.a;
    SCOPED_TRACE(testing::Message() << c.label << ": station " << a[0] << " " << a[1] << " " << a[2]);
    const rectangle line{a[6], 0, 0, a[3], 0, a[5], 0, a[4], a[7], a[8]};
    const frame_source src = prepare_source(alpha, line);
    ASSERT_EQ(src.kind, shape::vertical_line);
    station_lanes in;
    for (int l = 0; l < max_lanes; ++l) in.x[l] = a[0], in.y[l] = a[1], in.z[l] = a[2];
    lane_results got;
    dc3d_lanes(src.finite, widest_lane_set(), in, got);
    ASSERT_EQ(got.iret[0], 0);
    double scale[2] = {0, 0};
    for (int i = 0; i < 12; ++i) scale[i < 3 ? 0 : 1] = std::max(scale[i < 3 ? 0 : 1], std::fabs(c.u[i]));
    for (int i = 0; i < 12; ++i) {
      const double ratio = std::fabs(got.u[i][0] - c.u[i]) / scale[i < 3 ? 0 : 1];
      EXPECT_LE(ratio, bound(std::fabs(a[0]) / a[5]))
          << "component " << i << ": " << got.u[i][0] << " against " << c.u[i];
      worst = std::max(worst, ratio);
    }
  }
  RecordProperty("largest_deviation", testing::PrintToString(worst));
}

} // namespace
} // namespace korva
