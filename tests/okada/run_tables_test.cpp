// Whole homogeneous runs of korva: the tables it writes obey the laws the
// route obeys, and the strike 0 and 90 identities hold at the printed
// precision.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/okada_entry.hpp"
#include "base/constants.hpp"
#include "okada/dc3d.hpp"
#include "support/scratch.hpp"

namespace {

using korva_test::run_korva;
using korva_test::scratch_dir;

// The data lines of a result table as rows of numbers.
std::vector<std::vector<double>> rows_of(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// Area, horizontal line, vertical line and point rectangles of mixed strike,
// dip and rake (slip of a line: slip times its missing extent; of a point:
// its potency).
const char* rectangles = "4\n"
                         "1 1.0 -3000 -2000 500 6000 4000 30 60 90\n"
                         "2 500.0 1000 1000 200 3000 0 120 45 -30\n"
                         "3 800.0 -1000 2500 800 0 2500 75 80 10\n"
                         "4 3.0e6 2000 -3000 1500 0 0 200 30 135\n";

TEST(HomogeneousRun, SurfaceTablesAreTractionFree) {
  scratch_dir dir;
  std::ostringstream input;
  input << "2\n31 -9000 9000\n25 -7000 5000\n'./'\n0 0 1 0\nd.dat e.dat s.dat t.dat\n"
        << rectangles << "0\n0.0 3.2e10 3.0e10\n";
  dir.write("run.inp", input.str());
  const auto r = run_korva(dir, "run.inp");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = rows_of(dir.read("s.dat"));
  ASSERT_EQ(rows.size(), 31u * 25u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    SCOPED_TRACE(testing::Message() << "point " << row[0] << " " << row[1]);
    // Sxx Syy Szz Sxy Syz Szx
    const double scale = std::max({std::fabs(row[2]), std::fabs(row[3]), std::fabs(row[5])});
    EXPECT_LE(std::fabs(row[4]), 1e-4 * scale);
    EXPECT_LE(std::fabs(row[6]), 1e-4 * scale);
    EXPECT_LE(std::fabs(row[7]), 1e-4 * scale);
  }
}

// One rectangle at the origin along x (strike 0) and along y (strike 90),
// against dc3d in its own frame: strike 0 gives ux = ux' and uy = -uy'; strike
// 90 gives ux = uy' and uy = ux' up to cos(90 * 0.01745329238474369) = 1.2e-8.
TEST(HomogeneousRun, StrikeZeroAndNinetyIdentities) {
  const double pts[][2] = {{4500, -3500}, {-2250, 2750}, {1500, -6000}, {7000, 1000}};
  for (double strike : {0.0, 90.0}) {
    SCOPED_TRACE(strike);
    std::ostringstream input;
    input << "0\n4\n";
    for (const auto& p : pts) input << "(" << p[0] << ", " << p[1] << ") ";
    input << "\n'./'\n1 0 0 0\nd.dat e.dat s.dat t.dat\n1\n1 1.0 0 0 2000 6000 3000 " << strike
          << " 60 30\n0\n500.0 3.0e10 3.0e10\n";
    scratch_dir dir;
    dir.write("run.inp", input.str());
    const auto r = run_korva(dir, "run.inp");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = rows_of(dir.read("d.dat"));
    ASSERT_EQ(rows.size(), 4u);
    const float d1 = static_cast<float>(std::cos(30 * korva::deg2rad_single));
    const float d2 = static_cast<float>(std::sin(30 * korva::deg2rad_single));
    for (int i = 0; i < 4; ++i) {
      // The station in the source frame: (x, -y) for strike 0, (y, x) for 90.
      const float x = static_cast<float>(strike == 0 ? pts[i][0] : pts[i][1]);
      const float y = static_cast<float>(strike == 0 ? -pts[i][1] : pts[i][0]);
      float u[12];
      int iret;
      korva::dc3d(2.0f / 3.0f, x, y, -500.0f, 2000, 60, 0, 6000, -3000, 0, d1, d2, 0, u[0], u[1], u[2], u[3], u[4],
                  u[5], u[6], u[7], u[8], u[9], u[10], u[11], iret);
      const double want_ux = strike == 0 ? u[0] : u[1], want_uy = strike == 0 ? -u[1] : u[0], want_uz = -u[2];
      // Four significant figures in the table.
      auto near = [](double got, double want) { return std::fabs(got - want) <= 5.01e-4 * std::fabs(want) + 1e-12; };
      EXPECT_TRUE(near(rows[i][2], want_ux)) << rows[i][2] << " " << want_ux;
      EXPECT_TRUE(near(rows[i][3], want_uy)) << rows[i][3] << " " << want_uy;
      EXPECT_TRUE(near(rows[i][4], want_uz)) << rows[i][4] << " " << want_uz;
    }
  }
}

} // namespace
