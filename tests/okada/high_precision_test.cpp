// dc3d against an evaluation of the same formulas with 80 digits
// (reference/okada_mp.py, which needs no mend: cancellation costs it nothing),
// where double precision is hard pressed: dips near the vertical, on both
// sides of it and with either sign of the sine, stations near an edge and in
// the plane of a rectangle beyond the ends of its edges; each case with its
// slip and again as an opening (the tensile terms). Before the mends the
// steep dips were off by up to 250 % of the largest value (89.9999 degrees),
// and stations beside a surface trace gave NaN.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "okada/dc3d.hpp"

namespace korva {
namespace {

struct reference_case {
  const char* group;
  std::array<float, 13> a; // alpha x y z depth dip al1 al2 aw1 aw2 disl1 disl2 disl3
  std::array<double, 12> u;
};

const reference_case table[] = {
#include "high_precision_table.inc"
};

// Each component within this fraction of the largest magnitude of its group
// (displacements, derivatives) in that case. The largest deviations are near
// 1e-10: the corner sums of a station 20 rectangle lengths away cancel 4 of
// the 16 digits, and beside a surface trace terms in 1/distance cancel to a
// field 10^5 times smaller.
constexpr double bound = 1e-9;

TEST(HighPrecision, Dc3dKeepsItsDigitsNearTheVerticalAndNearEdges) {
  struct worst {
    double ratio = 0;
    int row = -1;
  };
  worst by_group[3];
  const std::string groups[3] = {"near-vertical", "edge", "prolongation"};
  int row = 0;
  for (const reference_case& c : table) {
    const auto& a = c.a;
    SCOPED_TRACE(testing::Message() << "row " << row << " (" << c.group << "): dip " << a[5] << " station " << a[1]
                                    << " " << a[2] << " " << a[3]);
    dc3d_scratch w;
    dccon0(static_cast<double>(a[0]), static_cast<double>(a[5]), w.c0);
    int iret = -1;
    const vec12 got = dc3d_unrounded(w, a[1], a[2], a[3], a[4], a[6], a[7], a[8], a[9], a[10], a[11], a[12], iret);
    ASSERT_EQ(iret, 0);
    double scale[2] = {0, 0};
    for (int i = 0; i < 12; ++i) scale[i < 3 ? 0 : 1] = std::max(scale[i < 3 ? 0 : 1], std::fabs(c.u[i]));
    const int g = static_cast<int>(std::find(groups, groups + 3, c.group) - groups);
    ASSERT_LT(g, 3);
    for (int i = 0; i < 12; ++i) {
      const double ratio = std::fabs(got[i] - c.u[i]) / scale[i < 3 ? 0 : 1];
      EXPECT_LE(ratio, bound) << "component " << i << ": " << got[i] << " against " << c.u[i];
      if (ratio > by_group[g].ratio) by_group[g] = {ratio, row};
    }
    ++row;
  }
  for (int g = 0; g < 3; ++g) {
    RecordProperty("largest_deviation_" + groups[g], testing::PrintToString(by_group[g].ratio));
    RecordProperty("largest_deviation_row_" + groups[g], by_group[g].row);
  }
}

} // namespace
} // namespace korva
