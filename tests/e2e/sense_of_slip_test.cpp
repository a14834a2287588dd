// The sense of slip end to end, from the input file to the displacement
// table, in korva's frame: x north, y east, z down; strike the azimuth
// clockwise from north; the fault dips to the right of the strike direction;
// rake 0 left-lateral, 90 thrust, -90 normal, 180 right-lateral. The expected
// signs are the geologists' definitions of these words, not numbers from the
// code: a frame documented or drawn mirrored, or a strike counted the other
// way, turns at least one of them over.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "support/scratch.hpp"

using namespace korva_test;

namespace {

struct point {
  double x, y;
};

// Displacements (ux, uy, uz) of every data line of a displacement table.
std::vector<std::array<double, 3>> displacements(const std::string& text) {
  std::vector<std::array<double, 3>> u;
  for (const auto& line : lines_of(text)) {
    if (line.empty() || line[0] == '#') continue;
    std::array<double, 3> v{};
    for (int c = 0; c < 3; ++c) v[c] = std::strtod(line.substr(12 * (2 + c), 12).c_str(), nullptr);
    u.push_back(v);
  }
  return u;
}

// One check: the displacement of station a, less that of station b when b >= 0,
// projected on the direction w (north, east, down), has the sign `sign`.
struct check {
  int a, b;
  std::array<double, 3> w;
  int sign;
};

constexpr std::array<double, 3> north{1, 0, 0}, east{0, 1, 0}, down{0, 0, 1};

} // namespace

TEST(SenseOfSlip, StrikeDipAndRakeMoveTheGroundAsGeologistsNameThem) {
  const double deg = std::numbers::pi / 180;
  // N30W: strike 330, the upper edge centred on the origin; the right of the
  // strike direction (the dip side) is N60E.
  const double s330 = 330 * deg;
  const point strike330{std::cos(s330), std::sin(s330)}, right330{-std::sin(s330), std::cos(s330)};
  std::string start330 = std::to_string(-20000 * strike330.x);
  start330 += " ";
  start330 += std::to_string(-20000 * strike330.y);
  start330 += " 0";

  struct {
    const char* label;
    std::string rectangle; // xs ys zs length width strike dip rake, with 1 m of slip
    std::vector<point> stations;
    std::vector<check> checks;
  } cases[] = {
      {"strike 0, vertical, rake 180: right-lateral, the east side moves south",
       "-20000 0 0 40000 10000 0 90 180",
       {{0, 1000}, {0, -1000}},
       {{0, -1, north, -1}, {1, -1, north, +1}}},
      {"strike 0, vertical, rake 0: left-lateral, the east side moves north",
       "-20000 0 0 40000 10000 0 90 0",
       {{0, 1000}, {0, -1000}},
       {{0, -1, north, +1}, {1, -1, north, -1}}},
      {"strike 90, vertical, rake 0: a fault running east, left-lateral, the north side moves west",
       "0 -20000 0 40000 10000 90 90 0",
       {{1000, 0}, {-1000, 0}},
       {{0, -1, east, -1}, {1, -1, east, +1}}},
      {"strike 330 (N30W), vertical, rake 180: the north-east side moves towards S30E",
       start330 + " 40000 10000 330 90 180",
       {{1000 * right330.x, 1000 * right330.y}, {-1000 * right330.x, -1000 * right330.y}},
       {{0, -1, {strike330.x, strike330.y, 0}, -1}, {1, -1, {strike330.x, strike330.y, 0}, +1}}},
      {"strike 0, dip 30, rake 90: a thrust dipping east, the east side rises and closes on the west side",
       "-20000 0 500 40000 10000 0 30 90",
       {{0, 1000}, {0, -1000}},
       {{0, -1, down, -1}, {0, 1, east, -1}}},
      {"strike 180, dip 30, rake 90: a thrust dipping west, the west side rises more",
       "20000 0 500 40000 10000 180 30 90",
       {{0, 1000}, {0, -1000}},
       {{1, -1, down, -1}, {1, 0, down, -1}, {1, 0, east, +1}}},
      {"strike 0, dip 60, rake -90: a normal fault dipping east, the east side sinks and pulls away east",
       "-20000 0 500 40000 10000 0 60 -90",
       {{0, 1000}, {0, -1000}},
       {{0, -1, down, +1}, {0, 1, east, +1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    scratch_dir dir;
    std::string input = "0\n";
    input += std::to_string(c.stations.size());
    input += "\n";
    for (const auto& p : c.stations) {
      input += "(";
      input += std::to_string(p.x);
      input += ", ";
      input += std::to_string(p.y);
      input += ") ";
    }
    input += "\n'./'\n1 0 0 0\nd.dat s.dat t.dat u.dat\n1\n1 1.0 ";
    input += c.rectangle;
    input += "\n0\n0.0 3e10 3e10\n";
    dir.write("run.inp", input);
    run_result r = run_korva(dir, "run.inp");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto u = displacements(dir.read("d.dat"));
    ASSERT_EQ(u.size(), c.stations.size());
    for (const auto& k : c.checks) {
      double v = 0;
      for (int i = 0; i < 3; ++i) v += k.w[i] * (u[k.a][i] - (k.b >= 0 ? u[k.b][i] : 0.0));
      // A sign, not a rounding residue: every case moves the ground by
      // centimetres at least.
      EXPECT_GT(v * k.sign, 1e-2) << "station " << k.a << " less station " << k.b << " (-1: none): " << v;
    }
  }
}
