// The superposition's weights of openings, Mogi cavities and moment tensors:
// hand-worked planes, the identity that makes an opening free of elastic
// constants (its moment tensor P (lambda I + 2 mu n n) in any medium gives
// the opening's weights), Mogi as its moment tensor, and the trace rule.
#include <gtest/gtest.h>

#include <cmath>

#include "layered/point_weights.hpp"

namespace korva::test {
namespace {

void expect_weights(const source_weights& got, const source_weights& want, double tol, const char* what) {
  for (size_t k = 0; k < 5; ++k) EXPECT_NEAR(got.w[k], want.w[k], tol) << what << " w" << k + 1;
  EXPECT_NEAR(got.ex, want.ex, tol) << what << " w6";
}

TEST(PointWeights, OpeningsOfHandWorkedPlanes) {
  // n = (0, 0, 1) for a sill; n = (0, -1, 0) for a dike striking north;
  // n = (1, 0, 0) for a dike striking east. W = 2 P (n n - I/3), w6 = P.
  const double P = 3;
  const struct {
    const char* what;
    double strike, dip;
    source_weights want;
  } cases[] = {
      {"sill", 0, 0, {{0, 0, 4 * P / 3, 0, 0}, P}},
      {"dike striking north", 0, 90, {{0, 0, -2 * P / 3, -P, 0}, P}},
      {"dike striking east", 90, 90, {{0, 0, -2 * P / 3, P, 0}, P}},
      // A 45 degree plane striking north: n = (0, -1, 1)/sqrt 2, Wyz = -P, Wzz = 2P (1/2 - 1/3).
      {"45 degrees striking north", 0, 45, {{0, 0, P / 3, -P / 2, -P}, P}},
  };
  for (const auto& c : cases) expect_weights(opening_weights(P, c.strike, c.dip), c.want, 1e-6 * P, c.what);
}

moment_tensor opening_moment(double p, double strike, double dip, const medium& m) {
  const double d2r = 3.14159265358979323846 / 180;
  const double nx = std::sin(strike * d2r) * std::sin(dip * d2r), ny = -std::cos(strike * d2r) * std::sin(dip * d2r),
               nz = std::cos(dip * d2r);
  return {p * (m.lambda + 2 * m.mu * nx * nx),
          p * (m.lambda + 2 * m.mu * ny * ny),
          p * (m.lambda + 2 * m.mu * nz * nz),
          p * 2 * m.mu * nx * ny,
          p * 2 * m.mu * ny * nz,
          p * 2 * m.mu * nz * nx};
}

TEST(PointWeights, AnOpeningsMomentTensorGivesItsWeightsInEveryMedium) {
  const medium media[] = {{3e10, 3e10}, {6e10, 2e10}, {-1e9, 3e10}};
  for (const medium& m : media)
    for (double strike : {0.0, 37.0, 200.0})
      for (double dip : {0.0, 61.0, 90.0}) {
        const source_weights a = moment_weights(opening_moment(2.5, strike, dip, m), m, false);
        // The degree factor of the weights is single precision's: 1e-7 relative.
        expect_weights(a, opening_weights(2.5, strike, dip), 1e-6, "opening");
      }
}

TEST(PointWeights, MogiIsItsMomentTensorAndTheTraceRule) {
  const medium m{4.5e10, 3e10};
  const double dv = 2e6, k = (m.lambda + 2 * m.mu) * dv;
  expect_weights(mogi_weights(dv, m), moment_weights({k, k, k, 0, 0, 0}, m, false), 1e-9 * dv, "Mogi");
  EXPECT_NEAR(mogi_weights(dv, m).ex, dv * (m.lambda + 2 * m.mu) / (m.lambda + 2 * m.mu / 3), 1e-9 * dv);
  // The deviatoric weights ignore the trace; a dropped trace leaves w6 = 0.
  const moment_tensor t{3e15, -1e15, 4e15, 2e15, -1e15, 0.5e15};
  const source_weights full = moment_weights(t, m, false), dropped = moment_weights(t, m, true);
  for (size_t c = 0; c < 5; ++c) EXPECT_EQ(full.w[c], dropped.w[c]);
  EXPECT_EQ(dropped.ex, 0);
  EXPECT_NEAR(full.w[2], (4e15 - 2e15) / m.mu, 1e-9 * 4e15 / m.mu);
  // |tr M| <= 1e-3 of the Frobenius norm (off-diagonal terms counted twice).
  const double norm = std::sqrt(1e30 + 1e30 + 2 * 1e30);
  EXPECT_TRUE(counts_as_deviatoric({1e15, -1e15 + 0.999e-3 * norm, 0, 1e15, 0, 0}));
  EXPECT_FALSE(counts_as_deviatoric({1e15, -1e15 + 1.001e-3 * norm, 0, 1e15, 0, 0}));
  EXPECT_TRUE(counts_as_deviatoric({0, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace korva::test
