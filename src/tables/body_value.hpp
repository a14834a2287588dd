#pragma once
// One value of a table body, converted where it stands in a range of text:
// the one conversion of the serial and of the parallel body readers, so that
// both take exactly the same values and refuse exactly the same tokens.
//
// A value whose characters are all plain (sign, digits, point, E exponent)
// goes through std::from_chars; anything else that ends a number token (a D
// exponent, an underflow, a malformed token) through the general free-format
// conversion parse_real, which decides. A number ends at a separator or line
// end, or at the end of the text.

#include <charconv>
#include <string_view>

#include "text/scan.hpp"

namespace korva {

enum class body_token {
  value,     // converted; the token ends at `end`
  refused,   // not a finite real number
  need_more, // the token may go on beyond the range: more text decides
};

// The token at p, inside the range p .. e, which is the rest of the text when
// at_end. Needs p < e.
inline body_token convert_body_value(const char* p, const char* e, bool at_end, double& value, const char*& end) {
  const char* b = p;
  bool negative = false;
  if (*b == '-' || *b == '+') {
    negative = *b == '-';
    ++b;
  }
  // The sign is taken here, not by from_chars, which refuses a plus sign; and
  // only a digit or a point may follow, so that "inf" and "nan" are refused.
  if (b < e && ((*b >= '0' && *b <= '9') || *b == '.')) {
    double v = 0;
    const auto [q, ec] = std::from_chars(b, e, v, std::chars_format::general);
    if (ec == std::errc{} && static_cast<std::size_t>(q - p) <= longest_number) {
      if (q == e && !at_end) return body_token::need_more;
      if (q == e || ends_number(*q)) {
        value = negative ? -v : v;
        end = q;
        return body_token::value;
      }
    }
  }
  const char* t = p;
  while (t < e && !ends_number(*t)) ++t;
  const auto n = static_cast<std::size_t>(t - p);
  if (t == e && !at_end && n <= longest_number) return body_token::need_more;
  if (!parse_real(std::string_view(p, n), value)) return body_token::refused;
  end = t;
  return body_token::value;
}

} // namespace korva
