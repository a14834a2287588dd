"""What a sum misses, said with the result: each station's share of the
sources skipped (against a count by hand) and the TableWarning that names the
station missing most; the stations where a pair took the singular-pair rule;
the stations in a rectangle's edge band of the closed form, with NaN there
on request."""

import os
import subprocess
import warnings

import numpy as np
import pytest

import korva

# Tables every 250 m to 10 km and 4 km depth; a vertical strike-slip fault
# along x from 0 to 4 km, 1 to 6 km deep: 16 x 20 patches of 250 m, the 8
# rows below 4 km too deep.
FAULT = [1.0, 0.0, 0.0, 1000.0, 4000.0, 5000.0, 0.0, 90.0, 180.0]


@pytest.fixture(scope="module")
def short():
    return korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 10000, 41), zs=(0, 4000, 17))


def test_each_station_has_its_share_skipped_and_the_warning_names_the_worst(short):
    # By hand: (2000, 3000) misses the 8 deep rows of 20; (-3000, 9000) the
    # 11 columns with x > 1359 m beyond 10 km and the deep rows of the other
    # 5, (220 + 40) / 320; (-20000, 0) everything.
    x, y = np.array([2000.0, -3000.0, -20000.0]), np.array([3000.0, 9000.0, 0.0])
    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        r = korva.layered(x, y, FAULT, short)
    np.testing.assert_allclose(r.skipped, [8 / 20, 260 / 320, 1.0], rtol=0, atol=1e-14)
    assert len(w) == 1 and issubclass(w[0].category, korva.TableWarning)
    assert "station 2 misses the most, 1 of the sources" in str(w[0].message)
    # Covered stations: zeros, no warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        inside = korva.layered([1000.0], [500.0], [1.0, 0.0, 0.0, 1000.0, 2000.0, 2000.0, 0.0, 90.0, 180.0], short)
    assert inside.skipped.shape == (1,) and inside.skipped[0] == 0


def test_a_pair_within_one_step_of_a_shallow_source_is_flagged(short):
    # A fault breaking the surface: its top row of sources lies 125 m deep,
    # within one depth step of the surface; stations closer than 250 m to
    # one of them are flagged, those farther are not.
    trace = [1.0, 0.0, 0.0, 0.0, 4000.0, 2000.0, 0.0, 90.0, 180.0]
    r = korva.layered(np.array([2000.0, 2000.0, 2000.0]), np.array([100.0, 600.0, 3000.0]), trace, short)
    assert r.near_source.tolist() == [True, False, False]


def test_okada_marks_the_edge_band_and_puts_nan_there_on_request():
    rect = [1.0, 0.0, 0.0, 0.0, 10000.0, 5000.0, 0.0, 90.0, 180.0]
    x, y = np.array([5000.0, 5000.0, -3000.0]), np.array([0.0, 1000.0, 0.0])  # on the trace, beside it, on its line beyond the end (regular there)
    r = korva.okada(x, y, rect, 3e10, 3e10)
    assert r.edge.tolist() == [True, False, False]
    assert np.all(r.disp[r.edge] == 0)
    n = korva.okada(x, y, rect, 3e10, 3e10, singular="nan")
    for a, b in ((n.disp, r.disp), (n.strain, r.strain), (n.stress, r.stress), (n.tilt, r.tilt)):
        assert np.all(np.isnan(a[r.edge]))
        np.testing.assert_array_equal(a[~r.edge], b[~r.edge])
    with pytest.raises(ValueError, match="singular"):
        korva.okada(x, y, rect, 3e10, 3e10, singular="none")


@pytest.mark.skipif(not korva._core.store_available, reason="korva built without NetCDF")
def test_a_store_gives_the_same_shares(tmp_path):
    model = tmp_path / "two.mod"
    model.write_text("0 3000 1600 2200\n2000 5800 3350 2700\n")
    path = tmp_path / "s.nc"
    run = subprocess.run([os.environ["KORVA_GRN_BINARY"], str(model), "--zrec-range", "0", "1000", "2", "--r", "0",
                          "10000", "41", "--zs", "0", "4000", "17", "--store", str(path), "--quiet"],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    x, y = np.array([2000.0, -3000.0, -20000.0]), np.array([3000.0, 9000.0, 0.0])
    with pytest.warns(korva.TableWarning, match="station 2 misses the most"):
        r = korva.layered(x, y, FAULT, korva.read_green_store(path), depth=0.0)
    np.testing.assert_allclose(r.skipped, [8 / 20, 260 / 320, 1.0], rtol=0, atol=1e-14)
