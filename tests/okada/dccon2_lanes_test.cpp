// dccon2 with stations in vector lanes (here the two lanes of SSE2) against
// the one-corner reference form: with the kernels' scalar functions in the
// reference every field of every lane is the reference's bits, whatever the
// station in the other lane and whatever the flags of each lane.

#include <gtest/gtest.h>

#include <cstring>
#include <immintrin.h>
#include <vector>

#include "literal_dc3d.hpp"
#include "okada/dccon.hpp"
#include "okada/lanes/region.hpp"

#define KORVA_LANE_REGION
KORVA_LANE_REGION_BEGIN("sse2")
#include "okada/dccon_lanes.hpp"
#include "okada/lanes/sse2.hpp"

namespace korva {
namespace {

struct corner {
  double xi, et, q;
  int kxi, ket;
};

// Two corners in the lanes, against the reference one by one.
void expect_lanes_are_reference_corners(const corner& a, const corner& b, const c0_t& c0) {
  using L = lanes_sse2;
  using V = L::V;
  const V xi{a.xi, b.xi}, et{a.et, b.et}, q{a.q, b.q};
  const L::M kxi{-a.kxi, -b.kxi}, ket{-a.ket, -b.ket};
  basic_c2<V> v;
  dccon2_lanes<L, true>(xi, et, q, c0.sd, c0.cd, kxi, ket, v);
  const corner* cs[2] = {&a, &b};
  for (int l = 0; l < 2; ++l) {
    const corner& c = *cs[l];
    SCOPED_TRACE(testing::Message() << "lane " << l << ": " << c.xi << " " << c.et << " " << c.q << " flags " << c.kxi
                                    << c.ket);
    double x = c.xi, e = c.et, qq = c.q;
    c2_t one;
    literal::dccon2(x, e, qq, c0.sd, c0.cd, c.kxi, c.ket, one, literal::kernel_scalar());
    const double lane[] = {v.xi2[l],  v.et2[l],  v.q2[l],    v.r[l],     v.r2[l],    v.r3[l],  v.r5[l],
                           v.ytil[l], v.dtil[l], v.theta[l], v.logxi[l], v.loget[l], v.x11[l], v.y11[l],
                           v.x32[l],  v.y32[l],  v.x53[l],   v.y53[l],   v.ret[l],   v.ey[l],  v.ez[l],
                           v.fy[l],   v.fz[l],   v.gy[l],    v.gz[l]};
    const double scalar[] = {one.xi2,   one.et2,   one.q2,    one.r,   one.r2,  one.r3,  one.r5,  one.ytil, one.dtil,
                             one.theta, one.logxi, one.loget, one.x11, one.y11, one.x32, one.y32, one.x53,  one.y53,
                             one.ret,   one.ey,    one.ez,    one.fy,  one.fz,  one.gy,  one.gz};
    for (size_t i = 0; i < sizeof lane / sizeof lane[0]; ++i)
      EXPECT_EQ(std::memcmp(&lane[i], &scalar[i], sizeof(double)), 0)
          << "field " << i << ": " << lane[i] << " " << scalar[i];
  }
}

TEST(Dccon2Lanes, EachLaneIsTheReferenceCornerOfItsStation) {
  c0_t c0;
  dccon0(2.0 / 3.0, 63, c0);
  // Corners as the edges of a rectangle produce them (the four of one
  // station share q), with their flags: plain ones, xi = 0 and q = 0,
  // reflected corners, and corners where R + xi or R + et cancel beside
  // plain ones.
  struct station {
    double xi[4], et[4], q;
    int kxi[4], ket[4];
  };
  const station stations[] = {
      {{1.5, -2.25, 1.5, -2.25}, {0.75, 0.75, -3, -3}, -1.25, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0, -3, 0, -3}, {2, 2, 0.5, 0.5}, 0.5, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{-1, -4, -1, -4}, {0, 0, 2, 2}, 0, {1, 1, 0, 0}, {0, 0, 0, 0}},
      {{0, 3, 0, 3}, {-2, -2, 1, 1}, 0, {0, 0, 0, 0}, {1, 0, 1, 0}},
      {{-2, -5, -2, -5}, {-1, -1, -3, -3}, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {{1500, -2000, 1500, -2000}, {1e-3, 1e-3, 4, 4}, 2e-3, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{1e-3, 1e-3, -3, -3}, {2, -2500, 2, -2500}, -1e-3, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{-700, -800, -700, -800}, {0.01, 0.01, 5, 5}, 0.02, {1, 1, 0, 0}, {0, 0, 0, 0}},
  };
  std::vector<corner> corners;
  for (const station& s : stations)
    for (int l = 0; l < 4; ++l) corners.push_back({s.xi[l], s.et[l], s.q, s.kxi[l], s.ket[l]});
  // Every corner beside every other (the lanes of a block hold unrelated
  // stations), in both lanes.
  for (const corner& a : corners)
    for (const corner& b : corners) expect_lanes_are_reference_corners(a, b, c0);
}

} // namespace
} // namespace korva

KORVA_LANE_REGION_END
