// The okada route: observation frame, shapes, rotation, parallel runs.
//
// The reference below evaluates every pair literally, as the route's
// definition reads: the angles afresh per pair, dc3d and dc3d0 in their plain
// forms (which print their own warnings), the rotation term by term. The
// route forms per-rectangle values once and runs on many threads; its results
// and its terminal lines must be byte-identical to the reference.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/okada_entry.hpp"
#include "app/terminal.hpp"
#include "base/constants.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"
#include "okada/dc3d_block.hpp"
#include "okada/route.hpp"
#include "support/text_sink.hpp"

namespace korva {
namespace {

struct config {
  double lambda = 3e10, mu = 3e10;
  std::vector<rectangle> rects;
  std::vector<double> xrec, yrec;
  double zrec0 = 0;
};

// Results with a leading dimension larger than the number of points, as the
// route's callers use it.
struct results {
  int nrec = 0, ld = 0;
  std::vector<double> disp, strn, tilt;
  explicit results(int n) : nrec(n), ld(n + 3), disp(3 * ld, 0.0), strn(6 * ld, 0.0), tilt(2 * ld, 0.0) {}
  double d(int k, int i) const { return disp[k * ld + i]; }
  double e(int k, int i) const { return strn[k * ld + i]; }
  double t(int k, int i) const { return tilt[k * ld + i]; }
  bool operator==(const results& o) const {
    return nrec == o.nrec && ld == o.ld && std::memcmp(disp.data(), o.disp.data(), disp.size() * 8) == 0 &&
           std::memcmp(strn.data(), o.strn.data(), strn.size() * 8) == 0 &&
           std::memcmp(tilt.data(), o.tilt.data(), tilt.size() * 8) == 0;
  }
};

std::vector<double> column_of(const config& c, double rectangle::*m) {
  std::vector<double> v;
  for (const rectangle& r : c.rects) v.push_back(r.*m);
  return v;
}

// The route over all points, its reports rendered whole on the terminal (the
// program's own terminal shows only the first ten of a kind).
results run_okada(const config& c, const lane_set* set = nullptr) {
  results out(static_cast<int>(c.xrec.size()));
  const results_view view{korva::field<3>::columns(out.disp.data(), out.ld),
                          korva::field<6>::columns(out.strn.data(), out.ld),
                          korva::field<2>::columns(out.tilt.data(), out.ld)};
  korva_test::text_sink sink;
  const stations st = station_arrays(c.xrec.data(), c.yrec.data(), out.nrec);
  if (set)
    okada_route_on(*set, c.rects, {c.lambda, c.mu}, c.zrec0, st, 0, out.nrec, view, sink);
  else
    okada_route(c.rects, {c.lambda, c.mu}, c.zrec0, st, 0, out.nrec, view, sink);
  exact_text(sink.out);
  return out;
}

results reference(const config& c) {
  results out(static_cast<int>(c.xrec.size()));
  const float alpha = static_cast<float>((c.lambda + c.mu) / (c.lambda + 2 * c.mu));
  const float z = static_cast<float>(-c.zrec0);
  for (int i = 0; i < out.nrec; ++i) {
    double* dsp[3];
    double* str[6];
    double* tlt[2];
    for (int k = 0; k < 3; ++k) *(dsp[k] = &out.disp[k * out.ld + i]) = 0;
    for (int k = 0; k < 6; ++k) *(str[k] = &out.strn[k * out.ld + i]) = 0;
    for (int k = 0; k < 2; ++k) *(tlt[k] = &out.tilt[k * out.ld + i]) = 0;
    for (const rectangle& r : c.rects) {
      const double phi = r.strike * deg2rad_single;
      const double cs = std::cos(phi), sn = std::sin(phi), s2 = std::sin(2 * phi), c2 = std::cos(2 * phi);
      const double rho = r.rake * deg2rad_single;
      const double dx = c.xrec[i] - r.xs, dy = c.yrec[i] - r.ys;
      const float x = static_cast<float>(dx * cs + dy * sn);
      const float y = static_cast<float>(dx * sn - dy * cs);
      const float d1 = static_cast<float>(r.slip * std::cos(rho));
      const float d2 = static_cast<float>(r.slip * std::sin(rho));
      float ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz;
      int iret;
      const float depth = static_cast<float>(r.zs), dip = static_cast<float>(r.dip);
      if (r.length != 0 && r.width != 0) {
        dc3d(alpha, x, y, z, depth, dip, 0.0f, static_cast<float>(r.length), static_cast<float>(-r.width), 0.0f, d1, d2,
             0.0f, ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz, iret);
      } else if (r.length != 0) {
        const float eps = static_cast<float>(r.length * 1e-6);
        dc3d(alpha, x, y, z, depth, dip, 0.0f, static_cast<float>(r.length), -eps, 0.0f, d1 / eps, d2 / eps, 0.0f, ux,
             uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz, iret);
      } else if (r.width != 0) {
        const float eps = static_cast<float>(r.width * 1e-6);
        dc3d(alpha, x, y, z, depth, dip, 0.0f, eps, static_cast<float>(-r.width), 0.0f, d1 / eps, d2 / eps, 0.0f, ux,
             uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz, iret);
      } else {
        dc3d0(alpha, x, y, z, depth, dip, d1, d2, 0.0f, 0.0f, ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz,
              iret);
      }
      const double exy = 0.5 * static_cast<double>(uxy + uyx);
      const double eyz = 0.5 * static_cast<double>(uyz + uzy);
      const double ezx = 0.5 * static_cast<double>(uxz + uzx);
      *dsp[0] += static_cast<double>(ux) * cs + static_cast<double>(uy) * sn;
      *dsp[1] += static_cast<double>(ux) * sn - static_cast<double>(uy) * cs;
      *dsp[2] -= static_cast<double>(uz);
      *str[0] += static_cast<double>(uxx) * (cs * cs) + static_cast<double>(uyy) * (sn * sn) + exy * s2;
      *str[1] += static_cast<double>(uxx) * (sn * sn) + static_cast<double>(uyy) * (cs * cs) - exy * s2;
      *str[2] += static_cast<double>(uzz);
      *str[3] += 0.5 * static_cast<double>(uxx - uyy) * s2 - exy * c2;
      *str[4] += eyz * cs - ezx * sn;
      *str[5] += -ezx * cs - eyz * sn;
      *tlt[0] -= static_cast<double>(uxz) * cs + static_cast<double>(uyz) * sn;
      *tlt[1] -= static_cast<double>(uxz) * sn - static_cast<double>(uyz) * cs;
    }
  }
  return out;
}

std::string captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  flush_terminal();
  return testing::internal::GetCapturedStdout();
}

// Runs f with n OpenMP threads, then restores the previous setting.
template <class F>
auto with_threads(int n, F f) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(n);
  auto r = f();
  omp_set_num_threads(before);
  return r;
}

