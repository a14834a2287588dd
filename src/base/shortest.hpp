#pragma once
// Reals in the shortest decimal form that reads back to the same double
// (strtod, Python's float, numpy's loadtxt all give the very bits again): the
// written files hold exactly the values computed, not a rounding of them.
//
// The digits are std::to_chars' shortest round trip (fixed or exponent form,
// whichever is shorter: 0.1, 123456, 1e-07, -2.5e+20). Every non-finite value
// (NaN, +inf, -inf) is written "nan": the results carry the station's "nan"
// flag for it, and readers that take "inf" would take an overflow for a value.
// Zero keeps its sign ("-0"), as the double read back does.

#include <string>

namespace korva {

// The longest text put_shortest writes ("-2.2250738585072014e-308" has 24).
inline constexpr int shortest_width = 24;

// Writes v at out (at most shortest_width characters, no terminator) and
// returns the position after them.
char* put_shortest(char* out, double v);

std::string shortest(double v);

} // namespace korva
