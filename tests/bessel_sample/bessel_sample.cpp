// Prints J_0 ... J_4 of korva-grn's Bessel functions for the arguments read
// from standard input, one a line, as "x J0 J1 J2 J3 J4" with 17 significant
// digits (exact round trip), for tests/python/test_bessel_mpmath.py to set
// against 30-digit values.

#include <cstdio>

#include "generators/bessel.hpp"

int main() {
  double x = 0;
  while (std::scanf("%lf", &x) == 1) {
    double j[korva::bessel_orders];
    korva::bessel_j0_to_j4(x, j);
    std::printf("%.17g", x);
    for (double v : j) std::printf(" %.17g", v);
    std::printf("\n");
  }
  return 0;
}
