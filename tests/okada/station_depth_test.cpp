// Stations at their own depths in the homogeneous half-space: each station's
// fields are the bits of a run with its depth as the observation depth,
// whatever the depths of the stations that share its group of lanes, on
// every instruction set and thread count; a station above the surface
// reports each of its evaluations, in station order, and only its own; the
// single-precision range check takes each station's depth as it takes the
// common one.

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.hpp"
#include "okada/dc3d_block.hpp"
#include "okada/route.hpp"
#include "okada/unit_responses.hpp"

namespace korva {
namespace {

// An area reaching from 1500 m to 4400 m depth, a horizontal line, a vertical
// line and a point source at 2000 m.
// clang-format off
const std::vector<rectangle> sources = {
    {2.0, -3000, 1000, 1500, 8000, 5000, 20, 35, 70, 0.3},
    {0.7, 2000, -4000, 3000, 4000, 0, 300, 60, -40},
    {1.3, 500, 500, 2000, 0, 3000, 145, 80, 160},
    {5e6, -1000, 3000, 2000, 0, 0, 75, 45, 10},
};
// clang-format on
const medium rock{3.2e10, 2.8e10};

// The depths of the table, m: the free surface, just below it, the top of
// the area, the depth of the point source, within and below every source,
// and one station above the surface. Station i takes depths[i % 7], so that
// every group of 2, 4 or 8 lanes mixes depths.
const std::vector<double> depths = {0.0, 0.5, 1500, 2000, 3700, 12500, -200};

struct station_table {
  std::vector<double> x, y, depth;
  explicit station_table(int n) {
    for (int i = 0; i < n; ++i) {
      x.push_back(-9000 + 18000.0 * ((i * 37) % 101) / 100);
      y.push_back(-8000 + 16000.0 * ((i * 53) % 97) / 96);
      depth.push_back(depths[static_cast<std::size_t>(i) % depths.size()]);
    }
  }
  std::int64_t count() const { return static_cast<std::int64_t>(x.size()); }
  stations at_own() const { return station_arrays(x.data(), y.data(), depth.data(), count()); }
  stations at_common() const { return station_arrays(x.data(), y.data(), count()); }
};

// Every report, one entry per evaluation.
class recording_sink final : public diagnostics_sink {
public:
  void line(std::string_view) override {}
  void report(diag kind, std::int64_t count) override {
    for (std::int64_t k = 0; k < count; ++k) kinds.push_back(kind);
  }
  std::vector<diag> kinds;
};

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The field values of station i, in a fixed order.
std::vector<double> values_of(const result_columns& r, std::int64_t i) {
  const const_results_view v = r.view();
  std::vector<double> out;
  for (int k = 0; k < 3; ++k) out.push_back(v.disp(i, k));
  for (int k = 0; k < 6; ++k) out.push_back(v.strn(i, k));
  for (int k = 0; k < 2; ++k) out.push_back(v.tilt(i, k));
  return out;
}

TEST(StationDepths, EachStationHasTheBitsOfARunAtItsDepth) {
  const station_table t(2 * 32 + 13); // more than one block of points, a part-filled last group
  const std::int64_t n = t.count();
  for (lane_set set : {lane_set::sse2, lane_set::avx, lane_set::avx512}) {
    if (!lane_set_available(set)) continue;
    for (int threads : {1, 3}) {
      SCOPED_TRACE("lanes " + std::to_string(lanes_of(set)) + ", " + std::to_string(threads) + " threads");
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      result_columns own(n);
      recording_sink heard;
      okada_route_on(set, sources, rock, 1e9 /* not used */, t.at_own(), 0, n, own.view(), heard);
      std::vector<result_columns> at_depth;
      for (double d : depths) {
        at_depth.emplace_back(n);
        discard_sink quiet;
        okada_route_on(set, sources, rock, d, t.at_common(), 0, n, at_depth.back().view(), quiet);
      }
      omp_set_num_threads(before);

      std::vector<diag> expected;
      for (std::int64_t i = 0; i < n; ++i) {
        const auto which = static_cast<std::size_t>(i) % depths.size();
        const std::vector<double> got = values_of(own, i), want = values_of(at_depth[which], i);
        for (std::size_t k = 0; k < got.size(); ++k)
          ASSERT_TRUE(same_bits(got[k], want[k])) << "station " << i << " at depth " << depths[which] << ", value " << k
                                                  << ": " << got[k] << " against " << want[k];
        if (depths[which] < 0)
          for (const rectangle& r : sources)
            expected.push_back(shape_of(r) == shape::point ? diag::positive_z_dc3d0 : diag::positive_z_dc3d);
      }
      // Only the stations above the surface report, each evaluation once, in
      // station order and within a station in rectangle order.
      EXPECT_EQ(heard.kinds, expected);
    }
  }
}

TEST(StationDepths, InTheMediumNothingIsReported) {
  // Without a station above the surface the route takes its quiet path; the
  // bits are still those of runs at each depth (the widest lanes).
  station_table t(40);
  for (double& d : t.depth)
    if (d < 0) d = 800;
  result_columns own(t.count()), at_800(t.count());
  recording_sink heard, quiet;
  okada_route(sources, rock, 0.0, t.at_own(), 0, t.count(), own.view(), heard);
  okada_route(sources, rock, 800, t.at_common(), 0, t.count(), at_800.view(), quiet);
  EXPECT_TRUE(heard.kinds.empty());
  for (std::int64_t i = 6; i < t.count(); i += 7) EXPECT_EQ(values_of(own, i), values_of(at_800, i)) << i;
}

TEST(StationDepths, UnitResponsesHaveTheBitsOfRunsAtEachDepth) {
  // A range not starting at 0; with and without the opening's column; with
  // and without a station above the surface (the two ways of the unit
  // responses).
  station_table t(3 * 32 + 5);
  const std::int64_t first = 3, last = t.count(), nrect = static_cast<std::int64_t>(sources.size());
  for (bool above : {true, false}) { // the depths above the surface moved into the medium second
    if (!above)
      for (double& d : t.depth)
        if (d < 0) d = 800;
    for (int nslip : {2, 3}) {
      SCOPED_TRACE(std::string(above ? "a station above the surface, " : "all in the medium, ") +
                   std::to_string(nslip) + " responses");
      const auto size = static_cast<std::size_t>(t.count() * nrect * nslip * 3);
      std::vector<double> own(size, -1.0);
      discard_sink sink;
      recording_sink heard;
      const auto view = [&](std::vector<double>& m) {
        return unit_response_view{m.data(), static_cast<std::ptrdiff_t>(nrect * nslip * 3), nslip * 3, 3, 1};
      };
      okada_unit_responses(sources, rock, 1e9, t.at_own(), first, last, view(own), heard, nullptr, nslip == 3);
      // Each evaluation of a station above the surface reports, and only those.
      std::int64_t high = 0;
      for (std::int64_t i = first; i < last; ++i) high += t.depth[static_cast<std::size_t>(i)] < 0;
      EXPECT_EQ(static_cast<std::int64_t>(heard.kinds.size()), high * nrect * nslip);
      EXPECT_EQ(high > 0, above);
      std::vector<std::pair<double, std::vector<double>>> runs;
      for (double d : t.depth) {
        bool seen = false;
        for (const auto& run : runs) seen = seen || run.first == d;
        if (seen) continue;
        runs.emplace_back(d, std::vector<double>(size, -1.0));
        okada_unit_responses(sources, rock, d, t.at_common(), first, last, view(runs.back().second), sink, nullptr,
                             nslip == 3);
      }
      for (std::int64_t i = first; i < last; ++i) {
        const double d = t.depth[static_cast<std::size_t>(i)];
        const std::vector<double>* want = nullptr;
        for (const auto& run : runs)
          if (run.first == d) want = &run.second;
        for (std::int64_t j = 0; j < nrect * nslip * 3; ++j) {
          const auto k = static_cast<std::size_t>(i * nrect * nslip * 3 + j);
          ASSERT_TRUE(same_bits(own[k], (*want)[k])) << "station " << i << " at depth " << d << ", entry " << j;
        }
      }
    }
  }
}

TEST(StationDepths, RangeCheckNamesTheStationOfADepthBeyondSinglePrecision) {
  // Each case: the rectangle's depth, the stations' depths, and the start of
  // the message; the common-depth run at the failing depth is refused too.
  struct range_case {
    double zs;
    std::vector<double> depth;
    double failing; // the depth refused
    std::string message;
    std::string common;
  };
  const std::vector<range_case> cases = {
      {1000,
       {0, 5, 1e39},
       1e39,
       " Error in okada: observation point 3: observation depth 1e+39",
       " Error in okada: observation depth zrec0 1e+39"},
      {3e38,
       {0, 1e38, 0},
       1e38,
       " Error in okada: rectangle 1, observation point 2: zs + zrec0 4e+38",
       " Error in okada: rectangle 1: zs + zrec0 4e+38"},
      {3e38,
       {0, -1e38},
       -1e38,
       " Error in okada: rectangle 1, observation point 2: zs - zrec0 4e+38",
       " Error in okada: rectangle 1: zs - zrec0 4e+38"},
  };
  const std::vector<double> x = {0, 100, 200}, y = {0, 50, -50};
  for (const range_case& c : cases) {
    const rectangle r{1.0, 0, 0, c.zs, 1000, 1000, 0, 45, 0};
    const auto n = static_cast<std::int64_t>(c.depth.size());
    result_columns out(n);
    discard_sink sink;
    const auto message = [&](const stations& st, double zrec0) {
      try {
        okada_route({&r, 1}, rock, zrec0, st, 0, n, out.view(), sink);
      } catch (const stop_error& e) {
        return std::string(e.what());
      }
      return std::string("no error");
    };
    EXPECT_EQ(message(station_arrays(x.data(), y.data(), c.depth.data(), n), 0.0).substr(0, c.message.size()),
              c.message);
    EXPECT_EQ(message(station_arrays(x.data(), y.data(), n), c.failing).substr(0, c.common.size()), c.common);
  }
  // Depths within single precision pass, however far apart.
  const rectangle r{1.0, 0, 0, 3e38, 1000, 1000, 0, 45, 0};
  const std::vector<double> fine = {0, 1e30, 2e37};
  result_columns out(3);
  discard_sink sink;
  EXPECT_NO_THROW(
      okada_route({&r, 1}, rock, 0.0, station_arrays(x.data(), y.data(), fine.data(), 3), 0, 3, out.view(), sink));
}

} // namespace
} // namespace korva
