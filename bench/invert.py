#!/usr/bin/env python3
"""Benchmark of korva.invert: 10^5 line-of-sight points x 2000 patches x 2
slip components, diagonal weights, unbounded, ABIC over at most 30 weights
on the normal equations. Prints the time of the Green matrix's build alone,
of the whole inversion (build and solve) and their ratio (target at most 3),
the peak memory, and the times of the bounded problem and of the L-curve
(reported without a target).

    PYTHONPATH=build/python python3 bench/invert.py [--points N] [--along A --down D]
"""

import argparse
import math
import os
import resource
import sys
import time

import numpy as np

import korva
from korva._invert import look_vector
from korva._invert._matrix import green_matrix


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--points", type=int, default=100000)
    ap.add_argument("--along", type=int, default=50)
    ap.add_argument("--down", type=int, default=40)
    ap.add_argument("--memory-limit", type=float, default=None, help="bytes; the Green matrix above it is mapped")
    ap.add_argument("--skip-bounded", action="store_true")
    ap.add_argument("--skip-lcurve", action="store_true")
    args = ap.parse_args(argv)
    lam = mu = 3.0e10
    p = korva.patches([0, -50000, 0, 500, 100000, 40000, 0, 30, 90], args.along, args.down, growth=1.02)
    side = int(math.ceil(math.sqrt(args.points)))
    g = np.linspace(-100000, 100000, side)
    x, y = np.meshgrid(g, g)
    x, y = x.ravel()[: args.points], y.ravel()[: args.points]
    le, ln, lu = look_vector(-12, 39)
    rng = np.random.default_rng(1)
    data = korva.insar(x, y, np.zeros(x.size), le, ln, lu, 0.005)
    limit = args.memory_limit
    cores = len(os.sched_getaffinity(0))
    threads = os.environ.get("OMP_NUM_THREADS", "all")
    print(f"{x.size} LOS points x {len(p)} patches x 2 components; memory_limit {limit}; "
          f"{cores} cores, OMP_NUM_THREADS {threads}")

    t0 = time.perf_counter()
    gm = green_matrix([data], p, lam, mu, None, 2, limit)
    build = time.perf_counter() - t0
    # The data: a smooth slip of a few metres, and 5 mm of noise.
    r = np.hypot((p.centres[:, 1] - 0) / 30000, (p.centres[:, 2] - 10000) / 8000)
    s = 3.0 * np.exp(-r * r)
    data = data.copy_with(gm @ np.column_stack([0.2 * s, s]).ravel() + 0.005 * rng.standard_normal(x.size))
    del gm
    print(f"build alone             {build:8.2f} s   peak {peak_mb():8.0f} MB")

    t0 = time.perf_counter()
    res = korva.invert(data, p, lam, mu, smoothing="abic", memory_limit=limit)
    whole = time.perf_counter() - t0
    n_abic = len(res.curves["abic"][0])
    print(f"build + ABIC solve      {whole:8.2f} s   peak {peak_mb():8.0f} MB   {n_abic} weights"
          f"   ratio {whole / build:.2f} (target <= 3)")

    if not args.skip_lcurve:
        t0 = time.perf_counter()
        korva.invert(data, p, lam, mu, smoothing="lcurve", memory_limit=limit)
        print(f"L-curve (unbounded)     {time.perf_counter() - t0:8.2f} s")
    if not args.skip_bounded:
        t0 = time.perf_counter()
        korva.invert(data, p, lam, mu, smoothing=res.smoothing, bounds=(0.0, 10.0), memory_limit=limit)
        print(f"bounded, ABIC's weight  {time.perf_counter() - t0:8.2f} s")
    print(f"peak memory             {peak_mb():8.0f} MB")
    return 0 if whole <= 3 * build else 1


if __name__ == "__main__":
    sys.exit(main())