// Areas of mixed strike, dip and rake, both line shapes and a point, on a
// grid that crosses the upper edges of the first rectangles (some pairs are
// singular and add nothing).
config mixed(int n) {
  config c;
  c.lambda = 3.2e10;
  c.mu = 2.9e10;
  c.rects =
      {
          {1.0, 0, 0, 2, 10, 5, 30, 60, 90},      {0.5, -4, 3, 1, 6, 4, 0, 90, 0},
          {2.0, 5, -5, 3, 4, 3, 90, 45, -45},     {0.7, 2, 8, 4, 8, 6, 215, 20, 135},
          {1e-3, -6, -6, 2.5, 5, 0, 120, 75, 30}, // horizontal line: slip times width
          {1e-3, 7, 2, 1.5, 0, 3, 300, 50, 170},  // vertical line: slip times length
          {2.0, 1, -8, 3, 0, 0, 60, 35, 90},      // point: potency
      };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      c.xrec.push_back(-12 + 24.0 * i / (n - 1));
      c.yrec.push_back(-12 + 24.0 * j / (n - 1));
    }
  }
  return c;
}

// The line along the dip is left out: the route keeps its thin extent along
// strike in double precision (okada/dc3d_block.hpp), which dc3d's
// single-precision arguments cannot carry; its field is tested against 80
// digits (line_along_dip_test.cpp) and through the others here.
TEST(OkadaRoute, MatchesTheLiteralPerPairEvaluationBitForBit) {
  for (double zrec0 : {0.0, 1.25, -0.5}) {
    SCOPED_TRACE(zrec0);
    config c = mixed(9);
    c.rects.erase(c.rects.begin() + 5);
    c.zrec0 = zrec0;
    results want(0), got(0);
    const std::string want_lines = captured([&] { want = reference(c); });
    const std::string got_lines = captured([&] { got = with_threads(4, [&] { return run_okada(c); }); });
    EXPECT_TRUE(got == want);
    EXPECT_EQ(got_lines, want_lines);
    if (zrec0 < 0) {
      // One line per pair, in pair order: five finite shapes, then the point.
      std::string per_point;
      for (int j = 0; j < 5; ++j) per_point += " ** POSITIVE Z WAS GIVEN IN SUB-DC3D\n";
      per_point += "0** POSITIVE Z WAS GIVEN IN SUB-DC3D0\n";
      std::string all;
      for (int i = 0; i < 81; ++i) all += per_point;
      EXPECT_EQ(got_lines, all);
    } else {
      EXPECT_EQ(got_lines, "");
    }
  }
}

