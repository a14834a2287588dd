// The kernels' own arctangent and logarithm (okada/lanes/elementary.hpp)
// against the C library's extended-precision ones: below 1 ulp on arguments
// spread over every binade and crowded around the reduction's breakpoints,
// and the C library's values where the reduction does not apply. Their
// sameness on every lane width is the block kernel test's (each lane of each
// path is the reference evaluated with these, bit for bit).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "literal_dc3d.hpp"

namespace korva {
namespace {

// |got - exact| in units of the last place of the double nearest to exact.
double ulps(double got, long double exact) {
  const double nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / static_cast<long double>(ulp));
}

std::vector<double> arguments() {
  std::mt19937_64 g(20270102);
  std::vector<double> v;
  // Any finite positive double: random bits.
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t bits = g() & 0x7fefffffffffffffULL;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    v.push_back(x);
  }
  // Dense where the reductions switch: sqrt(2) for the mantissa of log, the
  // interval ends of atan, and about 1.
  std::uniform_real_distribution<double> unit(-1, 1);
  for (double b : {0x1.6a09e667f3bcdp0, 0x1.6a09e667f3bcdp-1, 0.4375, 0.6875, 1.1875, 2.4375, 1.0})
    for (int i = 0; i < 20000; ++i) v.push_back(b * (1 + 1e-3 * unit(g)));
  for (int i = 0; i < 100000; ++i) v.push_back(std::ldexp(1 + unit(g), static_cast<int>(40 * unit(g))));
  return v;
}

TEST(KernelElementary, WithinOneUlpEverywhere) {
  double worst_log = 0, worst_atan = 0;
  for (double x : arguments()) {
    worst_log = std::max(worst_log, ulps(literal::kernel_log(x), std::log(static_cast<long double>(x))));
    worst_atan = std::max(worst_atan, ulps(literal::kernel_atan(x), std::atan(static_cast<long double>(x))));
    // Odd, bit for bit.
    const double a = literal::kernel_atan(x), b = literal::kernel_atan(-x);
    ASSERT_EQ(std::signbit(a), !std::signbit(b)) << x;
    ASSERT_EQ(a, -b) << x;
  }
  EXPECT_LT(worst_log, 1.0);
  EXPECT_LT(worst_atan, 1.0);
  std::printf("largest errors: log %.3f ulp, atan %.3f ulp\n", worst_log, worst_atan);
}

TEST(KernelElementary, SubnormalArgumentsOfTheLogarithm) {
  for (double x : {0x1p-1074, 0x1.8p-1070, 0x1.fffffffffffffp-1023, 0x1p-1040})
    EXPECT_LT(ulps(literal::kernel_log(x), std::log(static_cast<long double>(x))), 1.0) << x;
  EXPECT_EQ(literal::kernel_atan(0x1p-1074), 0x1p-1074);
}

TEST(KernelElementary, TheCLibrarysValuesWhereTheReductionDoesNotApply) {
  const double inf = INFINITY;
  EXPECT_EQ(literal::kernel_log(0.0), -inf);
  EXPECT_EQ(literal::kernel_log(-0.0), -inf);
  EXPECT_EQ(literal::kernel_log(inf), inf);
  EXPECT_EQ(literal::kernel_log(1.0), 0.0);
  for (double x : {-1e-300, -1.0, -inf, std::nan("")}) EXPECT_TRUE(std::isnan(literal::kernel_log(x))) << x;
  EXPECT_EQ(literal::kernel_atan(inf), std::atan(inf));
  EXPECT_EQ(literal::kernel_atan(-inf), std::atan(-inf));
  EXPECT_EQ(literal::kernel_atan(1.0), std::atan(1.0));
  EXPECT_TRUE(std::signbit(literal::kernel_atan(-0.0)));
  EXPECT_EQ(literal::kernel_atan(0.0), 0.0);
  EXPECT_TRUE(std::isnan(literal::kernel_atan(std::nan(""))));
}

} // namespace
} // namespace korva
