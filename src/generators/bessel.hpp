#pragma once
// Bessel functions of the first kind J_0 ... J_4 of a real argument x >= 0,
// all five from one evaluation, for korva-grn's Hankel integrals (the
// argument is a wavenumber times a distance).
//
// Method, by range of x (Abramowitz and Stegun 9.1.10, 9.1.27, 9.2.5-9.2.10,
// 9.12; Olver 1974, ch. 7):
//   x < 2        the ascending series of each order; its terms fall at once
//                and never cancel by more than a factor I_0(2) = 2.3;
//   2 <= x < 25  Miller's backward recurrence J_(n-1) = (2n / x) J_n - J_(n+1)
//                from an order well above x, normalised by
//                J_0 + 2 (J_2 + J_4 + ...) = 1 (forward recurrence loses
//                accuracy below x = n + 1, backward recurrence never does);
//   x >= 25      Hankel's asymptotic expansion of J_0 and J_1, summed to its
//                terms below 1e-17 (its smallest term at x = 25 is about
//                e^-50), then the forward recurrence to J_4, stable for x > 4.
// The phase x - (2n + 1) pi / 4 is not formed in floating point: cos x and
// sin x of the exact argument are combined with the exact cos and sin of the
// multiples of pi / 4, so the error does not grow with x.
//
// Accuracy: absolute error below 1e-15 for 0 <= x <= 2e5 against 30-digit
// values (tests/python/test_bessel_mpmath.py). Plain double arithmetic in a
// fixed order, no fused multiply-adds, sin x and cos x of its own below 2e5
// (korva-grn's arguments stay below 1.4e5): the same bits on every machine,
// whichever variant of the system's libm it selects.

namespace korva {

inline constexpr int bessel_orders = 5;

// j[n] = J_n(x) for n = 0 ... 4, x >= 0.
void bessel_j0_to_j4(double x, double j[bessel_orders]);

} // namespace korva