// mixed with openings (and closings) on areas and on both line shapes: the
// tensile terms take the same paths through the lanes.
config mixed_with_openings(int n) {
  config c = mixed(n);
  c.rects[0].opening = 0.4;
  c.rects[2].opening = -0.3;
  c.rects[4].opening = 2e-4;
  c.rects[5].opening = -5e-4;
  return c;
}

TEST(OkadaRoute, ThreadCountDoesNotChangeResultsOrWarnings) {
  for (int k = 0; k < 4; ++k) {
    const double zrec0 = k % 2 == 0 ? 0.75 : -0.25;
    SCOPED_TRACE(testing::Message() << zrec0 << (k < 2 ? "" : " with openings"));
    config c = k < 2 ? mixed(37) : mixed_with_openings(37);
    c.zrec0 = zrec0;
    results one(0), many(0), odd(0);
    const std::string l1 = captured([&] { one = with_threads(1, [&] { return run_okada(c); }); });
    const std::string l8 = captured([&] { many = with_threads(8, [&] { return run_okada(c); }); });
    const std::string l3 = captured([&] { odd = with_threads(3, [&] { return run_okada(c); }); });
    EXPECT_TRUE(one == many);
    EXPECT_TRUE(one == odd);
    EXPECT_EQ(l1, l8);
    EXPECT_EQ(l1, l3);
  }
}

// Every instruction-set path of the finite source, at one thread and at an
// odd thread count, writes the bytes and the warnings of the default run
// (which uses the widest path): 1369 points leave a partial group of lanes
// at the end of the range. A path the processor lacks is skipped with a note.
class OkadaRouteLanes : public testing::TestWithParam<lane_set> {};

