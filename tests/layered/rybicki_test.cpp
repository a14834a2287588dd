// A real layered case through the whole chain, korva-grn's tables read by the
// layered route, against an independent solution: the surface displacement
// of a long vertical strike-slip fault in a layer over a half-space, by the
// image series of Rybicki (1971). Antiplane strain, slip b on a vertical
// fault from the surface to depth D in a layer of thickness H >= D and shear
// modulus mu1 over a half-space of mu2: the free surface mirrors the fault,
// the interface reflects with kappa = (mu1 - mu2) / (mu1 + mu2), and the
// fault-parallel displacement at distance y from the trace is
//   u(y) = (b / pi) [ arctan(D / y)
//          + sum over n >= 1 of kappa^n (arctan((2nH + D) / y) - arctan((2nH - D) / y)) ].
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "app/korgrn.hpp"
#include "generators/earth_model.hpp"
#include "generators/table_files.hpp"
#include "layered/store_superpose.hpp"
#include "layered/store_tables.hpp"
#include "layered_fixture.hpp"
#include "store_fixture.hpp"

namespace korva::test {
namespace {

// exy = (1/2) du/dy of the series: d/dy arctan(a / y) = -a / (y^2 + a^2).
double rybicki_exy(double b, double D, double H, double kappa, double y) {
  auto d = [&](double a) { return -a / (y * y + a * a); };
  double g = d(D), kn = 1;
  for (int n = 1; n < 200; ++n) {
    kn *= kappa;
    g += kn * (d(2 * n * H + D) - d(2 * n * H - D));
  }
  return 0.5 * b / std::numbers::pi * g;
}

double rybicki(double b, double D, double H, double kappa, double y) {
  double u = std::atan(D / y), kn = 1;
  for (int n = 1; n < 200; ++n) {
    kn *= kappa;
    u += kn * (std::atan((2 * n * H + D) / y) - std::atan((2 * n * H - D) / y));
  }
  return b / std::numbers::pi * u;
}

earth_model layer_over_halfspace(double H, double vs1, double vs2) {
  std::vector<earth_layer> l(2);
  const double rho = 2500;
  l[0].top = 0, l[0].vs = vs1, l[0].vp = vs1 * std::sqrt(3.0), l[0].rho = rho;
  l[1].top = H, l[1].vs = vs2, l[1].vp = vs2 * std::sqrt(3.0), l[1].rho = rho;
  return make_earth_model("layer over half-space", l);
}

using Rybicki = scratch_dir;

// A fault 400 km long and 2 km deep (200 times as long as deep) in a 4 km
// layer three times softer than the half-space (kappa = -1/2), stations 2 to
// 8 km from the trace at its middle, tables every 100 m. Two errors of the
// chain remain: the point-source discretisation and the bilinear
// interpolation, each about (step / distance)^2 (0.25 % at 2 km), and the
// fault's finite length, about (distance / half-length)^2 (0.16 % at 8 km).
// The same chain on homogeneous tables of korva-hsgrn makes the same
// discretisation errors near the fault, where the layered field is that of the
// layer's material; their difference, the part the interface adds, comes from
// image sources at least 2H - D = 6 km deep and is smooth: its discretisation
// error is negligible and only the finite length is left (it grows with the
// distance; the images act as deeper faults).
TEST_F(Rybicki, LongStrikeSlipFaultInALayerOverAHalfspace) {
  const double H = 4000, D = 2000, L = 400000, b = 1;
  const earth_model m = layer_over_halfspace(H, 2000, 2000 * std::sqrt(3.0));
  const double mu1 = m.layers[0].elastic.mu, mu2 = m.layers[1].elastic.mu;
  const double kappa = (mu1 - mu2) / (mu1 + mu2);
  ASSERT_NEAR(kappa, -0.5, 1e-12);

  green_header grid;
  grid.rmin = 0, grid.rmax = 201000, grid.nr = 2011;
  grid.zsmin = 0, grid.zsmax = D, grid.nzs = 21;
  grid.zrec0 = 0;
  const std::vector<double> ys = {2000, 3000, 4000, 6000, 8000};
  const int nrec = static_cast<int>(ys.size());
  records_for(nrec, 1);
  for (int p = 0; p < nrec; ++p)
    obsarray.xrec[static_cast<size_t>(p)] = 0, obsarray.yrec[static_cast<size_t>(p)] = ys[static_cast<size_t>(p)];
  rectangles.slip[0] = b, rectangles.xs[0] = -L / 2, rectangles.ys[0] = 0, rectangles.zs[0] = 0;
  rectangles.length[0] = L, rectangles.width[0] = D;
  rectangles.strike[0] = 0, rectangles.dip[0] = 90, rectangles.rake[0] = 0;

  auto run = [&] {
    warnings.nwarn = 0;
    terminal_of([&] {
      korgrn(1, nrec, make_name80(dir.string() + "/"), make_name80("ss.dat"), make_name80("ds.dat"),
             make_name80("cl.dat"));
    });
    EXPECT_EQ(warnings.nwarn, 0);
    std::vector<double> ux(static_cast<size_t>(nrec));
    for (int p = 0; p < nrec; ++p) ux[static_cast<size_t>(p)] = disp(0, p);
    return ux;
  };
  write_stack_tables(m, grid, {}, paths());
  const std::vector<double> layered = run();
  green_header hom = grid;
  hom.lambda = m.layers[0].elastic.lambda, hom.mu = mu1;
  write_halfspace_tables(hom, paths());
  const std::vector<double> homogeneous = run();

  for (int p = 0; p < nrec; ++p) {
    const double y = ys[static_cast<size_t>(p)];
    // Rake 0 is left-lateral: the block on the right of the strike (y > 0)
    // moves along the strike, towards +x.
    const double exact = rybicki(b, D, H, kappa, y), exact_hom = rybicki(b, D, H, 0, y);
    const double chain = layered[static_cast<size_t>(p)], chain_hom = homogeneous[static_cast<size_t>(p)];
    const double step = 100;
    const double err = std::abs(chain - exact) / std::abs(exact);
    const double err_images = std::abs((chain - chain_hom) - (exact - exact_hom)) / std::abs(exact);
    std::printf("y %5.0f m: layered %.6e, series %.6e (error %.2e; homogeneous %.6e, series %.6e); "
                "interface's part %.6e against %.6e (error %.2e)\n",
                y, chain, exact, err, chain_hom, exact_hom, chain - chain_hom, exact - exact_hom, err_images);
    EXPECT_LT(err, 2 * (step / y) * (step / y) + 2 * (y / (L / 2)) * (y / (L / 2))) << "y " << y;
    EXPECT_LT(err_images, 1e-4 + 2 * (y / (L / 2)) * (y / (L / 2))) << "y " << y;
  }
}

// The same fault near its trace, 50 m to 10 km, with the exact near field: the
// part of the fault in the layer in closed form with the layer's constants
// at the station, plus the point sources of the remainder (layered less the
// layer's homogeneous half-space), whose nearest singularities are the
// images at least 2H - D = 6 km deep, so that the 100 m steps that make the
// plain sum err by tens of per cent at 50 m leave it smooth. ux and exy
// (1/2 du/dy) within 1e-3 of each one's peak over the stations; the rest is
// the fault's finite length, (distance / half-length)^2 of the value.
TEST_F(Rybicki, NearTheTraceWithTheExactNearField) {
  const double H = 4000, D = 2000, L = 400000, b = 1;
  const earth_model m = layer_over_halfspace(H, 2000, 2000 * std::sqrt(3.0));
  const double mu1 = m.layers[0].elastic.mu, mu2 = m.layers[1].elastic.mu;
  const double kappa = (mu1 - mu2) / (mu1 + mu2);
  green_header grid;
  grid.rmin = 0, grid.rmax = 201000, grid.nr = 2011;
  grid.zsmin = 0, grid.zsmax = D, grid.nzs = 21;
  const green_store s = make_store(m, grid, {{0, 0}});
  const store_tables t(s);
  const std::vector<rectangle> rects = {{b, -L / 2, 0, 0, L, D, 0, 90, 0, 0}};
  discard_sink quiet;
  const std::vector<double> ys = {50, 100, 250, 500, 1000, 2000, 4000, 10000};
  const auto n = static_cast<std::int64_t>(ys.size());
  const std::vector<double> xs(ys.size(), 0.0);
  // The plain sum of the same store beside it: its errors near the trace are
  // what the exact near field removes (exy of the wrong sign and ten times
  // too large at 50 m), so the case does reach the near field.
  struct mode_case {
    near_field mode;
    double ux_err, exy_err; // bound on the error as a fraction of the peak; for the sum, the least error
  };
  for (const mode_case mc : {mode_case{near_field::exact, 1e-3, 1e-3}, mode_case{near_field::sum, 0.05, 1}}) {
    const store_sources src = prepare_store_sources(t.depths(), rects, {}, mc.mode, quiet);
    result_columns r(n);
    store_superpose(t.depths(), src, mc.mode, 0, station_arrays(xs.data(), ys.data(), n), 0, n, r.view(), {}, quiet);
    double peak_u = 0, peak_e = 0, err_u = 0, err_e = 0;
    for (std::int64_t p = 0; p < n; ++p) {
      const double y = ys[static_cast<size_t>(p)];
      peak_u = std::max(peak_u, std::abs(rybicki(b, D, H, kappa, y)));
      peak_e = std::max(peak_e, std::abs(rybicki_exy(b, D, H, kappa, y)));
    }
    for (std::int64_t p = 0; p < n; ++p) {
      const double y = ys[static_cast<size_t>(p)];
      const double u = rybicki(b, D, H, kappa, y), e = rybicki_exy(b, D, H, kappa, y);
      const double cu = r.view().disp(p, 0), ce = r.view().strn(p, 3);
      err_u = std::max(err_u, std::abs(cu - u) / peak_u);
      err_e = std::max(err_e, std::abs(ce - e) / peak_e);
      std::printf("%s y %5.0f m: ux %.6e series %.6e, exy %.6e series %.6e\n",
                  mc.mode == near_field::exact ? "exact" : "sum  ", y, cu, u, ce, e);
    }
    std::printf("largest error of ux %.2e, of exy %.2e of the peak\n", err_u, err_e);
    if (mc.mode == near_field::exact) {
      EXPECT_LT(err_u, mc.ux_err);
      EXPECT_LT(err_e, mc.exy_err);
    } else {
      EXPECT_GT(err_u, mc.ux_err);
      EXPECT_GT(err_e, mc.exy_err);
    }
  }
}

} // namespace
} // namespace korva::test
