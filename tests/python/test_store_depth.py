"""korva.layered with a Green-function store: stations at any depth (per
station, broadcast with x and y; at a node the bits of that node's tables),
each layer's constants, the exact near field against the closed form, and the
refusals."""

import csv
import os
import subprocess

import numpy as np
import pytest

import korva
from conftest import korva_grn

pytestmark = pytest.mark.skipif(not korva._core.store_available, reason="korva built without NetCDF")

MODEL = "0 3000 1600 2200\n2000 5800 3350 2700\n"
GRID = ("--r", 0, 20000, 101, "--zs", 0, 6000, 31)
# A thrust across the interface and a strike-slip fault below it.
RECTS = np.array([[1.0, -3000, -1000, 500, 6000, 4000, 20, 35, 90], [0.5, 4000, 3000, 2500, 5000, 2000, 100, 80, 0]])


@pytest.fixture(scope="module")
def store(tmp_path_factory):
    d = tmp_path_factory.mktemp("store")
    model = d / "two.mod"
    model.write_text(MODEL)
    path = d / "s.nc"
    korva_grn(model, "--zrec-range", 0, 4000, 9, *GRID, "--store", path)
    return korva.read_green_store(path), str(model)


def test_depths_per_station_are_each_depths_own_run(store):
    s, _ = store
    x = np.array([-5000.0, 0, 2500, 6000, 9000, 1000])
    y = np.array([1000.0, -3000, 2500, 500, 8000, 4000])
    z = np.array([0.0, 1250, 2000, 3100, 1999.999, 2000.001])
    many = korva.layered(x, y, RECTS, s, depth=z)
    for i in range(len(x)):
        one = korva.layered(x[i], y[i], RECTS, s, depth=z[i])
        for name in ("disp", "strain", "stress", "tilt"):
            assert np.array_equal(getattr(many, name)[i], getattr(one, name)), (i, name)
    # The constants of each station's layer: the interface belongs to the layer below.
    mu = 2200 * 1600.0**2, 2700 * 3350.0**2
    assert np.allclose(many.mu, [mu[0], mu[0], mu[1], mu[1], mu[0], mu[1]])
    # Within two node steps (1 km) of the interface, by the station's depth.
    assert list(many.near_interface) == [False, True, True, False, True, True]
    # A scalar depth is broadcast; an array with x and y.
    grid = korva.layered(x[:, None], y[None, :3], RECTS, s, depth=z[:, None])
    assert grid.disp.shape == (6, 3, 3) and grid.mu.shape == (6, 3)
    assert np.array_equal(grid.disp[2, 1], korva.layered(x[2], y[1], RECTS, s, depth=z[2]).disp)


def test_a_node_depth_gives_that_nodes_tables(store):
    s, model = store
    x, y = np.linspace(-8000, 12000, 7), np.linspace(-6000, 9000, 7)
    for z in (500.0, 2000.0, 3500.0):
        t = korva.layered_tables(model, z, r=(0, 20000, 101), zs=(0, 6000, 31))
        want = korva.layered(x, y, RECTS, t)
        got = korva.layered(x, y, RECTS, s, depth=z)
        scale = np.abs(want.disp).max()
        assert np.abs(got.disp - want.disp).max() <= 1e-12 * scale, z
        assert np.abs(got.strain - want.strain).max() <= 1e-12 * np.abs(want.strain).max(), z
        assert got.mu[0] == t.mu


def test_across_the_interface(store):
    s, _ = store
    x, y = np.array([-6000.0, 5000, 12000]), np.array([2000.0, -4000, 6000])
    above = korva.layered(x, y, RECTS, s, depth=1999.999)
    below = korva.layered(x, y, RECTS, s, depth=2000.001)
    for a, b in ((above.disp, below.disp), (above.strain[:, [0, 1, 3]], below.strain[:, [0, 1, 3]]),
                 (above.stress[:, [2, 4, 5]], below.stress[:, [2, 4, 5]])):
        assert np.abs(a - b).max() <= 1e-4 * np.abs(a).max()
    # ezx jumps with the moduli: mu ezx, the traction, is continuous.
    ratio = below.mu[0] / above.mu[0]
    assert np.allclose(above.strain[:, 5], ratio * below.strain[:, 5], rtol=1e-3)