TEST_P(OkadaRouteLanes, EveryPathAndThreadCountGivesTheSameBytes) {
  const lane_set set = GetParam();
  if (!lane_set_available(set)) GTEST_SKIP() << "the processor lacks this instruction set: path not tested";
  for (int k = 0; k < 4; ++k) {
    const double zrec0 = k % 2 == 0 ? 0.75 : -0.25;
    SCOPED_TRACE(testing::Message() << zrec0 << (k < 2 ? "" : " with openings"));
    config c = k < 2 ? mixed(37) : mixed_with_openings(37);
    c.zrec0 = zrec0;
    results want(0), one(0), odd(0);
    const std::string lw = captured([&] { want = with_threads(4, [&] { return run_okada(c); }); });
    const std::string l1 = captured([&] { one = with_threads(1, [&] { return run_okada(c, &set); }); });
    const std::string l7 = captured([&] { odd = with_threads(7, [&] { return run_okada(c, &set); }); });
    EXPECT_TRUE(one == want);
    EXPECT_TRUE(odd == want);
    EXPECT_EQ(l1, lw);
    EXPECT_EQ(l7, lw);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, OkadaRouteLanes, testing::Values(lane_set::sse2, lane_set::avx, lane_set::avx512),
                         [](const testing::TestParamInfo<lane_set>& p) {
                           return std::string(p.param == lane_set::sse2  ? "sse2"
                                              : p.param == lane_set::avx ? "avx"
                                                                         : "avx512");
                         });

// A failure while the threads note or pass on their diagnostics (memory
// running out, a caller's sink) reaches the caller as the exception it is,
// on any thread count, instead of ending the process from inside the threads.
TEST(OkadaRoute, AFailureInsideTheThreadsReachesTheCaller) {
  config c = mixed(37);
  c.zrec0 = -0.25; // above the surface: every evaluation reports
  results out(static_cast<int>(c.xrec.size()));
  const results_view view{korva::field<3>::columns(out.disp.data(), out.ld),
                          korva::field<6>::columns(out.strn.data(), out.ld),
                          korva::field<2>::columns(out.tilt.data(), out.ld)};
  for (int threads : {1, 4}) {
    for (std::int64_t after : {0, 5}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, failing after " + std::to_string(after) + " reports");
      korva_test::failing_sink sink(after);
      with_threads(threads, [&] {
        EXPECT_THROW(okada_route(c.rects, {c.lambda, c.mu}, c.zrec0,
                                 station_arrays(c.xrec.data(), c.yrec.data(), out.nrec), 0, out.nrec, view, sink),
                     std::bad_alloc);
        return 0;
      });
    }
  }
}

TEST(OkadaRoute, NoPointsLeavesTheResultsAloneAndNoRectanglesGivesZeros) {
  config c = mixed(3);
  results r(9);
  std::fill(r.disp.begin(), r.disp.end(), 7.0);
  const auto slip = column_of(c, &rectangle::slip);
  okada(7, NRECTMAX, 0, r.ld, c.lambda, c.mu, slip.data(), slip.data(), slip.data(), slip.data(), slip.data(),
        slip.data(), slip.data(), slip.data(), slip.data(), c.xrec.data(), c.yrec.data(), 0, r.disp.data(),
        r.strn.data(), r.tilt.data());
  for (double v : r.disp) EXPECT_EQ(v, 7.0);

  c.rects.clear();
  results z(9);
  std::fill(z.disp.begin(), z.disp.end(), 7.0);
  std::fill(z.strn.begin(), z.strn.end(), 7.0);
  std::fill(z.tilt.begin(), z.tilt.end(), 7.0);
  okada(0, NRECTMAX, 9, z.ld, c.lambda, c.mu, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, c.xrec.data(), c.yrec.data(), 0, z.disp.data(), z.strn.data(), z.tilt.data());
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(z.d(k, i), 0.0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(z.e(k, i), 0.0);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(z.t(k, i), 0.0);
    EXPECT_EQ(z.d(0, 9), 7.0); // beyond the points in use
  }
}

// Strike 0: the source x axis is the observation x axis and the source y axis
// is -y, so the displacement is that of dc3d with y negated, exactly. Strike
// 90: cos(90 * 0.01745329238474369) is 1.2e-8, so the axes swap only nearly.
TEST(OkadaRoute, StrikeZeroAndNinetyIdentities) {
  const float alpha = static_cast<float>((3e10 + 3e10) / (3e10 + 2 * 3e10));
  config c;
  c.rects = {{1.0, 0, 0, 2, 6, 3, 0, 60, 30}};
  c.xrec = {4.5, -2.25, 1.5};
  c.yrec = {-3.5, 2.75, -6.0};
  c.zrec0 = 0.5;
  const results zero = run_okada(c);
  c.rects[0].strike = 90;
  const results ninety = run_okada(c);
  const float d1 = static_cast<float>(std::cos(30 * deg2rad_single)),
              d2 = static_cast<float>(std::sin(30 * deg2rad_single));
  for (int i = 0; i < 3; ++i) {
    float u[12];
    int iret;
    const float x0 = static_cast<float>(c.xrec[i]), y0 = static_cast<float>(-c.yrec[i]);
    dc3d(alpha, x0, y0, -0.5f, 2, 60, 0, 6, -3, 0, d1, d2, 0, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8],
         u[9], u[10], u[11], iret);
    EXPECT_EQ(zero.d(0, i), static_cast<double>(u[0]));
    EXPECT_EQ(zero.d(1, i), -static_cast<double>(u[1]));
    EXPECT_EQ(zero.d(2, i), -static_cast<double>(u[2]));
    EXPECT_EQ(zero.e(0, i), static_cast<double>(u[3]));
    EXPECT_EQ(zero.t(0, i), -static_cast<double>(u[9]));

    const float x9 = static_cast<float>(c.yrec[i]), y9 = static_cast<float>(c.xrec[i]);
    dc3d(alpha, x9, y9, -0.5f, 2, 60, 0, 6, -3, 0, d1, d2, 0, u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8],
         u[9], u[10], u[11], iret);
    const double scale = std::max(std::fabs(u[0]), std::fabs(u[1]));
    EXPECT_NEAR(ninety.d(0, i), u[1], 1e-6 * scale);
    EXPECT_NEAR(ninety.d(1, i), u[0], 1e-6 * scale);
    EXPECT_EQ(ninety.d(2, i), -static_cast<double>(u[2]));
  }
}

