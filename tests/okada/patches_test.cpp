// A rectangle cut into patches: the patches tile it (their fields with the
// rectangle's slip add up to the undivided rectangle's away from the plane,
// which pins where each patch lies and to which side the fault dips), the
// rows grow as asked, and bad counts and growths are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "model/patches.hpp"
#include "okada/route.hpp"

namespace korva {
namespace {

const medium rock{3.2e10, 2.8e10};

results_view view_of(result_columns& c) { return c.view(); }

result_columns route(const std::vector<rectangle>& rs, const std::vector<double>& x, const std::vector<double>& y) {
  const auto n = static_cast<std::int64_t>(x.size());
  const stations st = station_arrays(x.data(), y.data(), n);
  result_columns out(n);
  discard_sink sink;
  okada_route(rs, rock, 0.0, st, 0, n, view_of(out), sink);
  return out;
}

// The distance from (x, y, 0) to the rectangle r, in the frame of its
// strike and down-dip unit vectors (x north, y east, z down; the fault
// dipping to the right of the strike).
double distance_to(const rectangle& r, double x, double y) {
  const double phi = r.strike * std::numbers::pi / 180, delta = r.dip * std::numbers::pi / 180;
  const std::array<double, 3> s{std::cos(phi), std::sin(phi), 0};
  const std::array<double, 3> d{-std::sin(phi) * std::cos(delta), std::cos(phi) * std::cos(delta), std::sin(delta)};
  const std::array<double, 3> p{x - r.xs, y - r.ys, -r.zs};
  double a = 0, b = 0;
  for (int k = 0; k < 3; ++k) {
    a += p[static_cast<std::size_t>(k)] * s[static_cast<std::size_t>(k)];
    b += p[static_cast<std::size_t>(k)] * d[static_cast<std::size_t>(k)];
  }
  a = std::clamp(a, 0.0, r.length);
  b = std::clamp(b, 0.0, r.width);
  double q = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double e = p[k] - a * s[k] - b * d[k];
    q += e * e;
  }
  return std::sqrt(q);
}

struct tiling_case {
  rectangle rect;
  int n_along, n_down;
  double growth;
};

// Oblique slip at mixed strikes and dips (shallow, steep, vertical, one
// breaking the surface), rows of equal and of growing widths, and one with
// an opening.
// clang-format off
const std::vector<tiling_case> tilings = {
    {{1.5, 2000, -1000, 1000, 12000, 8000, 30, 60, 70}, 6, 4, 1.0},
    {{0.8, -3000, 4000, 2500, 10000, 6000, 250, 20, -120}, 5, 5, 1.4},
    {{2.0, 0, 0, 0, 8000, 5000, 90, 90, 180}, 4, 3, 0.7},
    {{1.0, 1000, 1000, 3000, 6000, 6000, 160, 45, 30, 0.5}, 3, 4, 1.2},
};
// clang-format on

TEST(Patches, UniformSlipOnThePatchesIsTheUndividedRectangle) {
  std::vector<double> x, y;
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 41; ++j) {
      x.push_back(-30000 + 1500.0 * i);
      y.push_back(-30000 + 1500.0 * j);
    }
  for (const tiling_case& c : tilings) {
    const patch_grid g = cut_patches(c.rect, c.n_along, c.n_down, c.growth);
    ASSERT_EQ(g.rects.size(), static_cast<std::size_t>(c.n_along * c.n_down));
    double size = 0;
    for (const rectangle& p : g.rects) size = std::max({size, p.length, p.width});
    const result_columns whole = route({c.rect}, x, y);
    const result_columns parts = route(g.rects, x, y);
    double peak = 0;
    for (double v : whole.disp) peak = std::max(peak, std::fabs(v));
    const auto n = static_cast<std::size_t>(x.size());
    int compared = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (distance_to(c.rect, x[i], y[i]) <= size) continue;
      ++compared;
      for (std::size_t k = 0; k < 3; ++k)
        ASSERT_NEAR(parts.disp[k * n + i], whole.disp[k * n + i], 1e-6 * peak)
            << "strike " << c.rect.strike << " dip " << c.rect.dip << " station (" << x[i] << ", " << y[i]
            << ") component " << k;
    }
    EXPECT_GT(compared, 1000) << "strike " << c.rect.strike;
  }
}

TEST(Patches, RowsGrowByTheFactorAndFillTheWidth) {
  const rectangle r{1.0, 500, -200, 1000, 40000, 20000, 10, 60, 90};
  for (double growth : {1.0, 1.25, 0.8}) {
    const patch_grid g = cut_patches(r, 20, 10, growth);
    EXPECT_EQ(g.n_along, 20);
    EXPECT_EQ(g.n_down, 10);
    double total = 0;
    for (int j = 0; j < 10; ++j) {
      const rectangle& p = g.rects[static_cast<std::size_t>(j * 20)];
      total += p.width;
      if (j > 0) {
        EXPECT_NEAR(p.width / g.rects[static_cast<std::size_t>((j - 1) * 20)].width, growth, 1e-12);
      }
      for (int i = 0; i < 20; ++i) {
        const rectangle& q = g.rects[static_cast<std::size_t>(j * 20 + i)];
        EXPECT_NEAR(q.length, 2000, 1e-9);
        EXPECT_EQ(q.width, p.width);
        EXPECT_EQ(q.slip, 1.0);
        EXPECT_EQ(q.rake, 90.0);
      }
    }
    EXPECT_NEAR(total, r.width, 1e-8);
    // The last row's lower edge is the rectangle's: depth zs + W sin(dip).
    const rectangle& last = g.rects.back();
    EXPECT_NEAR(last.zs + last.width * std::sin(60 * std::numbers::pi / 180),
                r.zs + r.width * std::sin(60 * std::numbers::pi / 180), 1e-3);
  }
}

TEST(Patches, RefusesCountsBelowOneAndBadGrowths) {
  const rectangle r{1.0, 0, 0, 1000, 4000, 2000, 0, 45, 0};
  struct bad {
    int n_along, n_down;
    double growth;
  };
  for (const bad& b : {bad{0, 3, 1.0}, bad{3, 0, 1.0}, bad{-1, 2, 1.0}, bad{2, 2, 0.0}, bad{2, 2, -1.0},
                       bad{2, 2, std::nan("")}, bad{2, 2, INFINITY}})
    EXPECT_THROW(cut_patches(r, b.n_along, b.n_down, b.growth), std::invalid_argument)
        << b.n_along << " " << b.n_down << " " << b.growth;
}

} // namespace
} // namespace korva
