// korva-grn's Bessel functions against published values and zeros, and the
// tables they give against the same tables from std::cyl_bessel_j. The dense
// check against 30-digit values over the whole range of arguments is
// tests/python/test_bessel_mpmath.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "generators/bessel.hpp"
#include "stack_support.hpp"

namespace korva::test {
namespace {

// J_0 ... J_4 at arguments in each range of the method and on both sides of
// its seams (2 and 25), and at the far end of the arguments korva-grn uses,
// to 17 digits: evaluated at 30 digits with mpmath (J_0, J_1, J_2 at 1, 2, 5
// and 10 agree with A&S Table 9.1 to its 15 digits). Absolute error at most
// 1e-15.
TEST(Bessel, PublishedValues) {
  struct row {
    double x, j[bessel_orders];
  };
  const row rows[] = {
      {0, {1, 0, 0, 0, 0}},
      {1e-5,
       {0.999999999975, 4.9999999999375e-6, 1.2499999999895833e-11, 2.0833333333203125e-17, 2.6041666666536458e-23}},
      {0.5,
       {0.9384698072408129, 0.24226845767487389, 0.030604023458682641, 0.0025637299945872441, 0.0001607364763642876}},
      {1, {0.76519768655796655, 0.44005058574493352, 0.11490348493190048, 0.019563353982668406, 0.002476638964109955}},
      {1.999,
       {0.22446753611808327, 0.5767890792130258, 0.35261008190395355, 0.12878387107002282, 0.033934803748941363}},
      {2, {0.22389077914123567, 0.57672480775687339, 0.35283402861563772, 0.12894324947440205, 0.033995719807568434}},
      {5, {-0.1775967713143383, -0.32757913759146522, 0.046565116277752216, 0.36483123061366699, 0.39123236045864818}},
      {10,
       {-0.24593576445134834, 0.043472746168861437, 0.25463031368512062, 0.058379379305186812, -0.21960268610200854}},
      {24.99,
       {0.095008236967548321, -0.12635698500780504, -0.10512084080970959, 0.10953092005226929, 0.13141878079824963}},
      {25, {0.096266783275958116, -0.1253502495802899, -0.10629480324238131, 0.1083430810615089, 0.13229714269714344}},
      {30,
       {-0.086367983581040211, -0.11875106261662294, 0.078451246073265349, 0.12921122875972498, -0.052609000321320352}},
      {100,
       {0.019985850304223122, -0.077145352014112158, -0.021528757344505366, 0.076284201720331943,
        0.026105809447725282}},
      {1000.5,
       {0.019486559987130137, 0.016027715373203338, -0.019454520576089251, -0.016105494565911341,
        0.019357935901031312}},
      {137000,
       {0.0017262549984622046, 0.0012910924060022006, -0.0017262361503978834, -0.0012911428070576867,
        0.0017261796039975743}},
  };
  for (const row& r : rows) {
    double j[bessel_orders];
    bessel_j0_to_j4(r.x, j);
    for (int n = 0; n < bessel_orders; ++n) EXPECT_NEAR(j[n], r.j[n], 1e-15) << "J_" << n << "(" << r.x << ")";
  }
}

// At the zeros of J_0 and J_1 (A&S Table 9.5, here to 17 digits) the value
// is the slope times the rounding of the zero, below 1e-16; the 100th zeros
// lie in the asymptotic range, where an error in the phase would show first.
TEST(Bessel, ZerosOfJ0AndJ1) {
  const double zeros[2][5] = {
      {2.4048255576957728, 5.5200781102863106, 8.6537279129110122, 30.634606468431975, 313.37426607752784},
      {3.8317059702075123, 7.0155866698156188, 10.173468135062722, 32.189679910974404, 314.94347283776716}};
  for (int n = 0; n < 2; ++n)
    for (double z : zeros[n]) {
      double j[bessel_orders];
      bessel_j0_to_j4(z, j);
      EXPECT_LT(std::abs(j[n]), 1e-15) << "J_" << n << " at its zero " << z;
    }
}

// The crust's tables from these functions against the same tables from
// std::cyl_bessel_j: every value within 1e-9 of its row's far-field scale
// (the largest magnitude of its column in its depth row beyond three
// distance steps), at the free surface and inside a layer, the explosion
// included.
TEST(Bessel, TablesAgreeWithTheLibraryBesselFunctions) {
  const earth_model m =
      model_of({{0, 3000, 1600, 2200}, {2000, 5800, 3350, 2700}, {15000, 6500, 3750, 2900}, {30000, 8000, 4500, 3300}});
  for (double zrec : {0.0, 3000.0}) {
    SCOPED_TRACE("zrec0 " + std::to_string(zrec));
    const green_header grid = stack_header(m, grid_of(0, 60000, 121, 0, 20000, 11, zrec));
    std::vector<green_record> tables[2];
    std::vector<explosion_record> explosions[2];
    for (int library = 0; library < 2; ++library) {
      collect_rows sink(grid.nr);
      stack_rows(m, grid, {0, true, library == 1}, sink);
      tables[library] = sink.all;
      explosions[library] = sink.ex;
    }
    const auto scale = row_scales(tables[1], grid.nr);
    const size_t nr = static_cast<size_t>(grid.nr);
    double worst = 0;
    for (size_t p = 0; p < tables[0].size(); ++p)
      for (int c = 0; c < record_values; ++c) {
        const double d = std::abs(value_of(tables[0][p], c) - value_of(tables[1][p], c));
        const double s = scale[p / nr][static_cast<size_t>(c)];
        if (s == 0)
          EXPECT_EQ(d, 0) << value_name(c) << " at place " << p;
        else
          worst = std::max(worst, d / s);
      }
    for (size_t row = 0; row < explosions[0].size() / nr; ++row)
      for (int c = 0; c < 7; ++c) {
        double s = 0, d = 0;
        for (size_t i = 0; i < nr; ++i) {
          const size_t p = row * nr + i;
          if (i >= 3) s = std::max(s, std::abs(explosions[1][p].ex[c]));
          d = std::max(d, std::abs(explosions[0][p].ex[c] - explosions[1][p].ex[c]));
        }
        if (s == 0)
          EXPECT_EQ(d, 0) << "explosion value " << c << " in depth row " << row;
        else
          worst = std::max(worst, d / s);
      }
    std::printf("zrec0 %5.0f: tables change by at most %.2e of their row scale\n", zrec, worst);
    EXPECT_LT(worst, 1e-9);
  }
}

} // namespace
} // namespace korva::test
