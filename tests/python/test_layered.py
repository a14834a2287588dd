"""The layered route through Python: half-space and layered tables built in
memory equal korva-hsgrn's and korva-grn's files read back to their nine
digits, and a one-layer model the half-space; on half-space tables the layered
route converges on the closed-form route at second order in the grid step;
the tables' description, and the zero-distance substitution the route relies
on."""

import subprocess

import numpy as np
import pytest

import korva
from conftest import SOURCE, program

CRUST = SOURCE / "examples" / "crust.mod"


@pytest.fixture(scope="module")
def hsgrn_files(tmp_path_factory):
    d = tmp_path_factory.mktemp("grn")
    subprocess.run([program("KORVA_HSGRN_BINARY"), "--lambda", "3.3e10", "--mu", "2.7e10", "--zrec", "1000",
                    "--r", "0", "20000", "41", "--zs", "0", "8000", "17", "--out", str(d)],
                   check=True, stdout=subprocess.DEVNULL)
    return d


def test_tables_in_memory_equal_the_files_to_their_digits(hsgrn_files):
    f = korva.read_green_tables(hsgrn_files, "ss.dat", "ds.dat", "cl.dat")
    m = korva.halfspace_tables(3.3e10, 2.7e10, 1000.0, r=(0, 20000, 41), zs=(0, 8000, 17))
    for name in ("nr", "rmin", "rmax", "nzs", "zsmin", "zsmax", "depth", "lam", "mu", "dr", "dzs"):
        assert getattr(m, name) == getattr(f, name), name
    assert (f.nr, f.nzs, f.dr, f.dzs, f.depth) == (41, 17, 500.0, 500.0, 1000.0)
    np.testing.assert_array_equal(f.r, np.arange(41) * 500.0)
    np.testing.assert_array_equal(f.zs, np.arange(17) * 500.0)
    for source, columns in (("ss", 10), ("ds", 10), ("cl", 7)):
        assert len(korva.Tables.columns(source)) == columns
        a, b = m.values(source), f.values(source)
        assert a.shape == (17, 41, columns)
        np.testing.assert_allclose(b, a, rtol=5.0001e-9, atol=0)
        assert np.count_nonzero(a) > 0.7 * a.size


def test_the_zero_distance_values_stand_in_at_the_observation_depth():
    # The observation depth 1000 m is the third source depth of the grid.
    t = korva.halfspace_tables(3e10, 3e10, 1000.0, r=(0, 10000, 21), zs=(0, 4000, 9))
    for source in ("ss", "ds", "cl"):
        v = t.values(source)
        np.testing.assert_array_equal(v[2, 0], v[2, 1])
        assert np.any(v[3, 0] != v[3, 1])
    assert korva.Tables.columns("ss") == ["uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "duz/dr"]


def test_the_layered_route_converges_on_the_closed_form_one():
    rect = [2.0, -5e3, -3e3, 1e3, 1e4, 1.2e4, 20, 30, 70]
    g = np.linspace(-20e3, 20e3, 41)
    x, y = g[:, None], g[None, :]
    exact = korva.okada(x, y, rect, 3e10, 3e10)
    error = {}
    for step in (500.0, 250.0):
        t = korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 60e3, int(60e3 / step) + 1),
                                   zs=(0, 20e3, int(20e3 / step) + 1))
        r = korva.layered(x, y, rect, t)
        assert (r.nwarn, r.warnings, r.depth, r.lam, r.mu) == (0, [], 0.0, 3e10, 3e10)
        error[step] = [np.abs(getattr(r, f) - getattr(exact, f)).max() / np.abs(getattr(exact, f)).max()
                       for f in ("disp", "strain", "tilt")]
        # The free surface's tractions are exactly zero in both.
        assert np.all(r.stress[..., [2, 4, 5]] == 0)
    assert error[250.0][0] < 0.01
    for coarse, fine in zip(error[500.0], error[250.0]):
        assert coarse / fine > 3, error  # second order: a quarter of the error for half the step


def test_sources_and_pairs_outside_the_tables_are_counted_and_warned_of():
    t = korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 20e3, 41), zs=(0, 10e3, 21))
    deep = [1.0, 0, 0, 9000, 1000, 4000, 0, 90, 0]  # reaches 13 km, below the tables' 10 km
    with pytest.warns(korva.TableWarning, match="korva.layered"):
        r = korva.layered([0.0, 50e3], [1000.0, 0.0], deep, t)
    counts = {w.kind: w.count for w in r.warnings}
    assert set(counts) == {"deeper_sources", "too_deep", "too_far"}
    assert all(w.warning and w.text.startswith("Warning:") for w in r.warnings)
    assert r.nwarn == sum(counts.values())
    # 16 point sources, two along strike and eight down dip, at depths 9250
    # to 12750 m: 12 below the tables' last depth (too deep for the near
    # station), 10 of them more than a depth step below (noted once each as
    # they are made); the far station is beyond the last distance from all 16.
    assert counts == {"deeper_sources": 10, "too_deep": 12, "too_far": 16}
    assert any("16 point sources" in line for line in r.lines)
    assert np.all(r.disp[1] == 0) and np.any(r.disp[0] != 0)


def test_layered_tables_in_memory_equal_korva_grns_files(tmp_path):
    subprocess.run([program("KORVA_GRN_BINARY"), str(CRUST), "--zrec", "500", "--r", "0", "30000", "61", "--zs",
                    "0", "8000", "17", "--out", str(tmp_path)], check=True, stdout=subprocess.DEVNULL)
    f = korva.read_green_tables(tmp_path, "ss.dat", "ds.dat", "cl.dat")
    m = korva.layered_tables(CRUST, 500.0, r=(0, 30000, 61), zs=(0, 8000, 17))
    # The model as rows, in the file's values: the same tables to the bit.
    rows = [[0, 3000, 1600, 2200], [2000, 5800, 3350, 2700], [15000, 6500, 3750, 2900], [30000, 8000, 4500, 3300]]
    again = korva.layered_tables(rows, 500.0, r=(0, 30000, 61), zs=(0, 8000, 17))
    # The sediments hold the observation depth: their lambda and mu.
    assert (m.lam, m.mu) == (f.lam, f.mu) == (2200 * (3000 ** 2 - 2 * 1600 ** 2), 2200 * 1600 ** 2)
    for source in ("ss", "ds", "cl"):
        np.testing.assert_allclose(f.values(source), m.values(source), rtol=5.0001e-9, atol=0)
        np.testing.assert_array_equal(again.values(source), m.values(source))


def test_a_one_layer_model_is_the_half_space():
    vp, vs, rho = 6000.0, 3464.1016, 2500.0
    one = korva.layered_tables([[0, vp, vs, rho]], 1000.0, r=(0, 60e3, 121), zs=(0, 10e3, 21), accuracy=1e-7)
    assert one.mu == pytest.approx(rho * vs ** 2) and one.lam == pytest.approx(rho * (vp ** 2 - 2 * vs ** 2))
    h = korva.halfspace_tables(one.lam, one.mu, 1000.0, r=(0, 60e3, 121), zs=(0, 10e3, 21))
    for source in ("ss", "ds", "cl"):
        a, b = one.values(source), h.values(source)
        # Within a few times the integration's accuracy of each column's largest value.
        assert (np.abs(a - b) / np.abs(b).max(axis=(0, 1))).max() < 5e-7, source
