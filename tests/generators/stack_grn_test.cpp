// korva-grn's generator against independent truth: the closed-form
// half-space of korva-hsgrn, stacks of identical layers, the continuity that
// a welded interface imposes, reciprocity as the source crosses an interface,
// the strains as derivatives of the displacements, the free surface, and its
// own convergence.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generators/depth_kernel.hpp"
#include "generators/halfspace.hpp"
#include "generators/layer_stack.hpp"
#include "generators/wavenumber_grid.hpp"
#include "stack_support.hpp"

namespace korva::test {
namespace {

// lambda = mu = 3e10 Pa (vp = sqrt(3) vs).
const std::array<double, 4> poisson_solid = {0, 6000, 3464.1016151377544, 2500};

earth_model one_layer() { return model_of({poisson_solid}); }

earth_model identical_layers(int n, double thickness) {
  std::vector<std::array<double, 4>> l;
  for (int i = 0; i < n; ++i) {
    auto layer = poisson_solid;
    layer[0] = i * thickness;
    l.push_back(layer);
  }
  return model_of(l);
}

// A crust: soft sediments over two crustal layers over the mantle.
earth_model crust() {
  return model_of(
      {{0, 3000, 1600, 2200}, {2000, 5800, 3350, 2700}, {15000, 6500, 3750, 2900}, {30000, 8000, 4500, 3300}});
}

// The one-layer model through the wavenumber path against korva-hsgrn's
// closed-form tables (dc3d0), everywhere on the grid: each value within 1e-5
// of itself or 1e-6 of its column's far-field scale (the largest magnitude in
// its depth row beyond three distance steps). korva-hsgrn computes in single
// precision, so where a column vanishes (the free-surface tractions, the
// dip-slip source at the surface) its values are zeros only to about 1e-7 of
// the row's largest value of the same kind (displacement or strain); that is
// the floor of the comparison.
TEST(LayeredGreen, OneLayerReproducesTheHalfspaceTables) {
  const earth_model m = one_layer();
  for (double zrec : {0.0, 1500.0, 5000.0, 10000.0}) {
    SCOPED_TRACE("zrec0 " + std::to_string(zrec));
    const green_header grid = grid_of(0, 40000, 81, 0, 10000, 21, zrec);
    const green_header h = stack_header(m, grid);
    const std::vector<green_record> got = layered_places(m, grid);
    std::vector<green_record> ref(got.size());
    for (int j = 0; j < grid.nzs; ++j)
      for (int i = 0; i < grid.nr; ++i)
        ref[static_cast<size_t>(j * grid.nr + i)] = halfspace_values(h, 500.0 * i, 500.0 * j);
    const auto scale = row_scales(ref, grid.nr);
    double worst = 0;
    std::string where;
    for (int j = 0; j < grid.nzs; ++j) {
      double kind[2] = {0, 0};
      for (int c = 0; c < record_values; ++c)
        kind[is_displacement(c)] =
            std::max(kind[is_displacement(c)], scale[static_cast<size_t>(j)][static_cast<size_t>(c)]);
      for (int i = 0; i < grid.nr; ++i)
        for (int c = 0; c < record_values; ++c) {
          const double a = value_of(got[static_cast<size_t>(j * grid.nr + i)], c);
          const double b = value_of(ref[static_cast<size_t>(j * grid.nr + i)], c);
          const double tol = std::max({1e-5 * std::abs(b), 1e-6 * scale[static_cast<size_t>(j)][static_cast<size_t>(c)],
                                       1e-7 * kind[is_displacement(c)]});
          const double ratio = std::abs(a - b) / tol;
          if (ratio > worst) {
            worst = ratio;
            where = std::string(value_name(c)) + " at r " + std::to_string(500 * i) + ", zs " +
                    std::to_string(500 * j) + ": " + std::to_string(a) + " against " + std::to_string(b);
          }
        }
    }
    std::printf("zrec0 %6.0f: largest deviation %.3f of the bound (%s)\n", zrec, worst, where.c_str());
    EXPECT_LT(worst, 1.0) << where;
  }
  // No shortcut: below 2.5 km (1/16 of the 40 km range) the free-surface
  // image is integrated numerically, only the whole-space part is removed.
  const layer_stack st = prepare_stack(m);
  const depth_kernel deep(st, 8000, 0, 40000.0 / 16);
  EXPECT_EQ(deep.parts().size(), 1u);
  EXPECT_EQ(deep.decay_length(), 8000);
  const depth_kernel shallow(st, 1000, 0, 40000.0 / 16);
  EXPECT_EQ(shallow.parts().size(), 2u);
}

// A stack of identical layers is one layer: the interfaces reflect nothing
// and pass everything. 200 layers of 5 m under a source 100 km deep also show
// that the propagation stays finite for thin layers, deep sources and
// wavenumbers up to 1e-3 / m.
TEST(LayeredGreen, StacksOfIdenticalLayersReproduceOneLayer) {
  struct stack_case {
    const char* label;
    earth_model model;
    green_header grid;
  };
  const stack_case cases[] = {
      {"5 layers of 1500 m, observation on an interface", identical_layers(5, 1500),
       grid_of(0, 40000, 41, 0, 10000, 21, 4500)},
      {"5 layers of 1500 m, at the surface", identical_layers(5, 1500), grid_of(0, 40000, 41, 0, 10000, 21, 0)},
      {"200 layers of 5 m, deep sources", identical_layers(200, 5), grid_of(0, 200000, 41, 0, 100000, 11, 500)},
  };
  for (const stack_case& t : cases) {
    SCOPED_TRACE(t.label);
    const std::vector<green_record> a = layered_places(t.model, t.grid), b = layered_places(one_layer(), t.grid);
    const auto scale = comparison_scales(b, t.grid.nr);
    double worst = 0;
    for (size_t p = 0; p < a.size(); ++p)
      for (int c = 0; c < record_values; ++c) {
        const double s = scale[p / static_cast<size_t>(t.grid.nr)][static_cast<size_t>(c)];
        ASSERT_TRUE(std::isfinite(value_of(a[p], c)));
        if (s > 0) worst = std::max(worst, std::abs(value_of(a[p], c) - value_of(b[p], c)) / s);
      }
    std::printf("%-50s largest difference %.2e of the row scale\n", t.label, worst);
    EXPECT_LT(worst, 1e-9);
  }
}

// Soft sediments welded to a stiff basement at 3 km: across the interface
// the displacements, the tractions (sigma_zz, sigma_zr, sigma_zt from the
// strains with each side's constants) and the horizontal strains are
// continuous; ezz jumps, which shows that the comparison would see a
// mismatch. 1 nm above and below, the fields differ by that distance times
// their vertical gradients (in proportion to it: 1e-3 m gives 1e-3 to 1e-2
// of the row scale where a traction nearly vanishes on the source's plane),
// and the two sides are computed with different closed-form parts (the
// whole-space field and its image above, the transmitted field below).
TEST(LayeredGreen, ObservationJustAboveAndBelowAnInterfaceSeesContinuousDisplacementAndTraction) {
  const earth_model m = model_of({{0, 3500, 1800, 2300}, {3000, 6500, 3700, 2800}});
  const double delta = 1e-9;
  const green_header above = grid_of(0, 30000, 61, 0, 8000, 17, 3000 - delta);
  const green_header below = grid_of(0, 30000, 61, 0, 8000, 17, 3000 + delta);
  const std::vector<green_record> a = layered_places(m, above), b = layered_places(m, below);
  const medium ma = m.layers[0].elastic, mb = m.layers[1].elastic;
  // Per source: the continuous quantities from a record.
  struct field {
    double v[9]; // uz ur ut szz szr szt err ett ert
  };
  auto fields = [](const double* rec, bool dc, const medium& e) {
    field f{};
    // Record positions: uz ur ut ezz err ett ezr ert ezt (dc) or uz ur ezz err ett ezr (clvd).
    const double uz = rec[0], ur = rec[1], ut = dc ? rec[2] : 0, ezz = rec[dc ? 3 : 2], err = rec[dc ? 4 : 3],
                 ett = rec[dc ? 5 : 4], ezr = rec[dc ? 6 : 5], ert = dc ? rec[7] : 0, ezt = dc ? rec[8] : 0;
    const double f_[9] = {uz,  ur,  ut, e.lambda * (ezz + err + ett) + 2 * e.mu * ezz, 2 * e.mu * ezr, 2 * e.mu * ezt,
                          err, ett, ert};
    std::copy(f_, f_ + 9, f.v);
    return f;
  };
  double worst[9] = {}, jump_ezz = 0;
  for (int j = 0; j < above.nzs; ++j) {
    double scale[3][9] = {};
    field fa[3][61], fb[3][61];
    for (int i = 0; i < above.nr; ++i) {
      const green_record& ra = a[static_cast<size_t>(j * above.nr + i)];
      const green_record& rb = b[static_cast<size_t>(j * above.nr + i)];
      fa[0][i] = fields(ra.ss, true, ma), fb[0][i] = fields(rb.ss, true, mb);
      fa[1][i] = fields(ra.ds, true, ma), fb[1][i] = fields(rb.ds, true, mb);
      fa[2][i] = fields(ra.cl, false, ma), fb[2][i] = fields(rb.cl, false, mb);
      for (int s = 0; s < 3; ++s)
        for (int q = 0; q < 9; ++q)
          if (i >= 3) scale[s][q] = std::max(scale[s][q], std::abs(fb[s][i].v[q]));
      if (i >= 3) jump_ezz = std::max(jump_ezz, std::abs(ra.ss[3] - rb.ss[3]) / std::max(std::abs(rb.ss[3]), 1e-300));
    }
    for (int i = 1; i < above.nr; ++i)
      for (int s = 0; s < 3; ++s)
        for (int q = 0; q < 9; ++q)
          if (scale[s][q] > 0)
            worst[q] = std::max(worst[q], std::abs(fa[s][i].v[q] - fb[s][i].v[q]) /
                                              std::max(scale[s][q], std::abs(fb[s][i].v[q])));
  }
  const char* names[9] = {"uz", "ur", "ut", "szz", "szr", "szt", "err", "ett", "ert"};
  for (int q = 0; q < 9; ++q) {
    std::printf("observation 1 nm above and below: %-3s differs by %.2e of its row scale\n", names[q], worst[q]);
    EXPECT_LT(worst[q], 1e-6) << names[q];
  }
  std::printf("ezz jumps by up to %.2f of itself\n", jump_ezz);
  EXPECT_GT(jump_ezz, 0.1);
}

// Reciprocity: a moment-tensor source's field at x is the source's moment
// contracted with the strain at the source due to point forces at x, so it
// follows the strain's continuity as the source crosses a welded interface.
// For the dip-slip source (W = xz + zx, moment mu_s W) that is 2 mu_s e_xz =
// sigma_xz, continuous: the tables just above and below agree. For the
// strike-slip source (W = diag(1, -1, 0)) it is mu_s (e_xx - e_yy), a
// tangential strain times mu_s: the tables divided by mu_s agree.
TEST(LayeredGreen, SourceJustAboveAndBelowAnInterfaceFollowsReciprocity) {
  const earth_model m = model_of({{0, 3500, 1800, 2300}, {3000, 6500, 3700, 2800}});
  const double mu_above = m.layers[0].elastic.mu, mu_below = m.layers[1].elastic.mu;
  for (double zrec : {0.0, 1000.0, 6000.0}) {
    SCOPED_TRACE("zrec0 " + std::to_string(zrec));
    const green_header grid = grid_of(0, 30000, 61, 3000 - 1e-6, 3000 + 1e-6, 2, zrec);
    const std::vector<green_record> v = layered_places(m, grid);
    const auto scale = row_scales(v, grid.nr);
    double worst_ds = 0, worst_ss = 0;
    for (int i = 0; i < grid.nr; ++i) {
      const green_record &a = v[static_cast<size_t>(i)], &b = v[static_cast<size_t>(grid.nr + i)];
      for (int c = 0; c < 10; ++c) {
        worst_ds = std::max(worst_ds, std::abs(a.ds[c] - b.ds[c]) / scale[1][static_cast<size_t>(10 + c)]);
        worst_ss = std::max(worst_ss, std::abs(a.ss[c] / mu_above - b.ss[c] / mu_below) /
                                          (scale[1][static_cast<size_t>(c)] / mu_below));
      }
    }
    std::printf(
        "zrec0 %5.0f, source 1 um above and below 3 km: dip-slip %.2e, strike-slip / mu %.2e of the row scale\n", zrec,
        worst_ds, worst_ss);
    EXPECT_LT(worst_ds, 1e-6);
    EXPECT_LT(worst_ss, 1e-6);
  }
}

// The strain columns and duz/dr against central differences of the
// displacement columns of the crust, in r (grids of three distances) and in
// z (observation depths 4 m apart), at a depth inside the second layer:
//   duz/dr = d(uz)/dr, err = d(ur)/dr, ezz = d(uz)/dz, ezr = (d(ur)/dz + d(uz)/dr) / 2,
// and for azimuthal order m, with the tables' F (cos) and G columns,
//   ett = (ur + s m ut) / r, ert = (d(ut)/dr - ut / r - s m ur / r) / 2 with the
//   G-column sign s (-1 strike-slip, +1 dip-slip), ezt = (d(ut)/dz - s m uz / r) / 2.
TEST(LayeredGreen, StrainsAreTheDerivativesOfTheDisplacements) {
  const earth_model m = crust();
  const double zr = 5000, h = 2;
  const double rs[3] = {1500, 6000, 20000};
  double worst = 0;
  for (double r : rs) {
    // Source depths 1000 (sediments), 6500 (the observation's layer) and 12000 m.
    const green_header grid = grid_of(r - h, r + h, 3, 1000, 12000, 3, zr);
    green_header g2 = grid;
    const auto at = layered_places(m, grid, 1e-10);
    g2.zrec0 = zr - h;
    const auto up = layered_places(m, g2, 1e-10);
    g2.zrec0 = zr + h;
    const auto down = layered_places(m, g2, 1e-10);
    for (int j = 0; j < 3; ++j) {
      for (int s = 0; s < 3; ++s) {
        const int m_order = 2 - s; // ss, ds, cl
        const bool dc = s < 2;
        const double sign = s == 0 ? -1 : 1;
        auto rec = [&](const std::vector<green_record>& v, int i) -> const double* {
          const green_record& q = v[static_cast<size_t>(j * 3 + i)];
          return s == 0 ? q.ss : s == 1 ? q.ds : q.cl;
        };
        const double* c = rec(at, 1);
        auto col = [&](const char* name) {
          static const char* dcn[10] = {"uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "uzr"};
          static const char* cln[7] = {"uz", "ur", "ezz", "err", "ett", "ezr", "uzr"};
          for (int k = 0; k < (dc ? 10 : 7); ++k)
            if (std::strcmp(dc ? dcn[k] : cln[k], name) == 0) return k;
          return -1;
        };
        auto v = [&](const double* x, const char* name) {
          const int k = col(name);
          return k < 0 ? 0.0 : x[k];
        };
        const double duz_dr = (v(rec(at, 2), "uz") - v(rec(at, 0), "uz")) / (2 * h);
        const double dur_dr = (v(rec(at, 2), "ur") - v(rec(at, 0), "ur")) / (2 * h);
        const double dut_dr = (v(rec(at, 2), "ut") - v(rec(at, 0), "ut")) / (2 * h);
        const double duz_dz = (v(rec(down, 1), "uz") - v(rec(up, 1), "uz")) / (2 * h);
        const double dur_dz = (v(rec(down, 1), "ur") - v(rec(up, 1), "ur")) / (2 * h);
        const double dut_dz = (v(rec(down, 1), "ut") - v(rec(up, 1), "ut")) / (2 * h);
        const double uz = v(c, "uz"), ur = v(c, "ur"), ut = v(c, "ut");
        struct check {
          const char* name;
          double table, derived;
        };
        const check checks[] = {
            {"uzr", v(c, "uzr"), duz_dr},
            {"err", v(c, "err"), dur_dr},
            {"ezz", v(c, "ezz"), duz_dz},
            {"ezr", v(c, "ezr"), 0.5 * (dur_dz + duz_dr)},
            {"ett", v(c, "ett"), (ur + sign * m_order * ut) / r},
            {"ert", v(c, "ert"), dc ? 0.5 * (dut_dr - ut / r - sign * m_order * ur / r) : 0.0},
            {"ezt", v(c, "ezt"), dc ? 0.5 * (dut_dz - sign * m_order * uz / r) : 0.0},
        };
        double scale = 0;
        for (const check& k : checks) scale = std::max(scale, std::abs(k.table));
        for (const check& k : checks) {
          const double e = std::abs(k.table - k.derived) / scale;
          worst = std::max(worst, e);
          EXPECT_LT(e, 1e-5) << "source " << s << " zs " << 1000 + 5500 * j << " r " << r << " " << k.name << ": "
                             << k.table << " against " << k.derived;
        }
      }
    }
  }
  std::printf("strains against differences of the displacements: largest deviation %.2e of the strain scale\n", worst);
}

// At the free surface sigma_zz = 0, so ezz = -lambda (err + ett) / (lambda + 2 mu)
// in every column of every table; ezr and ezt vanish.
TEST(LayeredGreen, FreeSurfaceIsFreeOfTraction) {
  const earth_model m = crust();
  const green_header grid = grid_of(0, 60000, 121, 0, 32000, 33, 0);
  const auto v = layered_places(m, grid);
  const medium e = m.layers[0].elastic;
  double worst = 0;
  for (int j = 0; j < grid.nzs; ++j)
    for (int s = 0; s < 3; ++s) {
      const bool dc = s < 2;
      auto rec = [&](int i) {
        const green_record& q = v[static_cast<size_t>(j * grid.nr + i)];
        return s == 0 ? q.ss : s == 1 ? q.ds : q.cl;
      };
      // sigma_zz and the size of its two parts, whose sum vanishes.
      auto parts = [&](const double* r, double& szz, double& size) {
        const double ezz = r[dc ? 3 : 2], err = r[dc ? 4 : 3], ett = r[dc ? 5 : 4];
        szz = e.lambda * (err + ett) + (e.lambda + 2 * e.mu) * ezz;
        size = std::abs(e.lambda * (err + ett)) + std::abs((e.lambda + 2 * e.mu) * ezz);
      };
      double scale = 0, szz, size;
      for (int i = 3; i < grid.nr; ++i) {
        parts(rec(i), szz, size);
        scale = std::max(scale, size);
      }
      for (int i = 0; i < grid.nr; ++i) {
        parts(rec(i), szz, size);
        if (scale > 0) worst = std::max(worst, std::abs(szz) / std::max(scale, size));
        EXPECT_EQ(rec(i)[dc ? 6 : 5], 0.0);
        if (dc) {
          EXPECT_EQ(rec(i)[8], 0.0);
        }
      }
    }
  std::printf("sigma_zz at the free surface: at most %.2e of the size of its parts in the row\n", worst);
  EXPECT_LT(worst, 1e-7);
}

// Tightening the integration accuracy tenfold changes no value of the crust's
// tables by more than 1e-6 of itself or of its row's far-field scale, at the
// surface, in the sediments and on an interface.
TEST(LayeredGreen, TighterAccuracyChangesNothingBeyondTheBound) {
  const earth_model m = crust();
  for (double zrec : {0.0, 1000.0, 2000.0}) {
    SCOPED_TRACE("zrec0 " + std::to_string(zrec));
    const green_header grid = grid_of(0, 120000, 241, 0, 32500, 66, zrec);
    const auto a = layered_places(m, grid, default_accuracy), b = layered_places(m, grid, default_accuracy / 10);
    const auto scale = row_scales(b, grid.nr);
    double worst = 0;
    for (size_t p = 0; p < a.size(); ++p)
      for (int c = 0; c < record_values; ++c) {
        const double y = value_of(b[p], c);
        const double s = std::max(std::abs(y), scale[p / static_cast<size_t>(grid.nr)][static_cast<size_t>(c)]);
        if (s > 0) worst = std::max(worst, std::abs(value_of(a[p], c) - y) / s);
      }
    std::printf("zrec0 %5.0f: accuracy 1e-7 against 1e-8 changes values by at most %.2e\n", zrec, worst);
    EXPECT_LT(worst, 1e-6);
  }
}

// Each place is summed by one thread in a fixed order: any thread count
// gives the same bits.
TEST(LayeredGreen, ResultsDoNotDependOnTheNumberOfThreads) {
  const earth_model m = crust();
  const green_header grid = grid_of(0, 50000, 101, 0, 20000, 21, 0);
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const auto one = layered_places(m, grid);
  omp_set_num_threads(5);
  const auto five = layered_places(m, grid);
  omp_set_num_threads(before);
  ASSERT_EQ(one.size(), five.size());
  EXPECT_EQ(std::memcmp(one.data(), five.data(), one.size() * sizeof(green_record)), 0);
}

} // namespace
} // namespace korva::test
