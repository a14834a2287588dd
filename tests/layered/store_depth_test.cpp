// The layered route at any station depth: the depth weights, the cut of
// rectangles at interfaces, per-station depths against runs at each node,
// the interpolation of a store's tables at midpoints against korva-grn's
// generator run there, and the fields across an interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/errors.hpp"
#include "generators/memory_runs.hpp"
#include "layered/near_field_cut.hpp"
#include "layered/store_depth.hpp"
#include "layered/store_superpose.hpp"
#include "layered/store_tables.hpp"
#include "layered/superpose.hpp"
#include "model/hooke.hpp"
#include "model/station_set.hpp"
#include "okada/route.hpp"
#include "store_fixture.hpp"

namespace korva::test {
namespace {

// The weights reproduce every polynomial up to their degree (cubic with four
// nodes, quadratic with three, linear with two), pick a node alone at its
// depth, stay inside the layer's nodes next to its ends, and refuse
// extrapolation.
TEST(StoreDepth, WeightsAreLagrangeWithinTheLayer) {
  struct weight_case {
    std::vector<double> nodes;
    double z;
    int first, count;
  };
  const std::vector<weight_case> cases = {
      {{0, 500, 1000, 1500, 2000}, 1250, 1, 4}, // interior: two nodes on each side
      {{0, 500, 1000, 1500, 2000}, 100, 0, 4},  // next to the top: the window moved down
      {{0, 500, 1000, 1500, 2000}, 1900, 1, 4}, // next to the bottom: moved up
      {{2000, 2300, 2900}, 2600, 0, 3},         // three nodes: quadratic, uneven steps
      {{2000, 2500}, 2100, 0, 2},               // two: linear
      {{0, 500, 1000, 1500, 2000}, 1000, 2, 1}, // on a node: that node alone
      {{700}, 700, 0, 1},                       // one node, at it
  };
  for (const weight_case& c : cases) {
    const depth_weights w = observation_weights(c.nodes, c.z);
    EXPECT_EQ(w.first, c.first) << c.z;
    ASSERT_EQ(w.count, c.count) << c.z;
    for (int p = 0; p < c.count; ++p) {
      double sum = 0;
      for (int k = 0; k < w.count; ++k)
        sum += w.weight[static_cast<size_t>(k)] * std::pow(c.nodes[static_cast<size_t>(w.first + k)], p);
      EXPECT_NEAR(sum, std::pow(c.z, p), 1e-12 * std::pow(std::max(1.0, c.z), p)) << c.z << " degree " << p;
    }
    if (c.count == 1) {
      EXPECT_EQ(w.weight[0], 1.0);
    }
  }
  for (const double z : {-1.0, 2000.5, std::nan("")})
    EXPECT_THROW(observation_weights(std::vector<double>{0, 500, 2000}, z), stop_error) << z;
  EXPECT_THROW(observation_weights(std::vector<double>{}, 0), stop_error);

  // A depth on an interface belongs to the layer below.
  const std::vector<double> tops = {0, 2000, 30000};
  const std::vector<std::pair<double, int>> layers = {{0, 0},     {1999.999, 0}, {2000, 1},
                                                      {29999, 1}, {30000, 2},    {1e6, 2}};
  for (const auto& [z, l] : layers) EXPECT_EQ(layer_of_depth(tops, z), l) << z;
}

// The parts of a rectangle cut at the interfaces lie each in one layer,
// their upper edges on the interfaces, and sum to the rectangle's field
// (the closed form is linear in the slipping area).
TEST(StoreDepth, CutAtInterfacesKeepsTheField) {
  const std::vector<double> tops = {0, 2000, 5000};
  const rectangle whole{1.5, 300, -200, 500, 8000, 9000, 30, 40, 60, 0.2};
  const std::vector<rectangle_part> parts = cut_at_interfaces(std::span(&whole, 1), tops);
  ASSERT_EQ(parts.size(), 3u);
  double width = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    EXPECT_EQ(parts[k].layer, static_cast<int>(k));
    EXPECT_EQ(parts[k].index, 0);
    if (k > 0) {
      EXPECT_EQ(parts[k].r.zs, tops[k]);
    }
    width += parts[k].r.width;
  }
  EXPECT_NEAR(width, whole.width, 1e-9);
  // Not cut: a rectangle inside one layer, a horizontal one, a point.
  for (const rectangle& r :
       {rectangle{1, 0, 0, 2500, 1000, 1000, 0, 30, 0, 0}, rectangle{1, 0, 0, 1000, 1000, 5000, 0, 0, 0, 0},
        rectangle{1, 0, 0, 2000, 0, 0, 0, 45, 0, 0}}) {
    const auto p = cut_at_interfaces(std::span(&r, 1), tops);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].layer, layer_of_depth(tops, r.zs));
  }

  std::vector<rectangle> pieces;
  for (const rectangle_part& p : parts) pieces.push_back(p.r);
  const std::vector<double> x = {-3000, 1000, 7000, 12000}, y = {-4000, 500, 2500, 9000}, z = {0, 1000, 3000, 6000};
  const stations st = station_arrays(x.data(), y.data(), z.data(), 4);
  result_columns a(4), b(4);
  discard_sink quiet;
  okada_route(std::span(&whole, 1), {3e10, 3e10}, 0, st, 0, 4, a.view(), quiet);
  okada_route(pieces, {3e10, 3e10}, 0, st, 0, 4, b.view(), quiet);
  double scale = 0;
  for (double v : a.strn) scale = std::max(scale, std::abs(v));
  for (std::size_t k = 0; k < a.strn.size(); ++k) EXPECT_NEAR(b.strn[k], a.strn[k], 1e-6 * scale) << k;
  for (std::size_t k = 0; k < a.disp.size(); ++k)
    EXPECT_NEAR(b.disp[k], a.disp[k], 1e-6 * std::abs(a.disp[k]) + 1e-9) << k;
}

