#include "output/e12_4.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace korva {

namespace {

// 10^k rounded to the nearest double, for k = -307 .. 309 (10^309 is beyond
// the largest double and held as infinity, so that no value reaches it). The
// library's decimal reading is correctly rounded; 10^0 .. 10^22 are exact.
constexpr int pow10_min = -307, pow10_max = 309;
const std::array<double, pow10_max - pow10_min + 1> pow10_table = [] {
  std::array<double, pow10_max - pow10_min + 1> table{};
  for (int k = pow10_min; k <= pow10_max; ++k) {
    char text[8];
    const auto end = std::to_chars(text, text + sizeof text, k).ptr;
    std::string power = "1e" + std::string(text, end);
    double v = std::numeric_limits<double>::infinity();
    std::from_chars(power.data(), power.data() + power.size(), v);
    table[static_cast<std::size_t>(k - pow10_min)] = v;
  }
  return table;
}();

double pow10(int k) { return pow10_table[static_cast<std::size_t>(k - pow10_min)]; }

struct four_digits {
  int mantissa; // 1000..9999: the value is 0.mantissa * 10^exponent
  int exponent;
};

// The exact path: the library's correctly rounded "d.ddde+XX" conversion.
four_digits exact_digits(double ax) {
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 3).ptr;
  *end = '\0';
  int mantissa = (buf[0] - '0') * 1000 + (buf[2] - '0') * 100 + (buf[3] - '0') * 10 + (buf[4] - '0');
  int e10 = 0;
  std::from_chars(buf + (buf[6] == '+' ? 7 : 6), end, e10);
  return {mantissa, e10 + 1};
}

// The fast path: one multiplication by a rounded power of ten scales |x| to
// s in [1000, 10000]. The power and the product each carry a relative error
// of at most 2^-53, so s is off by less than 2.3e-12. Rounding s to an integer
// is therefore certain unless its fraction lies within that much of one half;
// the margin below is four hundred times wider, and such values (exact halves
// among them) take the exact path. The decade boundaries need no care: a value
// within rounding error of 10^n gives s just below 1000 (digits 1000 after
// rounding) or just below 10000 (rounding carries into the next decade), the
// same digits and exponent either way.
bool fast_digits(double ax, four_digits& d) {
  const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(ax) >> 52);
  if (biased == 0) return false; // subnormal
  const int e2 = biased - 1023;  // 2^e2 <= ax < 2^(e2+1)
  // floor(e2 * log10(2)) (exact for every binary exponent of a double) is the
  // decimal exponent of ax or one less.
  int e10 = (e2 * 78913) >> 18;
  e10 += ax >= pow10(e10 + 1) ? 1 : 0;
  const int k = 3 - e10;
  if (k > 308) return false; // ax below 1e-305: 10^k is no double
  const double s = ax * pow10(k);
  const int whole = static_cast<int>(s);
  const double fraction = s - whole; // exact
  if (std::fabs(fraction - 0.5) < 1e-9) return false;
  int m = whole + (fraction > 0.5 ? 1 : 0);
  int exponent = e10 + 1;
  if (m >= 10000) { // 9999.5 and up carry into the next decade
    m = 1000;
    ++exponent;
  }
  if (m < 1000) return false; // cannot happen; the exact path is the safe answer
  d = {m, exponent};
  return true;
}

// "00" .. "99"
constexpr auto two_digits = [] {
  std::array<char[2], 100> table{};
  for (int i = 0; i < 100; ++i) {
    table[static_cast<std::size_t>(i)][0] = static_cast<char>('0' + i / 10);
    table[static_cast<std::size_t>(i)][1] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

char* put_word(char* out, const char* word) {
  const size_t n = std::strlen(word);
  std::memset(out, ' ', e12_4_width - n);
  std::memcpy(out + (e12_4_width - n), word, n);
  return out + e12_4_width;
}

} // namespace

char* put_e12_4(char* out, double value) {
  if (std::isnan(value)) return put_word(out, "NaN");
  if (std::isinf(value)) return put_word(out, value > 0 ? "Infinity" : "-Infinity");
  if (value == 0.0) return put_word(out, "0.0000E+00");

  const double ax = std::fabs(value);
  four_digits d{};
  if (!fast_digits(ax, d)) d = exact_digits(ax);

  std::memcpy(out, value < 0 ? " -0." : "  0.", 4);
  std::memcpy(out + 4, two_digits[d.mantissa / 100], 2);
  std::memcpy(out + 6, two_digits[d.mantissa % 100], 2);
  const char sign = d.exponent < 0 ? '-' : '+';
  const int e = d.exponent < 0 ? -d.exponent : d.exponent;
  if (e <= 99) {
    out[8] = 'E';
    out[9] = sign;
  } else {
    out[8] = sign;
    out[9] = static_cast<char>('0' + e / 100);
  }
  std::memcpy(out + 10, two_digits[e % 100], 2);
  return out + e12_4_width;
}

} // namespace korva
