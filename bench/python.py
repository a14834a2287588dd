#!/usr/bin/python3
"""korva.okada through Python against the C++ route on the same problem.

    bench/python.py [BUILD_DIR]      (default: build, a Release build with the module)

10^4 stations (a 100 x 100 grid, 600 m apart) and 100 rectangles (a 40 km x
20 km fault in 10 x 10 patches): 10^6 station-rectangle pairs, the problem of
bench/python_route.cpp, formed by the same formulas. Both are timed on one
core and on all cores, each the best of its calls over five rounds that take
the two in turn (the machine may be shared: a busy moment then costs both
alike), and the table gives their rates and the ratio Python / C++ (the
goal: at least 0.95 on 1, 4 and all threads). Python fills the result of a
first call again (out=), so that it allocates nothing.
"""

import json
import math
import os
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
cores = os.cpu_count()


def python_rate(threads, repeats=3):
    """Pairs per second of korva.okada in a fresh interpreter with OMP_NUM_THREADS set: by the
    wall clock, and by the calling thread's processor time (the whole work on one thread)."""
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
# The result of a first call is filled again by each timed one (out=): the
# calls allocate nothing, as a loop of an inversion or a Monte Carlo run does.
r = korva.okada(x, y, rects, 3e10, 3e10)
best, best_cpu = math.inf, math.inf
for _ in range(int(sys.argv[1])):
    t, c = time.perf_counter(), time.thread_time()
    korva.okada(x, y, rects, 3e10, 3e10, out=r)
    best, best_cpu = min(best, time.perf_counter() - t), min(best_cpu, time.thread_time() - c)
print(x.size * rects.shape[0] / best, x.size * rects.shape[0] / best_cpu)
"""
    env = {**os.environ, "PYTHONPATH": os.path.join(build, "python"), "OMP_NUM_THREADS": str(threads)}
    out = subprocess.run([sys.executable, "-c", code, str(repeats)], env=env, check=True, capture_output=True,
                         text=True)
    wall, cpu = out.stdout.split()
    return float(wall), float(cpu)


def cpp_rates(repeats=3):
    """Pairs per second of the route, best of the repetitions, by thread count: by the wall
    clock and by the calling thread's processor time."""
    out = subprocess.run([os.path.join(build, "bench", "bench_python_route"), "--benchmark_format=json",
                          f"--benchmark_repetitions={repeats}"], check=True, capture_output=True, text=True)
    rates = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("run_type") == "iteration":
            t = int(b["threads"])
            cpu = b["pairs_per_s"] * b["real_time"] / b["cpu_time"]
            wall0, cpu0 = rates.get(t, (0.0, 0.0))
            rates[t] = (max(wall0, b["pairs_per_s"]), max(cpu0, cpu))
    return rates


def best(rates, threads, new):
    old = rates.get(threads, (0.0, 0.0))
    rates[threads] = (max(old[0], new[0]), max(old[1], new[1]))


cpp, py = {}, {}
for _ in range(5):
    for threads, rate in cpp_rates().items():
        best(cpp, threads, rate)
        best(py, threads, python_rate(threads))
print(f"korva.okada through Python against the C++ route, 10^6 pairs, on {cores} cores ({os.uname().machine})")
print(f"{'threads':>7}  {'clock':<10}  {'C++ M pairs/s':>14}  {'Python M pairs/s':>16}  {'Python / C++':>12}")
for threads in sorted(cpp):
    # Processor time measures the work alone where one thread does all of it.
    for k, clock in enumerate(("wall", "processor") if threads == 1 else ("wall",)):
        c, p = cpp[threads][k], py[threads][k]
        print(f"{threads:>7}  {clock:<10}  {c / 1e6:>14.3f}  {p / 1e6:>16.3f}  {p / c:>12.3f}"
              f"  {'met' if p / c >= 0.95 else 'not met'}")
