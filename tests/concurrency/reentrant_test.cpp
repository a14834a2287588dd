// The computations own or borrow all their data: two problems computed at
// the same time on two threads, the homogeneous one above the surface (so that
// its route reports every evaluation) and the layered one with stations
// beyond its tables (so that it warns), give byte for byte the results and
// the reports of the same problems computed one after the other. CI runs this
// test under ThreadSanitizer too, which sees any state the two share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "generators/halfspace.hpp"
#include "generators/table_files.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "okada/route.hpp"
#include "support/scratch.hpp"
#include "support/text_sink.hpp"
#include "tables/green_tables.hpp"

namespace {

using namespace korva;

struct outcome {
  std::vector<double> disp, strn, tilt;
  std::string reports;

  bool operator==(const outcome& o) const {
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    return same(disp, o.disp) && same(strn, o.strn) && same(tilt, o.tilt) && reports == o.reports;
  }
};

std::vector<double> axis(int n, double from, double to) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(from + (to - from) * i / (n - 1));
  return v;
}

// Stations of a side x side grid, as two arrays.
struct grid {
  std::vector<double> x, y;
  grid(int side, double half) {
    for (double yy : axis(side, -half, half))
      for (double xx : axis(side, -half, half)) x.push_back(xx), y.push_back(yy);
  }
  stations view() const { return station_arrays(x.data(), y.data(), static_cast<std::int64_t>(x.size())); }
};

outcome collect(result_columns& r, const korva_test::text_sink& sink) { return {r.disp, r.strn, r.tilt, sink.out}; }

outcome homogeneous() {
  const grid g(30, 20000);
  const std::vector<rectangle> rects = {{1.5, -5000, -2000, 1000, 10000, 6000, 30, 40, 70},
                                        {0.5, 3000, 4000, 2000, 0, 3000, 120, 80, -30},
                                        {2e6, 0, 0, 5000, 0, 0, 10, 60, 90}};
  result_columns res(static_cast<std::int64_t>(g.x.size()));
  korva_test::text_sink sink;
  okada_route(rects, {3.2e10, 3.0e10}, -10.0, g.view(), 0, res.count, res.view(), sink);
  return collect(res, sink);
}

outcome layered(const std::array<std::string, 3>& paths) {
  const grid g(24, 45000); // the corners lie beyond the last table distance
  const std::vector<rectangle> rects = {{1.0, -8000, -3000, 1000, 16000, 8000, 20, 50, 60}};
  result_columns res(static_cast<std::int64_t>(g.x.size()));
  korva_test::text_sink sink;
  const prepared_tables tables = read_green_tables(paths, sink);
  const point_sources ps = kordisc(rects, tables->grid.zsmin, tables->grid.zsmax, tables->dr, tables->dzs, sink);
  superpose(tables, ps, g.view(), 0, res.count, res.view(), sink);
  return collect(res, sink);
}

TEST(Reentrant, TwoProblemsOnTwoThreadsGiveTheirSerialResults) {
  korva_test::scratch_dir dir;
  green_header h;
  h.nr = 121, h.rmin = 0, h.rmax = 40000;
  h.nzs = 41, h.zsmin = 0, h.zsmax = 10000;
  h.zrec0 = 0, h.lambda = 3.3e10, h.mu = 2.8e10;
  const std::array<std::string, 3> paths = {(dir / "ss.dat").string(), (dir / "ds.dat").string(),
                                            (dir / "cl.dat").string()};
  write_halfspace_tables(h, paths);

  const outcome hom = homogeneous(), lay = layered(paths);
  ASSERT_NE(hom.reports.find("POSITIVE Z"), std::string::npos);
  ASSERT_NE(lay.reports.find("too large distances"), std::string::npos);

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    outcome a, b;
    std::thread ta([&] { a = homogeneous(); });
    std::thread tb([&] { b = layered(paths); });
    ta.join();
    tb.join();
    EXPECT_TRUE(a == hom);
    EXPECT_TRUE(b == lay);
  }
}

} // namespace
