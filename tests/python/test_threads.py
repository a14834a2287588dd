"""Calls from several Python threads at once: korva.okada and korva.layered on
different inputs, started together, give what serial calls give; and the
interpreter is free while they compute."""

import threading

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