// Turning rectangles and points together about the vertical axis turns the
// displacement, the strain tensor and the tilt vector by the same angle.
TEST(OkadaRoute, RotatingTheWholeConfigurationRotatesTheResults) {
  config c = mixed(7);
  c.zrec0 = 0.5;
  const results base = run_okada(c);
  for (double beta_deg : {37.0, -110.0}) {
    SCOPED_TRACE(beta_deg);
    const double beta = beta_deg * deg2rad_double;
    const double cb = std::cos(beta), sb = std::sin(beta);
    config t = c;
    auto turn = [&](double& x, double& y) {
      const double x0 = x, y0 = y;
      x = cb * x0 - sb * y0;
      y = sb * x0 + cb * y0;
    };
    for (rectangle& r : t.rects) {
      turn(r.xs, r.ys);
      r.strike += beta_deg;
    }
    for (size_t i = 0; i < t.xrec.size(); ++i) turn(t.xrec[i], t.yrec[i]);
    const results rot = run_okada(t);
    double dscale = 0, escale = 0;
    for (int i = 0; i < base.nrec; ++i) {
      for (int k = 0; k < 3; ++k) dscale = std::max(dscale, std::fabs(base.d(k, i)));
      for (int k = 0; k < 6; ++k) escale = std::max(escale, std::fabs(base.e(k, i)));
    }
    for (int i = 0; i < base.nrec; ++i) {
      SCOPED_TRACE(i);
      double ux = base.d(0, i), uy = base.d(1, i);
      turn(ux, uy);
      EXPECT_NEAR(rot.d(0, i), ux, 1e-5 * dscale);
      EXPECT_NEAR(rot.d(1, i), uy, 1e-5 * dscale);
      EXPECT_NEAR(rot.d(2, i), base.d(2, i), 1e-5 * dscale);
      // Horizontal block of the strain tensor: R E R^T.
      const double exx = base.e(0, i), eyy = base.e(1, i), exy = base.e(3, i);
      EXPECT_NEAR(rot.e(0, i), cb * cb * exx - 2 * cb * sb * exy + sb * sb * eyy, 1e-4 * escale);
      EXPECT_NEAR(rot.e(1, i), sb * sb * exx + 2 * cb * sb * exy + cb * cb * eyy, 1e-4 * escale);
      EXPECT_NEAR(rot.e(3, i), cb * sb * (exx - eyy) + (cb * cb - sb * sb) * exy, 1e-4 * escale);
      EXPECT_NEAR(rot.e(2, i), base.e(2, i), 1e-4 * escale);
      double ezx = base.e(5, i), eyz = base.e(4, i);
      turn(ezx, eyz); // (ezx, eyz) is the vector (e_xz, e_yz)
      EXPECT_NEAR(rot.e(5, i), ezx, 1e-4 * escale);
      EXPECT_NEAR(rot.e(4, i), eyz, 1e-4 * escale);
      double tx = base.t(0, i), ty = base.t(1, i);
      turn(tx, ty);
      EXPECT_NEAR(rot.t(0, i), tx, 1e-4 * escale);
      EXPECT_NEAR(rot.t(1, i), ty, 1e-4 * escale);
    }
  }
}

