// The superposition against a literal evaluation of its formulas, its
// azimuthal factors seen on the axes, its range warnings and their order, and
// its independence of the thread count.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "layered/superpose.hpp"
#include "layered_fixture.hpp"
#include "support/text_sink.hpp"
#include "tables/green_tables.hpp"

namespace korva::test {
namespace {

// Table values without structure: any wrong column, sign or weight shows.
double noise(green_source s, int i, int j, int v) {
  std::uint64_t x = 0x9e3779b97f4a7c15ULL * (1 + static_cast<std::uint64_t>(s)) ^
                    (static_cast<std::uint64_t>(i) << 20) ^ (static_cast<std::uint64_t>(j) << 40) ^
                    static_cast<std::uint64_t>(v);
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 29;
  return static_cast<double>(x % 2000001) / 1e6 - 1;
}

green_header grid() {
  green_header h;
  h.nr = 41, h.rmin = 0, h.rmax = 20000;
  h.nzs = 11, h.zsmin = 1000, h.zsmax = 11000;
  h.zrec0 = 0, h.lambda = 3e10, h.mu = 3e10;
  return h;
}

// The formulas as written: azimuth by atan2, bilinear interpolation of each
// column of each table in file order, factors, rotation and tilts, and the
// range warnings in the order they arise.
struct reference {
  std::vector<std::array<double, 11>> result;
  std::string warnings;
};

reference literal(const green_header& h, const table_value& value, const layered_case& lc, int nrec, int nps) {
  const point_sources& ps = lc.ps;
  const double dr = (h.rmax - h.rmin) / (h.nr - 1), dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  auto table = [&](green_source s, int i, int j, int v) {
    return (i < h.nr && j < h.nzs) ? value(s, i, j, v) : 0.0; // spare places hold zero
  };
  reference ref;
  ref.result.resize(static_cast<size_t>(nrec));
  for (int p = 0; p < nrec; ++p) {
    double ux = 0, uy = 0, uz = 0, exx = 0, eyy = 0, ezz = 0, exy = 0, eyz = 0, ezx = 0, gx = 0, gy = 0;
    for (int k = 0; k < nps; ++k) {
      const auto kk = static_cast<size_t>(k), pp = static_cast<size_t>(p);
      const double dx = lc.x[pp] - ps.x[kk], dy = lc.y[pp] - ps.y[kk];
      const double r = std::sqrt(dx * dx + dy * dy);
      const double theta = r > 0 ? std::atan2(dy, dx) : 0;
      const double zps = ps.z[kk];
      if (r > h.rmax) {
        ref.warnings += "  Warning: too large distances ignored!\n";
        continue;
      }
      if (zps < h.zsmin) {
        ref.warnings += "  Warning: too shallow sources ignored!\n";
        continue;
      }
      if (zps > h.zsmax) {
        ref.warnings += "  Warning: too deep sources ignored!\n";
        continue;
      }
      const int n = static_cast<int>((zps - h.zsmin) / dzs);
      const int j = n;
      const double b = (zps - (h.zsmin + n * dzs)) / dzs;
      int i = 0;
      double a = 0;
      if (r > h.rmin) {
        const int n1 = static_cast<int>((r - h.rmin) / dr);
        i = n1;
        a = (r - (h.rmin + n1 * dr)) / dr;
      }
      auto bar = [&](green_source s, int v) {
        return (1 - a) * (1 - b) * table(s, i, j, v) + (1 - a) * b * table(s, i, j + 1, v) +
               a * (1 - b) * table(s, i + 1, j, v) + a * b * table(s, i + 1, j + 1, v);
      };
      const double* w = ps.w[kk].data();
      const double w1 = w[0], w2 = w[1], w3 = w[2], w4 = w[3], w5 = w[4];
      const double fss = w4 * std::cos(2 * theta) + w1 * std::sin(2 * theta);
      const double gss = w1 * std::cos(2 * theta) - w4 * std::sin(2 * theta);
      const double fds = w2 * std::cos(theta) + w5 * std::sin(theta);
      const double gds = w2 * std::sin(theta) - w5 * std::cos(theta);
      const double fcl = w3;
      const auto ss = green_source::strike_slip, ds = green_source::dip_slip, cl = green_source::clvd;
      // ss and ds: uz 0, ur 1, ut 2, ezz 3, err 4, ett 5, ezr 6, ert 7, ezt 8, uzr 9;
      // cl: uz 0, ur 1, ezz 2, err 3, ett 4, ezr 5, uzr 6.
      auto f3 = [&](int v, int vcl) { return bar(ss, v) * fss + bar(ds, v) * fds + bar(cl, vcl) * fcl; };
      auto g2 = [&](int v) { return bar(ss, v) * gss + bar(ds, v) * gds; };
      const double Uz = f3(0, 0), Ur = f3(1, 1), Ezz = f3(3, 2), Err = f3(4, 3), Ett = f3(5, 4), Ezr = f3(6, 5);
      const double Uzr = f3(9, 6);
      const double Ut = g2(2), Ert = g2(7), Ezt = g2(8);
      const double Uzt =
          r > 0 ? (2 * bar(ss, 0) * gss - bar(ds, 0) * gds) / r : 2 * bar(ss, 9) * gss - bar(ds, 9) * gds;
      const double c = std::cos(theta), s = std::sin(theta), c2 = std::cos(2 * theta), s2 = std::sin(2 * theta);
      ux += Ur * c - Ut * s;
      uy += Ur * s + Ut * c;
      uz += Uz;
      exx += Err * c * c + Ett * s * s - Ert * s2;
      eyy += Err * s * s + Ett * c * c + Ert * s2;
      ezz += Ezz;
      exy += 0.5 * (Err - Ett) * s2 + Ert * c2;
      eyz += Ezr * s + Ezt * c;
      ezx += Ezr * c - Ezt * s;
      gx += Uzr * c - Uzt * s;
      gy += Uzr * s + Uzt * c;
    }
    ref.result[static_cast<size_t>(p)] = {ux, uy, uz, exx, eyy, ezz, exy, eyz, ezx, 2 * ezx - gx, 2 * eyz - gy};
  }
  return ref;
}

class Superpose : public scratch_dir, protected layered_case {
protected:
  std::array<double, 11> result_of(int p) {
    return {disp(0, p), disp(1, p), disp(2, p), strn(0, p), strn(1, p), strn(2, p),
            strn(3, p), strn(4, p), strn(5, p), tilt(0, p), tilt(1, p)};
  }
  void SetUp() override {
    scratch_dir::SetUp();
    warnings.nwarn = 0;
  }
  prepared_tables read(const green_header& h, const table_value& value) {
    write_tables(h, value);
    prepared_tables g;
    terminal_of([&] { g = read_green_tables(paths()); });
    return g;
  }
  // Runs the superposition on `threads` threads; it replaces the results of
  // the points.
  std::string run(const prepared_tables& g, int nrec, int nps, int threads,
                  instruction_set set = instruction_set::automatic) {
    warnings.nwarn = 0;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    const point_sources sources = first(nps);
    korva_test::text_sink sink;
    superpose(g, sources, points(nrec), 0, nrec, res.view(), sink, nullptr, set);
    warnings.nwarn = sink.warnings;
    const std::string out = sink.out;
    omp_set_num_threads(before);
    return out;
  }
};

TEST_F(Superpose, AgreesWithTheLiteralFormulasOnAnyThreadCountAndInstructionSet) {
  const green_header h = grid();
  const prepared_tables g = read(h, noise);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  // Sources mostly inside the depth grid, a few above or below it; one
  // weight set per source.
  const int nps = 60, nrec = 300;
  for (int k = 0; k < nps; ++k) {
    const double z = k % 17 == 3 ? 900 : k % 23 == 5 ? 11000.5 : 6000 + 5000 * u(rng);
    set_source(k, 8000 * u(rng), 8000 * u(rng), z, {u(rng), u(rng), u(rng), u(rng), u(rng)});
  }
  // Points over and beyond the range of the tables; the first stands
  // straight above a source, the second at the largest distance from a
  // source on the last grid depth.
  for (int p = 0; p < nrec; ++p) {
    x[static_cast<size_t>(p)] = 16000 * u(rng);
    y[static_cast<size_t>(p)] = 16000 * u(rng);
  }
  x[0] = ps.x[1], y[0] = ps.y[1];
  set_source(2, 0, 0, 11000, {1, 0.5, -0.25, 0.125, 2});
  x[1] = 20000, y[1] = 0;

  const reference ref = literal(h, noise, *this, nrec, nps);
  std::array<double, 11> scale{};
  for (const auto& r : ref.result)
    for (size_t k = 0; k < 11; ++k) scale[k] = std::max(scale[k], std::abs(r[k]));

  std::vector<double> one_thread;
  const std::pair<int, instruction_set> runs[] = {{1, instruction_set::automatic},
                                                  {3, instruction_set::automatic},
                                                  {8, instruction_set::automatic},
                                                  {1, instruction_set::baseline},
                                                  {5, instruction_set::baseline}};
  for (const auto& [threads, set] : runs) {
    SCOPED_TRACE(std::to_string(threads) + " threads" + (set == instruction_set::baseline ? ", baseline" : ""));
    const std::string out = run(g, nrec, nps, threads, set);
    EXPECT_EQ(out, ref.warnings);
    EXPECT_EQ(warnings.nwarn, count_of(ref.warnings, "\n"));
    for (int p = 0; p < nrec; ++p) {
      const auto got = result_of(p);
      for (size_t k = 0; k < 11; ++k)
        ASSERT_NEAR(got[k], ref.result[static_cast<size_t>(p)][k], 1e-12 * scale[k]) << "point " << p << " value " << k;
    }
    // Byte for byte the same results whatever the thread count and the
    // instruction set.
    std::vector<double> all;
    for (int p = 0; p < nrec; ++p)
      for (double v : result_of(p)) all.push_back(v);
    if (one_thread.empty())
      one_thread = all;
    else
      EXPECT_EQ(std::memcmp(all.data(), one_thread.data(), all.size() * sizeof(double)), 0);
  }
  EXPECT_GT(warnings.nwarn, 100); // the case does exercise every warning
  for (const char* w : {"too large distances", "too shallow sources", "too deep sources"})
    EXPECT_GT(count_of(ref.warnings, w), 0) << w;
}

// A single source of w1 = 1 on the grid: on the x axis Fss = 0 and Gss = 1,
// on the y axis Gss = -1; only the tangential columns reach the results.
TEST_F(Superpose, StrikeSlipSourceSeenOnTheAxes) {
  const green_header h = grid();
  const prepared_tables g = read(h, noise);
  set_source(0, 100, 200, 4000, {1, 0, 0, 0, 0}); // depth index 3
  x[0] = 100 + 2500, y[0] = 200;                  // theta = 0, distance index 5
  x[1] = 100, y[1] = 200 + 2500;                  // theta = 90 degrees
  run(g, 2, 1, 1);
  const double ut = noise(green_source::strike_slip, 5, 3, 2);
  const double ert = noise(green_source::strike_slip, 5, 3, 7), ezt = noise(green_source::strike_slip, 5, 3, 8);
  EXPECT_EQ(disp(0, 0), 0);
  EXPECT_EQ(disp(1, 0), ut);
  EXPECT_EQ(disp(2, 0), 0);
  EXPECT_EQ(strn(3, 0), ert); // exy = Ert cos 2 theta
  EXPECT_EQ(strn(4, 0), ezt); // eyz = Ezt cos theta
  EXPECT_EQ(disp(0, 1), ut);
  EXPECT_EQ(disp(1, 1), 0);
  EXPECT_EQ(disp(2, 1), 0);
  EXPECT_EQ(strn(3, 1), ert); // exy = -Ert cos 180 degrees
  EXPECT_EQ(strn(5, 1), ezt); // ezx = -Ezt sin 90 degrees, Gss = -1
  EXPECT_EQ(warnings.nwarn, 0);
}

TEST_F(Superpose, NoSourcesLeaveZerosAndNoPointsDoNothing) {
  const prepared_tables g = read(grid(), noise);
  x[0] = 1, y[0] = 2;
  for (int k = 0; k < 3; ++k) res.view().disp(0, k) = 7;
  EXPECT_EQ(run(g, 0, 0, 2), "");
  EXPECT_EQ(res.view().disp(0, 0), 7);
  EXPECT_EQ(run(g, 1, 0, 2), "");
  for (double v : result_of(0)) EXPECT_EQ(v, 0);
}

// Depths between zsmin - dzs and zsmin pass the discretisation silently but
// are ignored here at every point; a source farther than rmax from some
// points reaches only the others. Depths and distances on the limits pass.
TEST_F(Superpose, RangeWarningsPerPair) {
  const green_header h = grid();
  const prepared_tables g = read(h, noise);
  set_source(0, 0, 0, 999.999, {1, 1, 1, 1, 1});   // too shallow
  set_source(1, 0, 0, 1000, {1, 1, 1, 1, 1});      // on zsmin
  set_source(2, 0, 0, 11000, {1, 1, 1, 1, 1});     // on zsmax
  set_source(3, 0, 0, 11000.001, {1, 1, 1, 1, 1}); // too deep
  set_source(4, -5000, 0, 5000, {1, 1, 1, 1, 1});
  x[0] = 20000, y[0] = 0; // rmax from sources 0..3, beyond it from 4
  x[1] = 0, y[1] = 0;
  x[2] = 0, y[2] = 20000.0001; // beyond rmax from all
  const std::string out = run(g, 3, 5, 4);
  EXPECT_EQ(out, "  Warning: too shallow sources ignored!\n"
                 "  Warning: too deep sources ignored!\n"
                 "  Warning: too large distances ignored!\n"
                 "  Warning: too shallow sources ignored!\n"
                 "  Warning: too deep sources ignored!\n"
                 "  Warning: too large distances ignored!\n"
                 "  Warning: too large distances ignored!\n"
                 "  Warning: too large distances ignored!\n"
                 "  Warning: too large distances ignored!\n"
                 "  Warning: too large distances ignored!\n");
  EXPECT_EQ(warnings.nwarn, 10);
  // The point at the largest distance gets the values of the last grid
  // distance from the two sources on the depth limits.
  EXPECT_NE(disp(2, 0), 0);
  for (double v : result_of(2)) EXPECT_EQ(v, 0);
}

// A failure while the warnings are passed on (memory running out, a caller's
// sink) reaches the caller as the exception it is, on any thread count,
// instead of ending the process from inside the threads.
TEST_F(Superpose, AFailureInsideTheThreadsReachesTheCaller) {
  const prepared_tables g = read(grid(), noise);
  for (int k = 0; k < 40; ++k) set_source(k, 0, 0, 5000 + 100 * k, {1, 1, 1, 1, 1});
  for (int p = 0; p < 1000; ++p) x[static_cast<size_t>(p)] = 30000 + p, y[static_cast<size_t>(p)] = 0; // beyond rmax
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    korva_test::failing_sink sink(3);
    EXPECT_THROW(superpose(g, first(40), points(1000), 0, 1000, res.view(), sink, nullptr), std::bad_alloc);
    omp_set_num_threads(before);
  }
}

} // namespace
} // namespace korva::test
