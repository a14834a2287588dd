#pragma once
// Integers in the fixed-width fields of the terminal lines, and reals as
// messages and comment lines show them.

#include <string>

namespace korva {

// An integer right-aligned in a field of width columns, or width asterisks when
// it does not fit (the rule of the Iw edit descriptor).
std::string iw(long long value, int width);

// An integer as list style writes it: right-aligned in 11 columns.
inline std::string list_int(long long value) { return iw(value, 11); }

// Columns a non-negative count needs: the width of a field that must hold any
// count up to limit.
constexpr int digits(long long limit) {
  int n = 1;
  for (; limit >= 10; limit /= 10) ++n;
  return n;
}

// A real as messages and comment lines show it: `digits` significant digits
// (printf's %.*g), 9 by default, enough to tell apart two values that a
// writer with nine digits made different; 6 for the titles and the values of
// a message that only need to be recognised.
std::string real_text(double v, int digits = 9);

} // namespace korva