// In the observation frame (z down) the strains and tilts are derivatives of
// the displacements: central differences over shifted points and shifted
// observation planes.
TEST(OkadaRoute, StrainsAndTiltsAreDerivativesOfTheDisplacements) {
  config c = mixed(6);
  c.zrec0 = 1.0;
  const double h = 1.0 / 64;
  const results base = run_okada(c);
  auto shifted = [&](double dx, double dy, double dz) {
    config s = c;
    for (double& x : s.xrec) x += dx;
    for (double& y : s.yrec) y += dy;
    s.zrec0 += dz;
    return run_okada(s);
  };
  const results g[3][2] = {{shifted(h, 0, 0), shifted(-h, 0, 0)},
                           {shifted(0, h, 0), shifted(0, -h, 0)},
                           {shifted(0, 0, h), shifted(0, 0, -h)}};
  for (int i = 0; i < base.nrec; ++i) {
    SCOPED_TRACE(testing::Message() << "point " << c.xrec[i] << " " << c.yrec[i]);
    double du[3][3]; // du[k][j] = d u_k / d x_j
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) du[k][j] = (g[j][0].d(k, i) - g[j][1].d(k, i)) / (2 * h);
    double scale = 0;
    for (auto& row : du)
      for (double v : row) scale = std::max(scale, std::fabs(v));
    const double tol = 5e-4 * scale;
    EXPECT_NEAR(base.e(0, i), du[0][0], tol);
    EXPECT_NEAR(base.e(1, i), du[1][1], tol);
    EXPECT_NEAR(base.e(2, i), du[2][2], tol);
    EXPECT_NEAR(base.e(3, i), 0.5 * (du[0][1] + du[1][0]), tol);
    EXPECT_NEAR(base.e(4, i), 0.5 * (du[1][2] + du[2][1]), tol);
    EXPECT_NEAR(base.e(5, i), 0.5 * (du[2][0] + du[0][2]), tol);
    EXPECT_NEAR(base.t(0, i), du[0][2], tol);
    EXPECT_NEAR(base.t(1, i), du[1][2], tol);
  }
}

// On the free surface the tractions on the horizontal plane vanish: with the
// route's strains, e_zx = e_yz = 0 and lambda (exx + eyy + ezz) + 2 mu ezz = 0.
TEST(OkadaRoute, SurfaceStrainsAreTractionFree) {
  config c = mixed(11);
  c.zrec0 = 0;
  const results r = run_okada(c);
  for (int i = 0; i < r.nrec; ++i) {
    SCOPED_TRACE(testing::Message() << "point " << c.xrec[i] << " " << c.yrec[i]);
    double scale = 0;
    for (int k = 0; k < 6; ++k) scale = std::max(scale, std::fabs(r.e(k, i)));
    const double tr = r.e(0, i) + r.e(1, i) + r.e(2, i);
    EXPECT_LT(std::fabs(r.e(4, i)), 2e-5 * scale);
    EXPECT_LT(std::fabs(r.e(5, i)), 2e-5 * scale);
    EXPECT_LT(std::fabs(c.lambda * tr + 2 * c.mu * r.e(2, i)), 2e-5 * c.mu * scale);
  }
}

// A line carries slip times its missing extent, a point its potency: each
// matches a narrow (or small) area rectangle with the slip spread over it.
// Both lines keep their thin extent in double precision (when the line along
// the dip rounded its x - eps to single precision it matched only to 0.15).
TEST(OkadaRoute, LinesAndPointsAreThinAreas) {
  struct thin_case {
    const char* label;
    rectangle thin, area;
    double tol;
  };
  const double w = 1e-3;
  const thin_case cases[] = {
      {"horizontal line", {2e-3, 1, 2, 3, 4, 0, 40, 55, 60}, {2e-3 / w, 1, 2, 3, 4, w, 40, 55, 60}, 2e-3},
      {"vertical line", {2e-3, 1, 2, 3, 0, 4, 40, 55, 60}, {2e-3 / w, 1, 2, 3, w, 4, 40, 55, 60}, 2e-3},
      {"point", {2e-6, 1, 2, 3, 0, 0, 40, 55, 60}, {2e-6 / (w * w), 1, 2, 3, w, w, 40, 55, 60}, 2e-3},
  };
  for (const thin_case& tc : cases) {
    SCOPED_TRACE(tc.label);
    config a = mixed(5), b = mixed(5);
    a.zrec0 = b.zrec0 = 0.5;
    a.rects = {tc.thin};
    b.rects = {tc.area};
    const results ra = run_okada(a), rb = run_okada(b);
    double dscale = 0, escale = 0;
    for (int i = 0; i < ra.nrec; ++i) {
      for (int k = 0; k < 3; ++k) dscale = std::max(dscale, std::fabs(rb.d(k, i)));
      for (int k = 0; k < 6; ++k) escale = std::max(escale, std::fabs(rb.e(k, i)));
    }
    for (int i = 0; i < ra.nrec; ++i) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(ra.d(k, i), rb.d(k, i), tc.tol * dscale);
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(ra.e(k, i), rb.e(k, i), tc.tol * escale);
    }
  }
}

} // namespace
} // namespace korva
