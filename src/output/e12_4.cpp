#include "output/e12_4.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korva {

namespace {

// 10^0 .. 10^22: every one of them is exact in a double.
constexpr double exact_pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// |x| * 10^k in one correctly rounded operation, for |k| <= 22.
double scaled(double ax, int k) { return k >= 0 ? ax * exact_pow10[k] : ax / exact_pow10[-k]; }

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

// The fast path. s = |x| * 10^k lands in [1000, 10000) after at most one
// correction of the estimated decimal exponent; s carries a relative error of
// at most 2^-53 (one rounding), i.e. less than 1.2e-12 absolute. Rounding s to
// an integer is therefore certain unless its fraction lies within that much of
// one half; the margin below is a thousand times wider, and such values (and
// exact halves) take the exact path. Values near 1000 need no care: any s in
// [999.95, 1000.5) gives the digits 1000 at this scale, whichever side of
// 1000 the rounding error puts it.
bool fast_digits(double ax, four_digits& d) {
  const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(ax) >> 52);
  if (biased == 0) return false; // subnormal
  const int e2 = biased - 1023;  // 2^e2 <= ax < 2^(e2+1)
  // floor(e2 * log10(2)), the decimal exponent of ax or one less.
  const int e10 = (e2 * 78913) >> 18;
  int k = 3 - e10;
  for (int attempt = 0;; ++attempt) {
    if (k < -22 || k > 22) return false;
    const double s = scaled(ax, k);
    if (s >= 10000.0 && attempt == 0) {
      --k;
      continue;
    }
    if (s < 1000.0 && attempt == 0) {
      ++k;
      continue;
    }
    if (s < 999.0 || s > 10001.0) return false;
    const double whole = std::floor(s);
    const double fraction = s - whole; // exact
    if (std::fabs(fraction - 0.5) < 1e-9) return false;
    int m = static_cast<int>(whole) + (fraction > 0.5 ? 1 : 0);
    int exponent = 4 - k;
    if (m >= 10000) { // 9999.5 and up carry into the next decade
      m /= 10;
      ++exponent;
    }
    if (m < 1000) return false;
    d = {m, exponent};
    return true;
  }
}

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

  out[0] = ' ';
  out[1] = value < 0 ? '-' : ' ';
  out[2] = '0';
  out[3] = '.';
  out[4] = static_cast<char>('0' + d.mantissa / 1000);
  out[5] = static_cast<char>('0' + d.mantissa / 100 % 10);
  out[6] = static_cast<char>('0' + d.mantissa / 10 % 10);
  out[7] = static_cast<char>('0' + d.mantissa % 10);
  const char sign = d.exponent < 0 ? '-' : '+';
  const int e = d.exponent < 0 ? -d.exponent : d.exponent;
  if (e <= 99) {
    out[8] = 'E';
    out[9] = sign;
  } else {
    out[8] = sign;
    out[9] = static_cast<char>('0' + e / 100);
  }
  out[10] = static_cast<char>('0' + e / 10 % 10);
  out[11] = static_cast<char>('0' + e % 10);
  return out + e12_4_width;
}

} // namespace korva