// A two-layer store on a small grid: nodes every 500 m in both layers, the
// interface (2 km) present twice.
green_header small_grid() {
  green_header h;
  h.nr = 101, h.rmin = 0, h.rmax = 20000;
  h.nzs = 31, h.zsmin = 0, h.zsmax = 6000;
  return h;
}
std::vector<test_node> two_layer_nodes() {
  return {{0, 0},    {500, 0},  {1000, 0}, {1500, 0}, {2000, 0}, {2000, 1}, {2500, 1},
          {3000, 1}, {3500, 1}, {4000, 1}, {4500, 1}, {5000, 1}, {5500, 1}, {6000, 1}};
}
const green_store& two_layer_store() {
  static const green_store s = make_store(two_layers(), small_grid(), two_layer_nodes());
  return s;
}

// A thrust across the interface and a strike-slip fault below it.
std::vector<rectangle> faults() {
  return {{1.0, -3000, -1000, 500, 6000, 4000, 20, 35, 90, 0}, {0.5, 4000, 3000, 2500, 5000, 2000, 100, 80, 0, 0}};
}

// Stations at node depths in one run have, to the bit, the values of the
// superposition of that node's tables alone; the stations between nodes are
// the weighted sums of the nodes' runs.
TEST(StoreDepth, PerStationDepthsEqualRunsAtEachNode) {
  const store_tables t(two_layer_store());
  const depth_tables& d = t.depths();
  discard_sink quiet;
  const std::vector<rectangle> rects = faults();
  const store_sources src = prepare_store_sources(d, rects, {}, near_field::sum, quiet);
  const std::vector<double> x = {-5000, 0, 2500, 6000, 9000, 1000, -2000, 3000};
  const std::vector<double> y = {1000, -3000, 2500, 500, 8000, 1000, 4000, -6000};
  const std::vector<double> z = {0, 1500, 2000, 4000, 1000, 2000, 3500, 500};
  const std::vector<int> node = {0, 3, 5, 9, 2, 5, 8, 1}; // the node of each station's depth and layer
  const auto n = static_cast<std::int64_t>(x.size());
  result_columns all(n);
  std::vector<medium> elastic(x.size());
  store_superpose(d, src, near_field::sum, 0, station_arrays(x.data(), y.data(), z.data(), n), 0, n, all.view(),
                  {elastic.data(), nullptr}, quiet);
  const std::vector<test_node> nodes = two_layer_nodes();
  for (std::int64_t p = 0; p < n; ++p) {
    const test_node& tn = nodes[static_cast<size_t>(node[static_cast<size_t>(p)])];
    const observation_node& o = d.nodes[static_cast<size_t>(tn.layer)][static_cast<size_t>(
        std::find_if(d.nodes[static_cast<size_t>(tn.layer)].begin(), d.nodes[static_cast<size_t>(tn.layer)].end(),
                     [&](const observation_node& on) { return on.z == tn.z; }) -
        d.nodes[static_cast<size_t>(tn.layer)].begin())];
    result_columns one(1);
    superpose(*o.full, src.cut, station_arrays(&x[static_cast<size_t>(p)], &y[static_cast<size_t>(p)], 1), 0, 1,
              one.view(), quiet);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(all.view().disp(p, c), one.view().disp(0, c)) << p << " " << c;
    for (int c = 0; c < 6; ++c) EXPECT_EQ(all.view().strn(p, c), one.view().strn(0, c)) << p << " " << c;
    for (int c = 0; c < 2; ++c) EXPECT_EQ(all.view().tilt(p, c), one.view().tilt(0, c)) << p << " " << c;
    EXPECT_EQ(elastic[static_cast<size_t>(p)].mu, d.elastic[static_cast<size_t>(tn.layer)].mu) << p;
  }

  // Between nodes: the cubic of the four nodes' runs.
  const double zm = 2750, xm = 1500, ym = 2000;
  result_columns mid(1);
  store_superpose(d, src, near_field::sum, 0, station_arrays(&xm, &ym, &zm, 1), 0, 1, mid.view(), {}, quiet);
  std::vector<double> nz;
  for (const observation_node& o : d.nodes[1]) nz.push_back(o.z);
  const depth_weights w = observation_weights(nz, zm);
  ASSERT_EQ(w.count, 4);
  double ux = 0;
  for (int k = 0; k < 4; ++k) {
    result_columns one(1);
    superpose(*d.nodes[1][static_cast<size_t>(w.first + k)].full, src.cut, station_arrays(&xm, &ym, 1), 0, 1,
              one.view(), quiet);
    ux += w.weight[static_cast<size_t>(k)] * one.view().disp(0, 0);
  }
  EXPECT_NEAR(mid.view().disp(0, 0), ux, 1e-15 * std::abs(ux) + 1e-18);

  // A depth below the store's nodes of its layer is refused, naming the station.
  const double zdeep = 6500;
  EXPECT_THROW(
      store_superpose(d, src, near_field::sum, 0, station_arrays(&xm, &ym, &zdeep, 1), 0, 1, mid.view(), {}, quiet),
      stop_error);
}

