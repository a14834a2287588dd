// The unit responses of the homogeneous half-space: each column the route's
// own result for that rectangle alone, whatever the layout of the matrix and
// across the blocks of stations; and slip times the columns adding up to the
// route's result for all rectangles together.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/constants.hpp"
#include "okada/route.hpp"
#include "okada/unit_responses.hpp"

namespace korva {
namespace {

// An area, a horizontal line, a vertical line and a point, of mixed
// orientation, at depth; a vertical fault breaking the surface at strike 90;
// a near-vertical one with a negative sine of the dip, which the kernels take
// turned by 180 degrees with its strike-slip reversed.
// clang-format off
const std::vector<rectangle> mixed = {
    {2.0, -3000, 1000, 1500, 8000, 5000, 20, 35, 70},
    {0.7, 2000, -4000, 3000, 4000, 0, 300, 60, -40},
    {1.3, 500, 500, 2000, 0, 3000, 145, 80, 160},
    {5e6, -1000, 3000, 4000, 0, 0, 75, 45, 10},
    {1.0, -1800, -6000, 3000, 9000, 3000, 90, 90, 180},
    {0.4, 3000, 2000, 2500, 5000, 2000, 200, -89.99, 30},
};
// clang-format on
const medium rock{3.2e10, 2.8e10};

struct station_grid {
  std::vector<double> x, y;
  explicit station_grid(int n) {
    for (int i = 0; i < n; ++i) {
      x.push_back(-9000 + 18000.0 * ((i * 37) % 101) / 100);
      y.push_back(-8000 + 16000.0 * ((i * 53) % 97) / 96);
    }
  }
  stations view() const { return station_arrays(x.data(), y.data(), static_cast<std::int64_t>(x.size())); }
};

// The route for the rectangles rs alone, displacements only.
std::vector<double> route_disp(const std::vector<rectangle>& rs, double zrec0, const stations& st) {
  result_columns out(st.count);
  discard_sink sink;
  okada_route(rs, rock, zrec0, st, 0, st.count, out.view(), sink);
  return out.disp; // column by column
}

TEST(UnitResponses, EachColumnIsTheRouteForThatRectangleAloneInAnyLayout) {
  // More stations than one block of the calls holds, on two threads, so that
  // a block boundary falls inside the range; a range not starting at 0.
  const int n = 2048 * 2 + 77;
  const station_grid g(n);
  const stations st = g.view();
  const std::int64_t first = 5, last = n - 3;
  const auto nrect = static_cast<std::int64_t>(mixed.size());
  // At the surface, at depth, and above the surface (where every evaluation
  // reports it).
  for (double zrec0 : {0.0, 700.0, -50.0}) {
    // Layout (component, slip, station, rectangle) with padding between
    // stations: strides that a numpy view of a larger array has.
    const std::int64_t station_stride = nrect + 1;
    std::vector<double> buf(3 * 2 * static_cast<std::size_t>(n * station_stride),
                            std::numeric_limits<double>::quiet_NaN());
    const unit_response_view out{buf.data(), station_stride, 1, n * station_stride, 2 * n * station_stride};
    discard_sink sink;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(2);
    okada_unit_responses(mixed, rock, zrec0, st, first, last, out, sink);
    omp_set_num_threads(threads);
    for (std::int64_t j = 0; j < nrect; ++j)
      for (int k = 0; k < 2; ++k) {
        const std::vector<double> alone = route_disp({unit_slip(mixed[static_cast<std::size_t>(j)], k)}, zrec0, st);
        for (std::int64_t i = 0; i < n; ++i)
          for (int c = 0; c < 3; ++c) {
            const double got = out(i, j, k, c);
            if (i < first || i >= last) {
              ASSERT_TRUE(std::isnan(got)) << "station " << i << " outside the range was written";
            } else {
              ASSERT_EQ(got, alone[static_cast<std::size_t>(c * n + i)])
                  << "zrec0 " << zrec0 << " station " << i << " rectangle " << j << " slip " << k << " component " << c;
            }
          }
      }
    // The padding between stations stays untouched.
    for (std::int64_t i = 0; i < n; ++i)
      ASSERT_TRUE(std::isnan(buf[static_cast<std::size_t>(i * station_stride + nrect)]));
  }
}

TEST(UnitResponses, SlipTimesTheColumnsIsTheRouteOfAllRectangles) {
  const station_grid g(300);
  const stations st = g.view();
  const auto n = st.count;
  const auto nrect = static_cast<std::int64_t>(mixed.size());
  std::vector<double> u(static_cast<std::size_t>(n * nrect * 6));
  discard_sink sink;
  okada_unit_responses(mixed, rock, 0.0, st, 0, n, unit_response_view::rows(u.data(), nrect), sink);
  const std::vector<double> all = route_disp(mixed, 0.0, st);
  const unit_response_view view = unit_response_view::rows(u.data(), nrect);
  double largest = 0;
  for (double v : all) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 1e-3);
  for (std::int64_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (std::int64_t j = 0; j < nrect; ++j) {
        const rectangle& r = mixed[static_cast<std::size_t>(j)];
        const double rake = r.rake * deg2rad_single;
        sum += r.slip * (std::cos(rake) * view(i, j, 0, c) + std::sin(rake) * view(i, j, 1, c));
      }
      // The kernels work in single precision: a few units of 1e-7 of the
      // largest value.
      EXPECT_NEAR(sum, all[static_cast<std::size_t>(c * n + i)], 1e-6 * largest)
          << "station " << i << " component " << c;
    }
}

TEST(UnitResponses, NothingToDoLeavesTheMatrixAlone) {
  const station_grid g(10);
  std::vector<double> u(10 * 6, 7.0);
  discard_sink sink;
  okada_unit_responses(mixed, rock, 0.0, g.view(), 4, 4, unit_response_view::rows(u.data(), 1), sink);
  okada_unit_responses({}, rock, 0.0, g.view(), 0, 10, unit_response_view::rows(u.data(), 1), sink);
  for (double v : u) EXPECT_EQ(v, 7.0);
}

} // namespace
} // namespace korva
