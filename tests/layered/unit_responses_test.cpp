// The unit responses of the layered half-space, on tables built in memory:
// each column the discretisation and superposition of that rectangle alone,
// slip times the columns adding up to the run of all rectangles, and the
// warnings of sources and pairs outside the tables passed on.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/constants.hpp"
#include "generators/memory_runs.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "layered/unit_responses.hpp"

namespace korva {
namespace {

class counting_sink final : public diagnostics_sink {
public:
  void line(std::string_view) override { ++lines; }
  void report(diag kind, std::int64_t count) override { counts[static_cast<std::size_t>(kind)] += count; }
  std::int64_t lines = 0;
  std::array<std::int64_t, diag_kinds> counts{};
};

const prepared_tables& tables() {
  static const prepared_tables g = [] {
    green_header h;
    h.nr = 61, h.rmin = 0, h.rmax = 30000, h.nzs = 21, h.zsmin = 0, h.zsmax = 10000;
    h.zrec0 = 0, h.lambda = 3e10, h.mu = 3e10;
    return halfspace_tables(h);
  }();
  return g;
}

const std::vector<rectangle> faults = {
    {1.5, -4000, -2000, 1000, 6000, 4000, 30, 40, 80},
    {0.8, 3000, 1000, 2000, 3000, 2000, 200, 75, -150},
    {2.0, 0, 4000, 3000, 2000, 0, 100, 60, 20},
};

struct station_set {
  std::vector<double> x, y;
  explicit station_set(int n) {
    for (int i = 0; i < n; ++i) {
      x.push_back(-12000 + 24000.0 * ((i * 41) % 89) / 88);
      y.push_back(-11000 + 22000.0 * ((i * 29) % 83) / 82);
    }
  }
  stations view() const { return station_arrays(x.data(), y.data(), static_cast<std::int64_t>(x.size())); }
};

std::vector<double> run_disp(const std::vector<rectangle>& rs, const stations& st, diagnostics_sink& sink) {
  const prepared_tables& g = tables();
  const point_sources ps = kordisc(rs, g->grid.zsmin, g->grid.zsmax, g->dr, g->dzs, sink);
  result_columns out(st.count);
  superpose(g, ps, st, 0, st.count, out.view(), sink);
  return out.disp;
}

TEST(LayeredUnitResponses, EachColumnIsTheRunOfThatRectangleAlone) {
  const int n = 2048 * 2 + 31;
  const station_set s(n);
  const stations st = s.view();
  const auto nrect = static_cast<std::int64_t>(faults.size());
  std::vector<double> buf(static_cast<std::size_t>(n * nrect * 6), std::numeric_limits<double>::quiet_NaN());
  // (rectangle, station, slip, component): the station stride is not the largest.
  const unit_response_view out{buf.data(), 6, 6 * n, 3, 1};
  counting_sink sink;
  const int threads = omp_get_max_threads();
  omp_set_num_threads(2);
  layered_unit_responses(tables(), faults, st, 0, n, out, sink);
  omp_set_num_threads(threads);
  EXPECT_EQ(sink.lines, 0) << "the discretisation's lines are left out";
  for (std::int64_t j = 0; j < nrect; ++j)
    for (int k = 0; k < 2; ++k) {
      discard_sink quiet;
      const std::vector<double> alone = run_disp({unit_slip(faults[static_cast<std::size_t>(j)], k)}, st, quiet);
      for (std::int64_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out(i, j, k, c), alone[static_cast<std::size_t>(c * n + i)])
              << "station " << i << " rectangle " << j << " slip " << k << " component " << c;
    }
}

TEST(LayeredUnitResponses, WithOpeningEachOfTheThreeColumnsIsItsRunAloneOnAnyThreadCount) {
  // The explosion table widens every place: the three columns of a rectangle
  // share its lookups, and each must still be its own run's to the bit.
  green_header h;
  h.nr = 61, h.rmin = 0, h.rmax = 30000, h.nzs = 21, h.zsmin = 0, h.zsmax = 10000;
  h.zrec0 = 0, h.lambda = 3e10, h.mu = 3e10;
  const prepared_tables g = halfspace_tables(h, nullptr, true);
  const station_set s(301);
  const stations st = s.view();
  const auto n = st.count, nrect = static_cast<std::int64_t>(faults.size());
  const int threads = omp_get_max_threads();
  std::vector<std::vector<double>> runs;
  for (int t : {1, 4}) {
    omp_set_num_threads(t);
    std::vector<double> u(static_cast<std::size_t>(n * nrect * 9));
    discard_sink sink;
    layered_unit_responses(g, faults, st, 0, n, {u.data(), 9 * nrect, 9, 3, 1}, sink, nullptr, true);
    runs.push_back(u);
  }
  omp_set_num_threads(threads);
  ASSERT_EQ(runs[0], runs[1]) << "one thread against four";
  const unit_response_view out{runs[0].data(), 9 * nrect, 9, 3, 1};
  for (std::int64_t j = 0; j < nrect; ++j)
    for (int k = 0; k < 3; ++k) {
      rectangle alone = k < 2 ? unit_slip(faults[static_cast<std::size_t>(j)], k) : faults[static_cast<std::size_t>(j)];
      alone.opening = k < 2 ? 0 : 1;
      if (k == 2) alone.slip = 0;
      discard_sink quiet;
      const point_sources ps = kordisc({&alone, 1}, g->grid.zsmin, g->grid.zsmax, g->dr, g->dzs, quiet);
      result_columns r(n);
      superpose(g, ps, st, 0, n, r.view(), quiet);
      for (std::int64_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out(i, j, k, c), r.disp[static_cast<std::size_t>(c * n + i)])
              << "station " << i << " rectangle " << j << " column " << k << " component " << c;
    }
}

TEST(LayeredUnitResponses, SlipTimesTheColumnsIsTheRunOfAllRectangles) {
  const station_set s(200);
  const stations st = s.view();
  const auto n = st.count;
  const auto nrect = static_cast<std::int64_t>(faults.size());
  std::vector<double> u(static_cast<std::size_t>(n * nrect * 6));
  const unit_response_view view = unit_response_view::rows(u.data(), nrect);
  discard_sink sink;
  layered_unit_responses(tables(), faults, st, 0, n, view, sink);
  const std::vector<double> all = run_disp(faults, st, sink);
  double largest = 0;
  for (double v : all) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 1e-3);
  // The dip-slip column is rake 90 in the single-precision degree factor:
  // cos(90 deg) = 1.2e-8 of strike-slip in it, taken out here.
  const double c90 = std::cos(90 * deg2rad_single), s90 = std::sin(90 * deg2rad_single);
  ASSERT_GT(c90, 1e-8);
  for (std::int64_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (std::int64_t j = 0; j < nrect; ++j) {
        const rectangle& r = faults[static_cast<std::size_t>(j)];
        const double rake = r.rake * deg2rad_single;
        const double dip_slip = (view(i, j, 1, c) - c90 * view(i, j, 0, c)) / s90;
        sum += r.slip * (std::cos(rake) * view(i, j, 0, c) + std::sin(rake) * dip_slip);
      }
      // The weights are linear in the slip's components: only the rounding
      // of double-precision sums differs.
      EXPECT_NEAR(sum, all[static_cast<std::size_t>(c * n + i)], 1e-12 * largest) << "station " << i;
    }
}

TEST(LayeredUnitResponses, SourcesAndPairsOutsideTheTablesAreWarnedOfPerColumn) {
  // A fault whose lower part lies below the tables' last depth, seen from a
  // station beyond their last distance as well as from one inside.
  const std::vector<rectangle> deep = {{1, 0, 0, 8000, 2000, 6000, 0, 90, 0}};
  const std::vector<double> x = {0, 40000}, y = {1000, 0};
  const stations st = station_arrays(x.data(), y.data(), 2);
  std::vector<double> u(2 * 6);
  counting_sink sink;
  layered_unit_responses(tables(), deep, st, 0, 2, unit_response_view::rows(u.data(), 1), sink);
  // What one column's run reports, twice (strike-slip and dip-slip).
  counting_sink one;
  run_disp({unit_slip(deep[0], 0)}, st, one);
  ASSERT_GT(one.counts[static_cast<std::size_t>(diag::deeper_sources)], 0);
  ASSERT_GT(one.counts[static_cast<std::size_t>(diag::too_far)], 0);
  for (int k = 0; k < diag_kinds; ++k)
    EXPECT_EQ(sink.counts[static_cast<std::size_t>(k)], 2 * one.counts[static_cast<std::size_t>(k)]) << "kind " << k;
}

} // namespace
} // namespace korva
