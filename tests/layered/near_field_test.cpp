// The exact near field of the layered route: on a homogeneous store its
// fields are the closed form's (to the bit where the remainder is zero, to
// the store's accuracy where korva-grn's generator computed it), from 1 cm to
// 100 km of the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "layered/store_superpose.hpp"
#include "layered/store_tables.hpp"
#include "okada/route.hpp"
#include "store_fixture.hpp"

namespace korva::test {
namespace {

earth_model one_layer() {
  std::vector<earth_layer> l(1);
  l[0].top = 0, l[0].vp = 5500, l[0].vs = 3175, l[0].rho = 2700;
  return make_earth_model("one layer", l);
}

green_header wide_grid() {
  green_header h;
  h.nr = 241, h.rmin = 0, h.rmax = 120000;
  h.nzs = 21, h.zsmin = 0, h.zsmax = 10000;
  return h;
}

// An oblique thrust 12 by 6 km reaching from 1 km to 5 km depth, and stations
// from 1 cm to 100 km from its outline, at the surface and at depth (among
// them some inside the rectangle's depth range).
struct near_case {
  std::vector<rectangle> rects{{2.0, -4000, -2000, 1000, 12000, 6000, 30, 40, 60, 0}};
  std::vector<double> x, y, z;
  near_case() {
    // The upper edge runs from (-4000, -2000) along strike 30 degrees; its
    // normal in the horizontal plane points to (-sin 30, cos 30).
    const double s = std::sin(30 * M_PI / 180), c = std::cos(30 * M_PI / 180);
    for (const double d : {0.01, 1.0, 30.0, 300.0, 3000.0, 30000.0, 100000.0})
      for (const double along : {3000.0, 9000.0})
        for (const double depth : {0.0, 2500.0}) {
          for (const double side : {-1.0, 1.0}) {
            x.push_back(-4000 + along * c - side * d * s);
            y.push_back(-2000 + along * s + side * d * c);
            z.push_back(depth);
          }
        }
  }
  std::int64_t size() const { return static_cast<std::int64_t>(x.size()); }
  stations st() const { return station_arrays(x.data(), y.data(), z.data(), size()); }
};

// Every component within tol of that component's largest magnitude over the
// stations outside the edge band.
void expect_close(const result_columns& a, const result_columns& b, const std::vector<unsigned char>& edge, double tol,
                  const char* what) {
  const auto n = a.count;
  auto check = [&](auto get, int comps, const char* field) {
    for (int c = 0; c < comps; ++c) {
      double scale = 0, worst = 0;
      for (std::int64_t p = 0; p < n; ++p)
        if (!edge[static_cast<size_t>(p)]) scale = std::max(scale, std::abs(get(a, p, c)));
      for (std::int64_t p = 0; p < n; ++p)
        if (!edge[static_cast<size_t>(p)]) worst = std::max(worst, std::abs(get(a, p, c) - get(b, p, c)));
      std::printf("%s: %s %d within %.1e of its largest magnitude\n", what, field, c, worst / scale);
      EXPECT_LE(worst, tol * scale) << what << " " << field << " " << c;
    }
  };
  check([](const result_columns& r, std::int64_t p, int c) { return r.view().disp(p, c); }, 3, "u");
  check([](const result_columns& r, std::int64_t p, int c) { return r.view().strn(p, c); }, 6, "e");
  check([](const result_columns& r, std::int64_t p, int c) { return r.view().tilt(p, c); }, 2, "tilt");
}

TEST(NearField, HomogeneousStoreGivesTheClosedForm) {
  const earth_model m = one_layer();
  const medium el = m.layers[0].elastic;
  const std::vector<test_node> nodes = {{0, 0}, {1250, 0}, {2500, 0}, {3750, 0}};
  const near_case nc;
  discard_sink quiet;
  result_columns okada(nc.size());
  std::vector<unsigned char> edge(static_cast<size_t>(nc.size()), 0);
  results_view ov = okada.view();
  ov.edge = edge.data();
  okada_route(nc.rects, el, 0, nc.st(), 0, nc.size(), ov, quiet);

  // korva-grn's generator at --accuracy 1e-9, the remainder against the
  // closed-form point source: every component within 1e-6.
  {
    const green_store s = make_store(m, wide_grid(), nodes, 1e-9);
    const store_tables t(s);
    const store_sources src = prepare_store_sources(t.depths(), nc.rects, {}, near_field::exact, quiet);
    result_columns r(nc.size());
    std::vector<unsigned char> e(static_cast<size_t>(nc.size()), 0);
    results_view rv = r.view();
    rv.edge = e.data();
    store_superpose(t.depths(), src, near_field::exact, 0, nc.st(), 0, nc.size(), rv, {}, quiet);
    EXPECT_EQ(e, edge);
    expect_close(okada, r, edge, 1e-6, "korva-grn store");
  }
  // The closed-form tables (korva-hsgrn's) and a zero remainder: the closed
  // form to the bit.
  {
    green_store s = make_store(m, wide_grid(), nodes, 0, true);
    for (int k = 0; k < s.nzrec(); ++k) {
      green_header h = wide_grid();
      h.zrec0 = s.zrec[static_cast<size_t>(k)].z, h.lambda = el.lambda, h.mu = el.mu;
      const prepared_tables hs = halfspace_tables(h);
      for (int j = 0; j < s.nzs(); ++j)
        for (int i = 0; i < s.nr; ++i) std::copy_n(hs->at(i, j), s.place, s.full_at(k, j, i));
    }
    std::fill(s.remainder.begin(), s.remainder.end(), 0.0);
    const store_tables t(s);
    const store_sources src = prepare_store_sources(t.depths(), nc.rects, {}, near_field::exact, quiet);
    result_columns r(nc.size());
    store_superpose(t.depths(), src, near_field::exact, 0, nc.st(), 0, nc.size(), r.view(), {}, quiet);
    EXPECT_EQ(r.disp, okada.disp);
    EXPECT_EQ(r.strn, okada.strn);
    EXPECT_EQ(r.tilt, okada.tilt);
  }
}

} // namespace
} // namespace korva::test
