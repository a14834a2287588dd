/*
 * Turns doubles into text without a terminator: the string form takes its length from the returned
 * end, not a NUL.
 */
#include "base/shortest.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace korva {

char* put_shortest(char* out, double v) {
  if (!std::isfinite(v)) {
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  return std::to_chars(out, out + shortest_width, v).ptr;
}

std::string shortest(double v) {
  char text[shortest_width];
  return {text, put_shortest(text, v)};
}

} // namespace korva
