// Sources near an interface: the tables respond to unit potency, whose
// moment is mu of the source's layer, so their values jump in source depth
// at an interface (tenfold here). The superposition must not interpolate a
// source's response across that jump. Truth: korva-grn itself with the
// source exactly on a node of its grid (no interpolation at all), and for a
// fault the convergence of the sum as the depth step halves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/diagnostics.hpp"
#include "generators/earth_model.hpp"
#include "generators/memory_runs.hpp"
#include "layered/coverage.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "layered_fixture.hpp"

namespace korva::test {
namespace {

// 5 km of mu = 1e10 Pa over mu = 1e11 Pa.
earth_model tenfold_contrast() {
  std::vector<earth_layer> l(2);
  const double rho = 2500, vs1 = 2000, vs2 = 2000 * std::sqrt(10.0);
  l[0].top = 0, l[0].vs = vs1, l[0].vp = vs1 * std::sqrt(3.0), l[0].rho = rho;
  l[1].top = 5000, l[1].vs = vs2, l[1].vp = vs2 * std::sqrt(3.0), l[1].rho = rho;
  return make_earth_model("tenfold contrast", l);
}

prepared_tables tables(const earth_model& m, double zsmin, double zsmax, int nzs, bool explosion, double rmax = 20000,
                       int nr = 81) {
  green_header g;
  g.rmin = 0, g.rmax = rmax, g.nr = nr;
  g.zsmin = zsmin, g.zsmax = zsmax, g.nzs = nzs;
  g.zrec0 = 0;
  stack_settings s;
  s.explosion = explosion;
  return stack_tables(m, g, s);
}

// Surface stations around the source, 1 to 15 km away at several azimuths.
struct ring {
  std::vector<double> x, y;
  ring() {
    for (double r : {1000.0, 2500.0, 5000.0, 8000.0, 15000.0})
      for (double t : {0.3, 1.4, 2.9, 4.1, 5.5}) {
        x.push_back(r * std::cos(t));
        y.push_back(r * std::sin(t));
      }
  }
  stations view() const { return station_arrays(x.data(), y.data(), static_cast<std::int64_t>(x.size())); }
};

result_columns sum(const prepared_tables& t, const point_sources& ps, const stations& st) {
  result_columns r(st.count);
  discard_sink quiet;
  superpose(t, ps, st, 0, st.count, r.view(), quiet);
  return r;
}

// The largest difference of each field's components from the reference, over
// that field's largest reference magnitude (displacements; strains).
std::array<double, 2> misfit(const result_columns& got, const result_columns& ref, std::int64_t n) {
  double du = 0, u = 0, de = 0, e = 0;
  for (std::int64_t p = 0; p < n; ++p) {
    for (int c = 0; c < 3; ++c) {
      du = std::max(du, std::abs(got.view().disp(p, c) - ref.view().disp(p, c)));
      u = std::max(u, std::abs(ref.view().disp(p, c)));
    }
    for (int c = 0; c < 6; ++c) {
      de = std::max(de, std::abs(got.view().strn(p, c) - ref.view().strn(p, c)));
      e = std::max(e, std::abs(ref.view().strn(p, c)));
    }
  }
  return {du / u, de / e};
}

// A point source 1 m above the interface, each kind of weight alone, on
// tables every 250 m (the interface on a node, the source 249 m below the
// node above it) against tables with a node at the source's depth. Both
// with the explosion table (the clvd from continuous quantities) and
// without (the clvd extrapolated within the source's layer).
TEST(InterfaceSources, APointSourceJustAboveAContrastTakesItsOwnLayersResponse) {
  const earth_model m = tenfold_contrast();
  const ring st;
  const double z = 4999;
  struct kind {
    const char* name;
    std::array<double, 5> w;
    double ex;
  };
  const kind kinds[] = {{"xy", {1, 0, 0, 0, 0}, 0},        {"xz", {0, 1, 0, 0, 0}, 0}, {"zz", {0, 0, 1, 0, 0}, 0},
                        {"(xx-yy)/2", {0, 0, 0, 1, 0}, 0}, {"yz", {0, 0, 0, 0, 1}, 0}, {"explosion", {}, 1}};
  for (bool explosion : {true, false}) {
    const prepared_tables coarse = tables(m, 0, 10000, 41, explosion);
    const prepared_tables exact = tables(m, z, z + 250, 2, explosion);
    ASSERT_FALSE(coarse->sources.empty());
    for (const kind& k : kinds) {
      if (k.ex != 0 && !explosion) continue;
      point_sources ps;
      ps.push_back(200, -300, z, k.w, k.ex);
      const auto e =
          misfit(sum(coarse, ps, st.view()), sum(exact, ps, st.view()), static_cast<std::int64_t>(st.x.size()));
      SCOPED_TRACE(std::string(k.name) + (explosion ? ", with the explosion table" : ", three tables"));
      // Without the explosion table the clvd's continuous quantities are
      // out of reach and its columns are extrapolated from the source's
      // layer, which misses the interface's near images: 1.6 % (disp) and
      // 3.4 % (strain) of the peak here.
      const double bound = !explosion && k.w[2] != 0 ? 4e-2 : 2e-3;
      EXPECT_LE(e[0], bound);
      EXPECT_LE(e[1], bound);
    }
  }
}

// A thrust dipping 45 degrees from 3 to 7 km depth across the interface, cut
// into point sources once (250 m apart), summed on tables every 1000, 500 and
// 250 m in depth against tables every 62.5 m: the error of the depth
// interpolation falls at second order, at least threefold per halving.
TEST(InterfaceSources, AFaultAcrossAnInterfaceConvergesAtSecondOrder) {
  const earth_model m = tenfold_contrast();
  const double dip = 45, top = 3000, bottom = 7000;
  const rectangle fault{1, -4000, -2000, top, 8000, (bottom - top) / std::sin(dip * std::numbers::pi / 180),
                        0, dip,   90,    0};
  std::vector<double> x, y;
  for (double xs : {-6000.0, 0.0, 5000.0})
    for (double ys : {-9000.0, -5000.0, 6000.0, 12000.0}) x.push_back(xs), y.push_back(ys);
  const stations st = station_arrays(x.data(), y.data(), static_cast<std::int64_t>(x.size()));
  for (bool explosion : {true, false}) {
    SCOPED_TRACE(explosion ? "with the explosion table" : "three tables");
    discard_sink quiet;
    const point_sources ps = kordisc(std::span(&fault, 1), 0, 10000, 250, 250, quiet);
    auto at_step = [&](double dz) {
      return sum(tables(m, 0, 10000, static_cast<int>(10000 / dz) + 1, explosion, 30000, 121), ps, st);
    };
    const result_columns ref = at_step(62.5);
    std::vector<double> err;
    for (double dz : {1000.0, 500.0, 250.0}) err.push_back(misfit(at_step(dz), ref, st.count)[0]);
    for (std::size_t k = 0; k + 1 < err.size(); ++k) {
      SCOPED_TRACE("step " + std::to_string(1000 >> k) + " m: " + std::to_string(err[k]) + ", then " +
                   std::to_string(err[k + 1]));
      EXPECT_GE(err[k] / err[k + 1], 3);
    }
  }
}

// Tables without their constants keep the plain interpolation, but their
// values show where the moduli jump: the tenfold contrast at 5 km is found in
// the cell above it (4750 to 5000 m) and nowhere else, and only a rectangle
// with point sources in that cell is named; half-space tables show none.
TEST(InterfaceSources, TablesWithoutConstantsShowTheirJumps) {
  const prepared_tables layered = tables(tenfold_contrast(), 0, 10000, 41, false);
  EXPECT_EQ(apparent_jump_cells(*layered), std::vector<int>{19});
  green_header h = layered->grid;
  h.lambda = 3e10, h.mu = 3e10;
  EXPECT_TRUE(apparent_jump_cells(*halfspace_tables(h)).empty());
  const rectangle across{1, 0, 0, 4000, 2000, 2000, 0, 90, 0, 0}, above{1, 0, 0, 1000, 2000, 2000, 0, 90, 0, 0};
  const rectangle both[] = {above, across};
  EXPECT_EQ(rectangles_in_cells(*layered, both, {19}), std::vector<std::size_t>{1});
  // The crust of examples/crust.mod on the example's tables: its 2 km
  // interface (5.6 over 30 GPa), in the cell from 1900 to 2000 m.
  std::vector<earth_layer> l(3);
  const double rows[3][4] = {{0, 3000, 1600, 2200}, {2000, 5800, 3350, 2700}, {15000, 6500, 3750, 2900}};
  for (int k = 0; k < 3; ++k) l[k].top = rows[k][0], l[k].vp = rows[k][1], l[k].vs = rows[k][2], l[k].rho = rows[k][3];
  const prepared_tables crust = tables(make_earth_model("crust", l), 0, 10000, 101, false, 60000, 301);
  EXPECT_EQ(apparent_jump_cells(*crust), std::vector<int>{19});
}

} // namespace
} // namespace korva::test
