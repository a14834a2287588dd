/*
 * Renders integers for fixed columns; the minus sign takes one too, so -100 in width 3 gives ***.
 */
#include "base/format.hpp"

namespace korva {

std::string iw(long long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

} // namespace korva
