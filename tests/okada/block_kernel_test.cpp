// The block kernel (okada/dc3d_block.hpp) with unrelated stations side by
// side in its lanes, on every instruction-set path the processor has (a path
// it lacks is skipped with a note): rectangles of every shape (areas, buried
// and breaking the surface, the thin rectangles of lines), dips from 0 through
// the vertical to 180 and negative ones, stations on corners and edges
// (singular), a hair off the edges, on the prolongations of edges, near and
// far, and above the surface. Every lane is bit for bit the station evaluated
// alone (the one-station form) and the literal reference with the kernels'
// own scalar functions, and within the stated bound of the literal reference
// with the C library's: each displacement within 1e-6 of the pair's largest
// displacement, each derivative within 1e-6 of its largest derivative (with a
// floor of 1e-16 per unit of dislocation, of potency per length for a line,
// for pairs whose field is rounding noise: a fault lying in the surface).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "literal_dc3d.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d_block.hpp"

namespace korva {
namespace {

struct rect {
  const char* name;
  float depth, al1, al2, aw1, aw2, d1, d2;
  float d3 = 0; // opening
};

struct station {
  float x, y, z;
};

// A point of the rectangle's plane: s along strike, w up the dip.
station on_plane(const rect& r, double sd, double cd, double s, double w, double off_y = 0, double off_z = 0) {
  return {static_cast<float>(s), static_cast<float>(w * cd + off_y), static_cast<float>(-r.depth + w * sd + off_z)};
}

std::vector<station> stations_for(const rect& r, double dip) {
  const double sd = std::sin(dip * 3.141592653589793 / 180), cd = std::cos(dip * 3.141592653589793 / 180);
  const double size = std::max({r.al2 - r.al1, r.aw2 - r.aw1, 1e-3f});
  std::vector<station> v;
  const double s_mid = 0.5 * (r.al1 + r.al2), w_mid = 0.5 * (r.aw1 + r.aw2);
  for (double s : {static_cast<double>(r.al1), static_cast<double>(r.al2)})
    for (double w : {static_cast<double>(r.aw1), static_cast<double>(r.aw2)}) v.push_back(on_plane(r, sd, cd, s, w));
  v.push_back(on_plane(r, sd, cd, s_mid, r.aw1)); // on the edges
  v.push_back(on_plane(r, sd, cd, r.al2, w_mid));
  for (double off : {1e-5, 1e-3, 0.1}) { // a hair (and more) off them, across the plane and along it
    v.push_back(on_plane(r, sd, cd, s_mid, r.aw2, off * size * sd, -off * size * cd));
    v.push_back(on_plane(r, sd, cd, r.al1 - off * size, w_mid));
    v.push_back(on_plane(r, sd, cd, s_mid, r.aw1 - off * size));
  }
  // On the prolongations of the edges, beyond their ends (the reflected forms).
  v.push_back(on_plane(r, sd, cd, r.al1 - 0.7 * size, r.aw2));
  v.push_back(on_plane(r, sd, cd, r.al2 + 2 * size, r.aw1));
  v.push_back(on_plane(r, sd, cd, r.al1, r.aw1 - 1.5 * size));
  // Near and far, at the surface and below it, and above the surface.
  for (int i = 0; i < 12; ++i) {
    const double a = 0.9 * i, rr = size * (0.3 + 0.5 * i);
    v.push_back({static_cast<float>(s_mid + rr * std::cos(a)), static_cast<float>(rr * std::sin(a)),
                 i % 3 == 0 ? 0.0f : static_cast<float>(-0.2 * rr)});
  }
  // Far: 100 sizes from an area. A line is a rectangle of extent 1e-6 of its
  // length carrying slip/1e-6, whose corner terms cancel to 1e-11 of
  // themselves 20 lengths away: there two evaluations of its formulas whose
  // atan and log differ in the last bit differ by 1e-5 of the field, and both
  // differ by as much from the formulas evaluated with 80 digits (the
  // formulas' own conditioning in double precision). Lines are taken to 8
  // lengths, where the bound holds.
  const double far = r.aw2 - r.aw1 < 1e-3f || r.al2 - r.al1 < 1e-3f ? 8 : 100;
  v.push_back({static_cast<float>(0.6 * far * size), static_cast<float>(-0.45 * far * size), 0.0f});
  v.push_back({static_cast<float>(-0.3 * far * size), static_cast<float>(0.8 * far * size),
               static_cast<float>(-0.1 * far * size)});
  v.push_back({static_cast<float>(s_mid), static_cast<float>(0.3 * size), 1.0f});
  return v;
}

class BlockKernel : public testing::TestWithParam<lane_set> {};

TEST_P(BlockKernel, EachLaneIsItsStationAloneAndWithinTheBoundOfTheReference) {
  const lane_set set = GetParam();
  if (!lane_set_available(set)) GTEST_SKIP() << "the processor lacks this instruction set: path not tested";
  const int w = lanes_of(set);
  const rect rects[] = {
      {"buried area", 4, 0, 3, -2, 0, 0.8f, -0.6f},
      {"area around the reference point", 4, -1, 3, -2, 0.5f, -1.2f, 0.4f},
      {"area reaching the surface", 0, 0, 5, -3, 0, 1, 1},
      {"horizontal line", 3, 0, 4, -4e-6f, 0, 0.5f / 4e-6f, 0.25f / 4e-6f},
      {"vertical line", 3, 0, 3e-6f, -3, 0, 0.5f / 3e-6f, -0.5f / 3e-6f},
      {"opening area", 4, 0, 3, -2, 0, 0, 0, 1},
      {"opening with slip, reaching the surface", 0, 0, 5, -3, 0, 0.5f, -0.5f, -0.8f},
      {"opening vertical line", 3, 0, 3e-6f, -3, 0, 0, 0, 0.5f / 3e-6f},
  };
  const float dips[] = {0, 15, 45, 75.5f, 80, 89.99f, 89.9999f, 90, 90.001f, 100, 135, 180, -45, -89.999f};
  double worst_disp = 0, worst_deriv = 0;
  int singular = 0, pairs = 0;
  for (const rect& r : rects) {
    for (float dip : dips) {
      c0_t c0;
      dccon0(2.0 / 3.0, static_cast<double>(dip), c0);
      const finite_source src = prepare_finite(c0, r.depth, r.al1, r.al2, r.aw1, r.aw2, r.d1, r.d2, r.d3);
      const std::vector<station> st = stations_for(r, static_cast<double>(dip));
      const int n = static_cast<int>(st.size());
      // Blocks of consecutive stations, then the list turned by 3: each
      // station meets other neighbours in another lane.
      for (int turn : {0, 3}) {
        for (int first = 0; first < n; first += w) {
          station_lanes in;
          int idx[max_lanes];
          for (int l = 0; l < w; ++l) {
            idx[l] = (first + l + turn) % n;
            in.x[l] = st[idx[l]].x, in.y[l] = st[idx[l]].y, in.z[l] = st[idx[l]].z;
          }
          lane_results out;
          dc3d_lanes(src, set, in, out);
          for (int l = 0; l < w; ++l) {
            const station& s = st[idx[l]];
            SCOPED_TRACE(testing::Message() << r.name << ", dip " << dip << ", station " << s.x << " " << s.y << " "
                                            << s.z << ", lane " << l);
            dc3d_scratch one;
            one.c0 = c0;
            int iret_one = -1, iret_lit = -1, iret_same = -1;
            const vec12 alone =
                dc3d_unrounded(one, s.x, s.y, s.z, r.depth, r.al1, r.al2, r.aw1, r.aw2, r.d1, r.d2, r.d3, iret_one);
            const vec12 lit =
                literal::dc3d(c0, s.x, s.y, s.z, r.depth, r.al1, r.al2, r.aw1, r.aw2, r.d1, r.d2, r.d3, iret_lit);
            const vec12 same = literal::dc3d(c0, s.x, s.y, s.z, r.depth, r.al1, r.al2, r.aw1, r.aw2, r.d1, r.d2, r.d3,
                                             iret_same, literal::kernel_scalar());
            vec12 got;
            for (int i = 0; i < 12; ++i) got[i] = out.u[i][l];
            ASSERT_EQ(out.iret[l], iret_one);
            ASSERT_EQ(out.iret[l], iret_lit);
            ASSERT_EQ(out.iret[l], iret_same);
            EXPECT_EQ(std::memcmp(got.data(), alone.data(), sizeof got), 0) << "not the station alone";
            EXPECT_EQ(std::memcmp(got.data(), same.data(), sizeof got), 0) << "not the reference's operations";
            if (turn != 0) continue;
            ++pairs;
            singular += out.iret[l];
            double scale[2] = {0, 0};
            for (int i = 0; i < 12; ++i) scale[i < 3 ? 0 : 1] = std::max(scale[i < 3 ? 0 : 1], std::fabs(lit[i]));
            // Per unit of potency per length for a line (its slip is the
            // dislocation times its thin extent).
            const double floor = 1e-16 * (std::fabs(src.disl1) + std::fabs(src.disl2) + std::fabs(src.disl3)) *
                                 std::min({1.0, src.length, src.width});
            for (int i = 0; i < 12; ++i) {
              const int g = i < 3 ? 0 : 1;
              ASSERT_TRUE(std::isfinite(got[i])) << "component " << i;
              const double dev = std::fabs(got[i] - lit[i]);
              EXPECT_LE(dev, 1e-6 * scale[g] + floor) << "component " << i << ": " << got[i] << " against " << lit[i];
              double& largest = g == 0 ? worst_disp : worst_deriv;
              if (scale[g] > 1e3 * floor) largest = std::max(largest, dev / scale[g]);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(singular, 8 * 14 * 6); // corners and edges of every rectangle at every dip
  EXPECT_GT(pairs - singular, pairs / 2);
  std::printf("%d pairs (%d singular): largest deviations from the C-library reference: displacement %.3g, "
              "derivative %.3g of the pair's largest\n",
              pairs, singular, worst_disp, worst_deriv);
}

INSTANTIATE_TEST_SUITE_P(Paths, BlockKernel, testing::Values(lane_set::sse2, lane_set::avx, lane_set::avx512),
                         [](const testing::TestParamInfo<lane_set>& p) {
                           return std::string(p.param == lane_set::sse2  ? "sse2"
                                              : p.param == lane_set::avx ? "avx"
                                                                         : "avx512");
                         });

} // namespace
} // namespace korva
