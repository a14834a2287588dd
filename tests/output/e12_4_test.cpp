// The number field of the result tables, checked character by character.
#include "output/e12_4.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string field(double v) {
  char buf[korva::e12_4_width];
  char* end = korva::put_e12_4(buf, v);
  EXPECT_EQ(end - buf, korva::e12_4_width);
  return {buf, korva::e12_4_width};
}

// Independent truth: the C library's "%.3e" gives the correctly rounded d.ddd
// digits and the exponent of d.ddd; E12.4 shows the same four digits as 0.dddd
// with the exponent raised by one.
std::string from_printf(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3e", std::fabs(v));
  const std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 3);
  const int e = std::atoi(buf + 6) + 1;
  char exp[16];
  if (e >= -99 && e <= 99)
    std::snprintf(exp, sizeof exp, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
  else
    std::snprintf(exp, sizeof exp, "%c%03d", e < 0 ? '-' : '+', std::abs(e));
  std::string s = std::string(v < 0 ? "-" : "") + "0." + digits + exp;
  return std::string(12 - s.size(), ' ') + s;
}

TEST(E12_4, TableOfCases) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct {
    const char* label;
    double value;
    const char* expected;
  } cases[] = {
      {"ordinary value", 1234.6, "  0.1235E+04"},
      {"negative, one blank of padding", -0.00045, " -0.4500E-03"},
      {"0.99995 lies above the half in binary: carry", 0.99995, "  0.1000E+01"},
      {"9.99995E-01 carries too", 9.99995E-01, "  0.1000E+01"},
      {"0.99994 stays", 0.99994, "  0.9999E+00"},
      {"exact half 12345 rounds to even", 12345.0, "  0.1234E+05"},
      {"exact half 12355 rounds to even", 12355.0, "  0.1236E+05"},
      {"exact half 1.0625 rounds to even", 1.0625, "  0.1062E+01"},
      {"exact half 99995 carries into 1e5", 99995.0, "  0.1000E+06"},
      {"0.12345 lies above the half in binary", 0.12345, "  0.1235E+00"},
      {"one", 1.0, "  0.1000E+01"},
      {"power of ten 1e-5", 1e-5, "  0.1000E-04"},
      {"last two-digit exponent", 9.9994e98, "  0.9999E+99"},
      {"rounds up into a three-digit exponent", 9.99995e98, "  0.1000+100"},
      {"1e100", 1e100, "  0.1000+101"},
      {"1e-100 keeps the letter E", 1e-100, "  0.1000E-99"},
      {"1e-101 loses it", 1e-101, "  0.1000-100"},
      {"negative three-digit exponent", -1.2345e-121, " -0.1235-120"},
      {"largest double", std::numeric_limits<double>::max(), "  0.1798+309"},
      {"negative largest double", -std::numeric_limits<double>::max(), " -0.1798+309"},
      {"smallest normal", std::numeric_limits<double>::min(), "  0.2225-307"},
      {"largest subnormal", std::nextafter(std::numeric_limits<double>::min(), 0.0), "  0.2225-307"},
      {"subnormal", 1.2345678e-310, "  0.1235-309"},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "  0.4941-323"},
      {"zero", 0.0, "  0.0000E+00"},
      {"negative zero is written as zero", -0.0, "  0.0000E+00"},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "         NaN"},
      {"NaN with the sign bit", -std::numeric_limits<double>::quiet_NaN(), "         NaN"},
      {"infinity", inf, "    Infinity"},
      {"negative infinity", -inf, "   -Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(field(c.value), c.expected);
  }
}

// The fast scaled path must agree with the exact conversion everywhere, in
// particular next to the rounding halves and the decade boundaries, where a
// scaling error of one unit in the last place would change a digit.
TEST(E12_4, AgreesWithTheLibraryNearHalvesAndDecades) {
  std::mt19937_64 gen(20261220);
  std::uniform_int_distribution<int> digits(1000, 9999);
  std::uniform_int_distribution<int> exponent(-320, 308);
  long checked = 0;
  for (int n = 0; n < 20000; ++n) {
    const int e = exponent(gen);
    // m + 1/2 at four digits (a rounding half), m exactly (a decade edge when
    // m = 1000), and points just outside the margin in which the fast path
    // hands over to the exact conversion.
    for (const char* fraction : {".5", "", ".5000000015", ".4999999985", ".50000001", ".49999999"}) {
      const std::string text = std::to_string(digits(gen)) + fraction + "e" + std::to_string(e);
      const double v = std::strtod(text.c_str(), nullptr);
      double below = v, above = v;
      for (int step = 0; step < 3; ++step) {
        for (double x : {below, above, -below, -above}) {
          if (!std::isfinite(x)) continue;
          ASSERT_EQ(field(x), from_printf(x)) << std::hexfloat << x;
          ++checked;
        }
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
      }
    }
  }
  for (double v : {999.95, 9999.5, 99995.0, 0.99995, 9.9995e-6, 9.9995e20, 9.9995e25, 1e23, 1e22, 1e-19}) {
    for (double x = std::nextafter(v, 0.0), step = 0; step < 5; ++step, x = std::nextafter(x, 1e300)) {
      ASSERT_EQ(field(x), from_printf(x)) << std::hexfloat << x;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000000);
}

TEST(E12_4, AgreesWithTheLibraryOnRandomBitPatterns) {
  std::mt19937_64 gen(42);
  for (int n = 0; n < 200000; ++n) {
    const double x = std::bit_cast<double>(gen());
    if (!std::isfinite(x) || x == 0) continue;
    ASSERT_EQ(field(x), from_printf(x)) << std::hexfloat << x;
  }
}

} // namespace
