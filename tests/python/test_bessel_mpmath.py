"""korva-grn's Bessel functions J_0 ... J_4 against mpmath at 30 digits.

The sample program (tests/bessel_sample/, its path in KORVA_BESSEL_SAMPLE)
reads arguments on standard input and prints "x J0 J1 J2 J3 J4" with 17
digits. The arguments cover 0 to past the largest korva-grn can use: a depth
has at most 2^18 wavenumber nodes on panels of width at most 2 pi / rmax, so
k r < 2^18 / 12 * 2 pi = 137 258. Besides dense sweeps of each range of the
method (series below 2, Miller's recurrence to 25, Hankel's expansion above),
they hold the seams, the zeros of every order (where a relative error bound
says nothing and the absolute one matters), x near n + 1 where forward
recurrence turns unstable, tiny x and the largest argument.
"""

import os
import random
import subprocess

import pytest

mpmath = pytest.importorskip("mpmath")

ORDERS = 5
BOUND = 1e-15
LARGEST = 2e5  # past the 137 258 korva-grn can reach


def arguments():
    rng = random.Random(20270104)
    xs = [0.0, 5e-324, 1e-300, 1e-30, 1e-8, 1e-3, 0.1, LARGEST, 137258.0]
    for seam in (2.0, 25.0):
        xs += [seam, seam * (1 - 2**-52), seam * (1 + 2**-52), seam - 1e-9, seam + 1e-9]
    xs += [n + 1 + d for n in range(ORDERS) for d in (-1e-3, 0.0, 1e-3)]
    for n in range(ORDERS):
        for k in (1, 2, 3, 5, 8, 10, 30, 100, 1000, 10000, 40000):
            xs.append(float(mpmath.besseljzero(n, k)))
    # Dense where the method changes, log-spaced out to the end.
    xs += [rng.uniform(0, 2) for _ in range(800)]
    xs += [rng.uniform(2, 25) for _ in range(2500)]
    xs += [rng.uniform(25, 100) for _ in range(1000)]
    xs += [10 ** rng.uniform(2, 5.31) for _ in range(1500)]
    return xs


def test_absolute_error_within_1e_15_from_0_to_the_largest_argument():
    program = os.environ.get("KORVA_BESSEL_SAMPLE")
    if not program:
        pytest.skip("KORVA_BESSEL_SAMPLE names no sample program")
    xs = arguments()
    run = subprocess.run([program], input="\n".join(repr(x) for x in xs) + "\n",
                         capture_output=True, text=True, check=True)
    lines = run.stdout.split("\n")[:-1]
    assert len(lines) == len(xs), f"{program}: {len(lines)} lines for {len(xs)} arguments"
    mpmath.mp.dps = 30
    worst = [(0.0, 0.0)] * ORDERS
    for x, line in zip(xs, lines):
        fields = line.split()
        assert float(fields[0]) == x, f"{program}: line for {x!r} reads {line!r}"
        for n in range(ORDERS):
            err = float(abs(mpmath.mpf(float(fields[1 + n])) - mpmath.besselj(n, mpmath.mpf(x))))  # the doubles, exactly
            if err > worst[n][0]:
                worst[n] = (err, x)
    for n, (err, x) in enumerate(worst):
        print(f"J_{n}: largest absolute error {err:.2e} at x = {x!r} over {len(xs)} arguments in [0, {LARGEST:g}]")
    bad = [(n, err, x) for n, (err, x) in enumerate(worst) if err > BOUND]
    assert not bad, f"absolute error above {BOUND:g}: " + ", ".join(f"J_{n}({x!r}) off by {e:.2e}" for n, e, x in bad)
