"""Calls from several Python threads at once: korva.okada and korva.layered on
different inputs, started together, give what serial calls give; the
interpreter is free while they compute; and Ctrl-C stops a long computation
at once, as it stops Python's own loops."""

import os
import signal
import subprocess
import sys
import threading
import time

import pytest

import numpy as np

import korva


def problem(seed, n=3000, nrect=12):
    rng = np.random.default_rng(seed)
    x = rng.uniform(-20e3, 20e3, n)
    y = rng.uniform(-20e3, 20e3, n)
    rects = np.column_stack([
        rng.uniform(0.5, 2, nrect), rng.uniform(-8e3, 8e3, nrect), rng.uniform(-8e3, 8e3, nrect),
        rng.uniform(500, 4000, nrect), rng.uniform(1e3, 6e3, nrect), rng.uniform(1e3, 5e3, nrect),
        rng.uniform(0, 360, nrect), rng.uniform(10, 90, nrect), rng.uniform(-180, 180, nrect)])
    return x, y, rects


def test_okada_and_layered_on_two_threads_equal_serial_calls():
    tables = korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 40e3, 161), zs=(0, 12e3, 49))
    hx, hy, hr = problem(1)
    lx, ly, lr = problem(2)
    jobs = {
        "okada": lambda: korva.okada(hx, hy, hr, 3.2e10, 2.8e10, depth=250.0),
        "layered": lambda: korva.layered(lx, ly, lr, tables),
    }
    serial = {name: job() for name, job in jobs.items()}
    for name, r in serial.items():
        assert np.abs(r.disp).max() > 1e-3, name
    start = threading.Barrier(len(jobs))
    results = {name: [] for name in jobs}
    failures = []

    def worker(name):
        try:
            start.wait()
            for _ in range(4):
                results[name].append(jobs[name]())
        except Exception as e:  # reported by the main thread
            failures.append((name, e))

    threads = [threading.Thread(target=worker, args=(name,)) for name in jobs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    for name, runs in results.items():
        assert len(runs) == 4
        for r in runs:
            for field in ("disp", "strain", "stress", "tilt"):
                np.testing.assert_array_equal(getattr(r, field), getattr(serial[name], field), err_msg=name)


def test_the_interpreter_runs_other_threads_while_korva_computes():
    x, y, rects = problem(3, n=20000, nrect=100)
    counting = threading.Event()
    stop = threading.Event()
    count = [0]

    def counter():
        counting.set()
        while not stop.is_set():
            count[0] += 1

    t = threading.Thread(target=counter)
    t.start()
    counting.wait()
    before = count[0]
    korva.okada(x, y, rects, 3e10, 3e10)
    during = count[0] - before
    stop.set()
    t.join()
    # With the interpreter held for the call, the counter could advance only
    # in the few microseconds of Python around it; released, it runs the whole
    # time (millions of steps on any machine).
    assert during > 10000, during


# A child that starts a computation of minutes, says so, and reports how it
# ended: interrupted (status 3, after a check that korva still computes and
# that the next Ctrl-C reaches Python again, status 4) or not.
CHILD = r"""
import signal, sys, time
import numpy as np
import korva
which, handler = sys.argv[1], sys.argv[2]
seen = []
if handler == "own":
    signal.signal(signal.SIGINT, lambda number, frame: seen.append(number))
g = np.linspace(-5e4, 5e4, 1000)
x, y = np.meshgrid(g, g)
rects = np.array([[1.0, -5e3 + 100 * j, -3e3, 1e3, 4e3, 3e3, 3.6 * j, 45.0, 90.0] for j in range(100)])
tables = korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 2e5, 801), zs=(0, 2e4, 81))
crust = [[0, 3000, 1700, 2300], [2000, 6000, 3460, 2700], [30000, 8000, 4600, 3300]]
jobs = {
    "okada": lambda: korva.okada(x, y, rects, 3e10, 3e10),
    "unit_responses": lambda: korva.unit_responses(x, y, rects, 3e10, 3e10),
    "layered": lambda: korva.layered(x, y, rects, tables),
    "unit_responses_layered": lambda: korva.unit_responses_layered(x, y, rects, tables),
    "layered_tables": lambda: korva.layered_tables(crust, 0.0, r=(0, 2e5, 8001), zs=(0, 4e4, 401)),
}
print("start", flush=True)
try:
    jobs[which]()
except KeyboardInterrupt as e:
    print("interrupted", repr(e), seen, flush=True)
    small = korva.okada([1e3], [2e3], rects[:3], 3e10, 3e10)
    assert np.isfinite(small.disp).all() and np.abs(small.disp).max() > 0
    if handler == "own":
        sys.exit(3)
    try:
        # Announced inside the try: the next Ctrl-C may come as soon as the
        # line is out, before print has returned.
        print("again", flush=True)
        time.sleep(60)
    except KeyboardInterrupt:
        sys.exit(4)
    sys.exit(5)
print("finished", flush=True)
"""


def interrupt_child(which, handler):
    env = dict(os.environ, OMP_NUM_THREADS="2")
    child = subprocess.Popen([sys.executable, "-c", CHILD, which, handler], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=env)
    # A child that does not stop is killed, so that the test fails rather than hangs.
    watchdog = threading.Timer(120, child.kill)
    watchdog.start()
    try:
        assert child.stdout.readline() == "start\n", child.communicate()[1]
        time.sleep(0.5)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        line = child.stdout.readline()
        stopped = time.monotonic() - sent
        if line.startswith("interrupted") and handler == "python":
            assert child.stdout.readline() == "again\n"
            child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
        return line, stopped, child.returncode, err
    finally:
        watchdog.cancel()
        if child.poll() is None:
            child.kill()
            child.wait()


@pytest.mark.parametrize("which", ["okada", "unit_responses", "layered", "unit_responses_layered",
                                   "layered_tables"])
def test_ctrl_c_stops_a_long_computation_and_python_goes_on(which):
    line, stopped, status, err = interrupt_child(which, "python")
    assert line.startswith("interrupted KeyboardInterrupt()"), (line, err)
    # Each computation takes minutes on two threads; its next block of
    # stations (or depths) ends within milliseconds.
    assert stopped < 5, stopped
    # Python's own handler is back: the next Ctrl-C interrupts Python's sleep.
    assert status == 4, err


def test_ctrl_c_runs_a_handler_of_the_program_and_still_stops_the_computation():
    # The program's handler hears the signal; the computation, which has no
    # result to give, ends with KeyboardInterrupt all the same.
    line, stopped, status, err = interrupt_child("okada", "own")
    assert line.startswith("interrupted KeyboardInterrupt('korva: the computation was interrupted') [2]"), (line, err)
    assert status == 3, err


# A child under a hostile thread setting: a limit on its address space (MB,
# set before korva is imported) or none. It computes, reports what it got,
# and computes again to show the interpreter goes on.
HOSTILE = r"""
import resource, sys, warnings
import numpy as np
if sys.argv[1] != "none":
    limit = int(sys.argv[1]) << 20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
import korva
x = np.linspace(-1e4, 1e4, 5000)
rects = np.array([[1.0, -5e3, -3e3, 1e3, 4e3, 3e3, 30.0, 45.0, 90.0]])
with warnings.catch_warnings(record=True) as seen:
    warnings.simplefilter("always")
    try:
        got = "computed %r" % float(np.abs(korva.okada(x, x, rects, 3e10, 3e10).disp).max())
    except Exception as e:
        got = "raised " + type(e).__name__
print(got)
print("warned", [str(w.message) for w in seen if w.category is RuntimeWarning])
print("again", float(np.abs(korva.okada(x, x, rects, 3e10, 3e10).disp).max()))
"""


@pytest.mark.parametrize("setting, limit", [
    ({"OMP_NUM_THREADS": "10000"}, "none"),
    ({"OMP_NUM_THREADS": "2147483648"}, "none"),
    ({"OMP_STACKSIZE": "100G"}, "none"),
    ({"OMP_NUM_THREADS": "64"}, "400"),
    ({"OMP_NUM_THREADS": "64", "OMP_STACKSIZE": "64M"}, "1500"),
])
def test_hostile_thread_settings_give_a_capped_computation_and_the_interpreter_goes_on(setting, limit):
    serial = korva.okada(np.linspace(-1e4, 1e4, 5000), np.linspace(-1e4, 1e4, 5000),
                         np.array([[1.0, -5e3, -3e3, 1e3, 4e3, 3e3, 30.0, 45.0, 90.0]]), 3e10, 3e10)
    expected = repr(float(np.abs(serial.disp).max()))
    env = dict(os.environ, **setting)
    child = subprocess.run([sys.executable, "-c", HOSTILE, limit], capture_output=True, text=True, env=env,
                           timeout=240)
    assert child.returncode == 0, child.stderr
    lines = child.stdout.splitlines()
    # The same bits on however many threads the team was capped at.
    assert lines[0] == "computed " + expected, child.stdout + child.stderr
    assert lines[2] == "again " + expected
    # A capped team says so once, as a warning, never through the runtime's exit.
    warned = eval(lines[1][len("warned "):])
    assert all(w.startswith("korva: computing on ") for w in warned), warned
    if "2147483648" in setting.values() or limit == "400":
        assert len(warned) == 1, warned


FORKED = r"""
import multiprocessing, os, sys
import numpy as np
import korva
x = np.linspace(-1e4, 1e4, 20000)
rects = np.array([[1.0, -5e3, -3e3, 1e3, 4e3, 3e3, 30.0, 45.0, 90.0]])
tables = korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 4e4, 81), zs=(0, 12e3, 25))
def job(k):
    return korva.okada(x + k, x, rects, 3e10, 3e10).disp, korva.layered(x + k, x, rects, tables).disp
if __name__ == "__main__":
    here = [job(k) for k in range(3)]
    with multiprocessing.get_context("fork").Pool(3) as pool:
        there = pool.map(job, range(3))
    same = all(np.array_equal(a[i], b[i]) for a, b in zip(here, there) for i in range(2))
    print("same" if same else "different")
"""


def test_multiprocessing_with_fork_after_a_call_computes_in_the_children():
    # The parent's team does not survive the fork: the children compute on
    # one thread, with the same bits, instead of waiting for it for ever.
    env = dict(os.environ, OMP_NUM_THREADS="4")
    child = subprocess.run([sys.executable, "-c", FORKED], capture_output=True, text=True, env=env, timeout=120)
    assert child.returncode == 0, child.stderr
    assert child.stdout == "same\n", child.stderr