def test_exact_near_field_on_a_one_layer_store(tmp_path):
    model = tmp_path / "one.mod"
    model.write_text("0 5500 3175 2700\n")
    path = tmp_path / "one.nc"
    korva_grn(model, "--zrec-range", 0, 3000, 3, "--r", 0, 60000, 121, "--zs", 0, 10000, 21, "--store", path,
              "--accuracy", 1e-9)
    s = korva.read_green_store(path)
    lam, mu = 2700 * (5500.0**2 - 2 * 3175.0**2), 2700 * 3175.0**2
    rect = np.array([2.0, -4000, -2000, 1000, 12000, 6000, 30, 40, 60])
    # 1 cm to 50 km from the upper edge's trace, at the surface and at 2 km.
    d = np.array([0.01, 1, 30, 300, 3000, 30000, 50000])
    s30, c30 = np.sin(np.radians(30)), np.cos(np.radians(30))
    x, y = -4000 + 6000 * c30 - d * s30, -2000 + 6000 * s30 + d * c30
    for depth in (0.0, 2000.0):
        exact = korva.layered(x, y, rect, s, depth=depth, near_field="exact")
        want = korva.okada(x, y, rect, lam, mu, depth=depth)
        for name in ("disp", "strain", "tilt"):
            a, b = getattr(exact, name), getattr(want, name)
            assert np.all(np.abs(a - b) <= 1e-6 * np.abs(b).max(axis=0)), (depth, name)
        plain = korva.layered(x, y, rect, s, depth=depth)
        assert np.abs(plain.strain - want.strain).max() > 1e-2 * np.abs(want.strain).max()


def test_refusals(store):
    s, model = store
    t = korva.layered_tables(model, 0.0, r=(0, 20000, 101), zs=(0, 6000, 31))
    cases = [
        (lambda: korva.layered(0.0, 0.0, RECTS, s), "needs the stations' depth"),
        (lambda: korva.layered(0.0, 0.0, RECTS, s, depth=5000.0), "outside the store's observation depths"),
        (lambda: korva.layered(0.0, 0.0, RECTS, s, depth=-1.0), "depth"),
        (lambda: korva.layered(0.0, 0.0, RECTS, s, depth=0.0, near_field="closed"), 'near_field must be "sum" or "exact"'),
        (lambda: korva.layered(0.0, 0.0, RECTS, t, near_field="exact"), "needs a Green-function store"),
        (lambda: korva.layered(0.0, 0.0, RECTS, t, depth=100.0), "observe at depth 0 m only"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError, match=message):
            call()
    # The tables' own depth is accepted, with the bits of a call without it.
    assert np.array_equal(korva.layered(1.0, 2.0, RECTS, t, depth=0.0).disp, korva.layered(1.0, 2.0, RECTS, t).disp)


def test_a_problem_file_with_a_store(store, tmp_path):
    s, _ = store
    (tmp_path / "s.csv").write_text("name,x,y,depth\nA,-5000,1000,0\nB,2500,2500,1999.999\nC,6000,500,3100\n")
    path = os.path.join(os.path.dirname(s.model_name), "s.nc")
    problem = tmp_path / "p.toml"
    problem.write_text(
        f"""format = 1
[earth]
model = "layered"
store = "{path}"

[[rectangles]]
name = "thrust"
corner = [-3000, -1000]
depth = 500
length = 6000
width = 4000
strike = 20
dip = 35
slip = 1.0
rake = 90

[[stations]]
name = "s"
file = "s.csv"

[output]
directory = "out"
"""
    )
    run = subprocess.run([os.environ["KORVA_BINARY"], str(problem)], capture_output=True, text=True, cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr
    with open(tmp_path / "out" / "s.csv", newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    x, y, z = [-5000.0, 2500, 6000], [1000.0, 2500, 500], [0.0, 1999.999, 3100]
    # The exact near field is the default with a store.
    want = korva.layered(x, y, RECTS[0], s, depth=z, near_field="exact")
    assert [float(r["ux"]) for r in rows] == list(want.disp[:, 0])
    assert [float(r["exy"]) for r in rows] == list(want.strain[:, 3])
    assert [float(r["szx"]) for r in rows] == list(want.stress[:, 5])
    assert ["near_interface" in r["flag"] for r in rows] == [False, True, False]
    # near_field = "sum" and its refusal with tables.
    problem.write_text(problem.read_text().replace(f'store = "{path}"', f'store = "{path}"\nnear_field = "sum"'))
    subprocess.run([os.environ["KORVA_BINARY"], str(problem)], check=True, capture_output=True, cwd=tmp_path)
    with open(tmp_path / "out" / "s.csv", newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    assert [float(r["ux"]) for r in rows] == list(korva.layered(x, y, RECTS[0], s, depth=z).disp[:, 0])
    problem.write_text(problem.read_text().replace(f'store = "{path}"', 'tables = "grn"').replace('"sum"', '"exact"'))
    run = subprocess.run([os.environ["KORVA_BINARY"], str(problem)], capture_output=True, text=True, cwd=tmp_path)
    assert run.returncode == 2 and "needs a Green-function store" in run.stdout + run.stderr