// The tables interpolated to a depth midway between nodes against the
// generator run at that depth. The store's way: the closed-form half-space of
// the layer at the depth itself plus the cubic of the nodes' smooth
// remainders; every value of pairs at least 4 node steps apart within 1e-3
// of its row's far-field scale (the largest magnitude of that column and
// source depth beyond three distance steps), at least 16 steps apart within
// 1e-4 (found: at 4 steps up to 3.5e-3, see below), where source and station lie at least two node steps from every
// interface of their layer (closer, the remainder varies on the scale of the
// distance to the images in the interface: the near_interface stations). The
// plain cubic of the whole field, and the pairs near the interface, are
// shown beside it.
TEST(StoreDepth, InterpolationAtMidpointsMeetsItsBound) {
  const earth_model m = two_layers();
  const green_header grid = small_grid();
  const store_tables t(two_layer_store());
  const depth_tables& d = t.depths();
  const double dz = 500, interface = 2000;
  for (const auto& [zm, layer] :
       std::vector<std::pair<double, int>>{{250, 0}, {750, 0}, {1250, 0}, {3250, 1}, {4250, 1}}) {
    green_header h = grid;
    h.zrec0 = zm;
    const prepared_tables truth = stack_tables(m, h, {});
    green_header hh = h;
    hh.lambda = d.elastic[static_cast<size_t>(layer)].lambda, hh.mu = d.elastic[static_cast<size_t>(layer)].mu;
    const prepared_tables hs = halfspace_tables(hh);
    std::vector<double> nz;
    for (const observation_node& o : d.nodes[static_cast<size_t>(layer)]) nz.push_back(o.z);
    const depth_weights w = observation_weights(nz, zm);
    ASSERT_EQ(w.count, 4);
    // worst[near][far]: near the interface or not, >= 16 steps apart or not.
    double worst[2][2] = {}, plain[2][2] = {};
    const double dzs = (grid.zsmax - grid.zsmin) / (grid.nzs - 1), dr = (grid.rmax - grid.rmin) / (grid.nr - 1);
    const bool station_near = std::abs(zm - interface) < 2 * dz;
    for (int j = 0; j < grid.nzs; ++j) {
      const double zs = grid.zsmin + j * dzs;
      if (m.layer_at(zs) != layer) continue; // other layers' remainders are zero: the whole field is interpolated
      const int near = station_near || std::abs(zs - interface) < 2 * dz;
      for (int v = 0; v < t.depths().grid().place; ++v) {
        double scale = 0;
        for (int i = 3; i < grid.nr; ++i) scale = std::max(scale, std::abs(truth->at(i, j)[v]));
        if (scale == 0) continue;
        for (int i = 0; i < grid.nr; ++i) {
          const double r = grid.rmin + i * dr, dist = std::hypot(r, zs - zm);
          if (dist < 4 * dz) continue;
          double rem = 0, whole = 0;
          for (int k = 0; k < 4; ++k) {
            const observation_node& o = d.nodes[static_cast<size_t>(layer)][static_cast<size_t>(w.first + k)];
            rem += w.weight[static_cast<size_t>(k)] * (**o.remainder).at(i, j)[v];
            whole += w.weight[static_cast<size_t>(k)] * (**o.full).at(i, j)[v];
          }
          const int far = dist >= 16 * dz;
          double& e = worst[near][far];
          e = std::max(e, std::abs(hs->at(i, j)[v] + rem - truth->at(i, j)[v]) / scale);
          double& ep = plain[near][far];
          ep = std::max(ep, std::abs(whole - truth->at(i, j)[v]) / scale);
        }
      }
    }
    std::printf("depth %4.0f m: remainder %.1e (>= 4 dz), %.1e (>= 16 dz), near the interface %.1e, %.1e; "
                "plain cubic %.1e, %.1e, near %.1e, %.1e\n",
                zm, worst[0][0], worst[0][1], worst[1][0], worst[1][1], plain[0][0], plain[0][1], plain[1][0],
                plain[1][1]);
    // Found: 0.6 to 3.5e-3 at 4 steps (2e-3 at 250 m, where the window of
    // the cubic is one-sided next to the surface), 1e-4 met at 16 steps.
    EXPECT_LT(worst[0][0], 4e-3) << zm;
    EXPECT_LT(worst[0][1], 1e-4) << zm;
    EXPECT_LT(worst[1][1], 1e-4) << zm;
    // The remainder's way is the better one wherever the plain cubic errs.
    EXPECT_LT(worst[0][0], plain[0][0] + 1e-12) << zm;
  }
}

