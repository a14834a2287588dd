/*
 * Turns numbers into text, padded to a column or rounded to significant digits.
 */
#include "base/format.hpp"

#include <cstdio>

namespace korva {

std::string iw(long long value, int width) {
  std::string digits = std::to_string(value);
  // The sign takes a column too: -123 in width 3 gives ***.
  if (static_cast<int>(digits.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

std::string real_text(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

} // namespace korva
