"""The module against the program on the bundled examples: korva.run gives the
tables' values to their printed digits (the very fields, formatted as the
writer formats them), writes the very bytes when asked, and the route
functions called with a run's points and rectangles give the run's fields
bit for bit."""

import os
import shutil

import numpy as np
import pytest

import korva
from conftest import data_lines, e12_4, fields_of

# example: the tables it writes (displacements, strains, stresses, tilts)
EXAMPLES = {
    "grid": "dsut",
    "profile": "dst",
    "stations": "du",
    "strike-slip": "d",
    "coulomb": "u",
    "layered": "dsut",
    "layered-crust": "dsut",
}
PREFIX = {"layered-crust": "crust"}  # the tables' names where they differ from the input file's
TABLE = {"d": ("disp", "disp"), "s": ("strn", "strain"), "u": ("strs", "stress"), "t": ("tilt", "tilt")}


@pytest.mark.parametrize("name", EXAMPLES)
def test_run_equals_the_tables_to_their_printed_digits(in_examples, name):
    r = korva.run(f"examples/{name}.inp")
    assert r.tables == []
    n = r.x.shape[0]
    for key in EXAMPLES[name]:
        suffix, attribute = TABLE[key]
        lines = data_lines(f"examples/results/{PREFIX.get(name, name)}-{suffix}.dat")
        assert len(lines) == n
        values = getattr(r, attribute)
        for i, line in enumerate(lines):
            expected = [e12_4(r.x[i]), e12_4(r.y[i])] + [e12_4(v) for v in values[i]]
            assert fields_of(line) == expected, f"{name}-{suffix}.dat, point {i}"


def test_run_describes_the_problem(in_examples):
    r = korva.run("examples/grid.inp")
    assert (r.model, r.mode, r.grid_shape) == ("homogeneous", "grid", (101, 101))
    assert r.rects.shape == (2, 9)
    np.testing.assert_array_equal(r.rects[1], [1.5, 0, -3000, 1000, 10000, 12000, 0, 30, 75])
    assert (r.depth, r.lam, r.mu, r.nwarn, r.warnings) == (0.0, 3e10, 3e10, 0, [])
    # Points row by row, x fastest; the grid view has x (north) along its
    # first axis, as okada(x[:, None], y[None, :]) has it.
    gx, gy = r.as_grid(r.x), r.as_grid(r.y)
    assert gx.shape == (101, 101)
    assert np.all(gx[0, :] == -25000) and np.all(gy[:, 0] == -25000) and gx[1, 0] == -24500
    lay = korva.run("examples/layered.inp")
    assert (lay.model, lay.depth, lay.lam, lay.mu) == ("layered", 0.0, 3e10, 3e10)
    assert any("point sources" in line for line in lay.lines)
    with pytest.raises(ValueError, match="not a grid"):
        korva.run("examples/stations.inp").as_grid(r.disp)


@pytest.mark.parametrize("name", ["grid", "stations", "layered", "layered-crust"])
def test_run_writes_the_programs_bytes(in_examples, tmp_path, name):
    # The same input file, run again by the module in a second copy.
    shutil.copytree(in_examples / "examples", tmp_path / "examples", ignore=shutil.ignore_patterns("*.dat"))
    os.chdir(tmp_path)
    r = korva.run(f"examples/{name}.inp", write_tables=True)
    assert len(r.tables) == len(EXAMPLES[name])
    for key in EXAMPLES[name]:
        table = f"examples/results/{PREFIX.get(name, name)}-{TABLE[key][0]}.dat"
        assert table in r.tables
        with open(table, "rb") as mine, open(in_examples / table, "rb") as program:
            assert mine.read() == program.read(), table