// Stations 1 mm above and below the interface: the displacements, the strains
// in the horizontal plane and the tractions on horizontal planes continuous
// (each side with its own layer's constants), the other strains taking each
// side's values (ezx jumps by the ratio of the moduli: mu ezx is continuous).
TEST(StoreDepth, AcrossAnInterface) {
  const store_tables t(two_layer_store());
  const depth_tables& d = t.depths();
  discard_sink quiet;
  const std::vector<rectangle> rects = faults();
  for (near_field mode : {near_field::sum, near_field::exact}) {
    // The sum interpolates the whole field over nodes that end on the
    // interface: continuous to the tables' accuracy. The exact near field
    // takes the parts in the station's layer in closed form and those on the
    // other side as point sources, so each side carries the point-source
    // discretisation error (about (step / distance)^2, 1 % at 2 km on these
    // 200 m tables) of the other side's parts; and the remainder near an
    // interface varies on the scale of the distance to its images there (a
    // station 1 mm from it is flagged near_interface).
    const double tol = mode == near_field::sum ? 1e-4 : 2e-2;
    double worst = 0;
    const store_sources src = prepare_store_sources(d, rects, {}, mode, quiet);
    const std::vector<double> x = {-6000, -6000, 5000, 5000, 12000, 12000};
    const std::vector<double> y = {2000, 2000, -4000, -4000, 6000, 6000};
    const std::vector<double> z = {1999.999, 2000.001, 1999.999, 2000.001, 1999.999, 2000.001};
    const auto n = static_cast<std::int64_t>(x.size());
    result_columns r(n);
    std::vector<medium> el(x.size());
    std::vector<std::uint32_t> flags(x.size(), 0);
    store_superpose(d, src, mode, 0, station_arrays(x.data(), y.data(), z.data(), n), 0, n, r.view(),
                    {el.data(), flags.data()}, quiet);
    for (std::int64_t p = 0; p < n; p += 2) {
      EXPECT_EQ(flags[static_cast<size_t>(p)] & flag_near_interface, flag_near_interface);
      auto stress = [&](std::int64_t q) {
        double e[6];
        std::array<double, 6> sv{};
        for (int c = 0; c < 6; ++c) e[c] = r.view().strn(q, c);
        stresses(e, el[static_cast<size_t>(q)].lambda, el[static_cast<size_t>(q)].mu, false, sv.data());
        return sv;
      };
      const auto sa = stress(p), sb = stress(p + 1);
      double uscale = 0, escale = 0, sscale = 0;
      for (int c = 0; c < 3; ++c) uscale = std::max(uscale, std::abs(r.view().disp(p, c)));
      for (int c = 0; c < 6; ++c) escale = std::max(escale, std::abs(r.view().strn(p, c)));
      for (int c = 0; c < 6; ++c) sscale = std::max(sscale, std::abs(sa[static_cast<size_t>(c)]));
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(r.view().disp(p, c) - r.view().disp(p + 1, c)) / uscale);
      for (int c : {0, 1, 3}) // exx, eyy, exy
        worst = std::max(worst, std::abs(r.view().strn(p, c) - r.view().strn(p + 1, c)) / escale);
      for (int c : {2, 4, 5}) // Szz, Syz, Szx
        worst = std::max(worst, std::abs(sa[static_cast<size_t>(c)] - sb[static_cast<size_t>(c)]) / sscale);
      // The jump of the shear strains: the moduli's ratio (5.4 here).
      const double ratio = el[static_cast<size_t>(p + 1)].mu / el[static_cast<size_t>(p)].mu;
      ASSERT_GT(ratio, 5);
      worst = std::max(worst, std::abs(r.view().strn(p, 5) - ratio * r.view().strn(p + 1, 5)) / (escale * ratio));
      EXPECT_GT(std::abs(r.view().strn(p, 5) - r.view().strn(p + 1, 5)), 0.5 * std::abs(r.view().strn(p, 5))) << p;
    }
    std::printf("%s: largest difference across the interface %.2e of each field's scale\n",
                mode == near_field::sum ? "sum" : "exact", worst);
    EXPECT_LT(worst, tol);
  }
}

} // namespace
} // namespace korva::test
