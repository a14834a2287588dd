#pragma once
// The number field of the result tables, the Fortran edit descriptor E12.4:
// twelve characters, right-aligned, mantissa 0.dddd with the first digit
// non-zero (unless the value is zero), then the exponent.
//
//   1234.6      "  0.1235E+04"      -0.00045   " -0.4500E-03"
//   1e100       "  0.1000+101"      -1.2345e-121  " -0.1235-120"
//
// The four digits are the value rounded to four significant digits exactly as
// the C library rounds the binary double (printf "%.3e": the exact binary
// value, halves to even), with the decimal exponent shifted by one because
// the mantissa is 0.dddd instead of d.ddd. Exponents outside -99..+99 take
// three digits after their sign and lose the letter E.
//
// Values the computation routes do not normally produce:
//   +0 and -0   "  0.0000E+00"   the sign of an exact zero is an accident of
//                                the order of operations, not a result, so
//                                both zeros are written alike;
//   NaN         "         NaN"   whatever its sign bit;
//   +infinity   "    Infinity"
//   -infinity   "   -Infinity"

namespace korva {

inline constexpr int e12_4_width = 12;

// Writes exactly e12_4_width characters at out (no terminator) and returns the
// position after them.
char* put_e12_4(char* out, double value);

} // namespace korva