@pytest.mark.parametrize("name", ["grid", "profile", "stations", "strike-slip", "coulomb"])
def test_okada_on_a_runs_problem_is_the_run(in_examples, name):
    r = korva.run(f"examples/{name}.inp")
    o = korva.okada(r.x, r.y, r.rects, r.lam, r.mu, depth=r.depth)
    for attribute in ("disp", "strain", "stress", "tilt"):
        np.testing.assert_array_equal(getattr(o, attribute), getattr(r, attribute), err_msg=attribute)


@pytest.mark.parametrize("name, tables", [("layered", "grn"), ("layered-crust", "grn-crust")])
def test_layered_on_the_runs_tables_is_the_run(in_examples, name, tables):
    r = korva.run(f"examples/{name}.inp")
    t = korva.read_green_tables(f"examples/results/{tables}", "ss.grn", "ds.grn", "cl.grn")
    o = korva.layered(r.x, r.y, r.rects, t)
    for attribute in ("disp", "strain", "stress", "tilt"):
        np.testing.assert_array_equal(getattr(o, attribute), getattr(r, attribute), err_msg=attribute)
    # The run's lines are the program's; the discretisation's are among them.
    first = r.lines.index(o.lines[0])
    assert r.lines[first : first + len(o.lines)] == o.lines


def test_the_crust_example_from_tables_in_memory(in_examples):
    # The tables of examples/layered-crust.sh computed here instead of read:
    # the fields agree to the nine digits of the files. Tables in memory carry
    # their source constants, which keep the sum from interpolating a source's
    # response across an interface; the files get the same constants here
    # (each depth's layer from the model, a depth on an interface the layer
    # below), so that both take the sources near the 2 km interface alike.
    r = korva.run("examples/layered-crust.inp")
    t = korva.layered_tables("examples/crust.mod", 0.0, r=(0, 60000, 301), zs=(0, 10000, 101))
    layers = [[float(v) for v in line.split("#")[0].split()] for line in open("examples/crust.mod")]
    layers = [l for l in layers if l]
    with open("examples/results/grn-crust/sources.dat", "w") as f:
        for zs in np.linspace(0, 10000, 101):
            top, vp, vs, rho = [l for l in layers if l[0] <= zs][-1]
            f.write(f"{zs:.17g} {rho * (vp * vp - 2 * vs * vs):.17g} {rho * vs * vs:.17g}\n")
    files = korva.read_green_tables("examples/results/grn-crust", "ss.grn", "ds.grn", "cl.grn")
    assert files.source_constants
    b = korva.layered(r.x, r.y, r.rects, files)
    o = korva.layered(r.x, r.y, r.rects, t)
    for attribute in ("disp", "strain", "tilt"):
        a, b_ = getattr(o, attribute), getattr(b, attribute)
        assert np.abs(a - b_).max() <= 1e-7 * np.abs(b_).max(), attribute


def test_read_table_gives_the_printed_values(in_examples):
    t = korva.read_table("examples/results/grid-strs.dat")
    assert t.labels == ["X_m", "Y_m", "Sxx_Pa", "Syy_Pa", "Szz_Pa", "Sxy_Pa", "Syz_Pa", "Szx_Pa"]
    assert t.title.startswith("#") and "grid.inp" in t.input_line
    assert len(t) == 101 * 101 and t.values.shape == (10201, 8)
    r = korva.run("examples/grid.inp")
    lines = data_lines("examples/results/grid-strs.dat")
    for i in (0, 5050, 10200):
        assert [float(f) for f in fields_of(lines[i])] == list(t.values[i])
    # Four digits: within half a unit of the fourth digit of the full value.
    np.testing.assert_allclose(t["Sxx_Pa"], r.stress[:, 0], rtol=5.001e-4, atol=0)
    assert np.all(t["Szz_Pa"] == 0)
    assert "Sxy_Pa" in t and "Ux_m" not in t
    with pytest.raises(KeyError, match="Sxx_Pa"):
        t["Ux_m"]
    tilt = korva.read_table("examples/results/grid-tilt.dat")
    assert tilt.keys() == ["X_m", "Y_m", "dUx/dz", "dUy/dz"]
