#!/usr/bin/python3
"""korva.okada through Python against the C++ route on the same problem.

    bench/python.py [BUILD_DIR]      (default: build, a Release build with the module)

10^4 stations (a 100 x 100 grid, 600 m apart) and 100 rectangles (a 40 km x
20 km fault in 10 x 10 patches): 10^6 station-rectangle pairs, the problem of
bench/python_route.cpp, formed by the same formulas. Both are timed on one
core and on all cores, each the best of several runs (the machine may be
shared), and the table gives their rates and the ratio Python / C++.
"""

import json
import math
import os
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
cores = os.cpu_count()


def python_rate(threads, repeats=15):
    """Pairs per second of korva.okada, in a fresh interpreter with OMP_NUM_THREADS set."""
    code = r"""
import math, sys, time
import numpy as np
import korva
g = -30000.0 + 600.0 * np.arange(100)
x, y = np.repeat(g, 100), np.tile(g, 100)
strike, dip = 20.0, 35.0
cs, ss = math.cos(strike * math.pi / 180), math.sin(strike * math.pi / 180)
cd, sd = math.cos(dip * math.pi / 180), math.sin(dip * math.pi / 180)
rects = []
for a in range(10):
    for b in range(10):
        along, down = -20000.0 + 4000.0 * a, 2000.0 * b
        rects.append([1.0 + 0.01 * (10 * a + b), along * cs - down * cd * ss, along * ss + down * cd * cs,
                      1000.0 + down * sd, 4000.0, 2000.0, strike, dip, 70.0 + b])
rects = np.array(rects)
korva.okada(x, y, rects, 3e10, 3e10)
best = math.inf
for _ in range(int(sys.argv[1])):
    t = time.perf_counter()
    korva.okada(x, y, rects, 3e10, 3e10)
    best = min(best, time.perf_counter() - t)
print(x.size * rects.shape[0] / best)
"""
    env = {**os.environ, "PYTHONPATH": os.path.join(build, "python"), "OMP_NUM_THREADS": str(threads)}
    out = subprocess.run([sys.executable, "-c", code, str(repeats)], env=env, check=True, capture_output=True,
                         text=True)
    return float(out.stdout)


def cpp_rates():
    """Pairs per second of the route, best of the repetitions, by thread count."""
    out = subprocess.run([os.path.join(build, "bench", "bench_python_route"), "--benchmark_format=json",
                          ], check=True, capture_output=True, text=True)
    rates = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration":
            t = int(b["threads"])
            rates[t] = max(rates.get(t, 0.0), b["pairs_per_s"])
    return rates


cpp = cpp_rates()
print(f"korva.okada through Python against the C++ route, 10^6 pairs, on {cores} cores ({os.uname().machine})")
print(f"{'threads':>7}  {'C++ M pairs/s':>14}  {'Python M pairs/s':>16}  {'Python / C++':>12}")
for threads in sorted(cpp):
    py = python_rate(threads)
    print(f"{threads:>7}  {cpp[threads] / 1e6:>14.3f}  {py / 1e6:>16.3f}  {py / cpp[threads]:>12.3f}")
