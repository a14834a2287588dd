"""The matrix of unit responses: every column what korva.okada (korva.layered)
gives for that rectangle alone with slip 1 and rake 0 or 90, bit for bit, in
any layout the caller hands over (a memory map filled block by block, a view
of a larger array, a grid of stations); slip times the columns adding up to
the fields of all rectangles; the caller's matrix refused when it cannot hold
the result."""

import math

import numpy as np
import pytest

import korva

DEG = float(np.float32(math.pi / 180))
RECTS = np.array([
    [2.0, -4000, -1500, 1000, 8000, 6000, 25, 35, 80],
    [1.2, 1000, 2000, 500, 5000, 4000, 300, 90, 180],
    [0.4, 500, -3000, 3000, 4000, 0, 70, 45, 30],
    [3e6, 2000, -2000, 4000, 0, 0, 10, 50, 60],
])
LAM, MU = 3.1e10, 2.9e10


def alone(route, x, y, rect, k, *medium):
    unit = np.array(rect, dtype=float)
    unit[0], unit[8] = 1.0, (0.0, 90.0)[k]
    return route(x, y, unit, *medium).disp


@pytest.fixture(scope="module")
def tables():
    return korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 30e3, 61), zs=(0, 10e3, 21))


@pytest.mark.parametrize("model", ["homogeneous", "layered"])
def test_each_column_is_the_rectangle_alone(model, tables):
    g = np.linspace(-9000, 9000, 23)
    x, y = g[:, None], g[None, ::2]  # a (23, 12) grid by broadcasting
    if model == "homogeneous":
        G = korva.unit_responses(x, y, RECTS, LAM, MU, depth=300.0)
        route, medium = korva.okada, (LAM, MU, 300.0)
    else:
        G = korva.unit_responses_layered(x, y, RECTS, tables)
        route, medium = korva.layered, (tables,)
    assert G.shape == (23, 12, len(RECTS), 2, 3)
    for j, rect in enumerate(RECTS):
        for k in (0, 1):
            np.testing.assert_array_equal(G[:, :, j, k], alone(route, x, y, rect, k, *medium), err_msg=f"{j}, {k}")


@pytest.mark.parametrize("model", ["homogeneous", "layered"])
def test_slip_times_the_columns_is_the_field_of_all_rectangles(model, tables):
    x = np.linspace(-12000, 12000, 301)
    y = 0.37 * x + 800
    if model == "homogeneous":
        G = korva.unit_responses(x, y, RECTS, LAM, MU)
        full = korva.okada(x, y, RECTS, LAM, MU).disp
        # The kernels work in single precision.
        tolerance = 1e-6
    else:
        G = korva.unit_responses_layered(x, y, RECTS, tables)
        full = korva.layered(x, y, RECTS, tables).disp
        tolerance = 1e-12
    rake = RECTS[:, 8] * DEG
    # The dip-slip column is rake 90 in the single-precision degree factor:
    # it holds cos(90 deg) = 1.2e-8 of the strike-slip column, taken out here.
    c90, s90 = math.cos(90 * DEG), math.sin(90 * DEG)
    assert 1e-8 < c90 < 2e-8
    dip_slip = (G[:, :, 1] - c90 * G[:, :, 0]) / s90
    total = np.einsum("j,ijc->ic", RECTS[:, 0] * np.cos(rake), G[:, :, 0]) + \
        np.einsum("j,ijc->ic", RECTS[:, 0] * np.sin(rake), dip_slip)
    scale = np.abs(full).max()
    assert scale > 1e-3
    assert np.abs(total - full).max() <= tolerance * scale


def test_a_memory_map_filled_in_blocks_equals_one_call(tmp_path):
    x = np.linspace(-10000, 10000, 250)
    y = np.cos(x / 3000) * 5000
    whole = korva.unit_responses(x, y, RECTS, LAM, MU)
    G = np.lib.format.open_memmap(tmp_path / "G.npy", mode="w+", dtype=np.float64, shape=(250, len(RECTS), 2, 3))
    for i in range(0, 250, 64):
        back = korva.unit_responses(x[i:i + 64], y[i:i + 64], RECTS, LAM, MU, out=G[i:i + 64])
        assert back is G[i:i + 64] or np.shares_memory(back, G)
    G.flush()
    np.testing.assert_array_equal(np.load(tmp_path / "G.npy"), whole)


def test_out_may_be_any_view_and_must_fit():
    x = np.linspace(-5000, 5000, 40)
    y = np.zeros(40)
    whole = korva.unit_responses(x, y, RECTS, LAM, MU)
    # Every other station and the rectangles reversed, inside a larger array;
    # what lies outside the view is left alone.
    big = np.full((80, len(RECTS), 2, 3), 7.0)
    view = big[::2, ::-1]
    assert korva.unit_responses(x, y, RECTS[::-1], LAM, MU, out=view) is view
    np.testing.assert_array_equal(big[::2], whole)
    assert np.all(big[1::2] == 7.0)
    # A grid's matrix filled through a reshaped view.
    grid = np.empty((8, 5, len(RECTS), 2, 3))
    korva.unit_responses(x.reshape(8, 5), y.reshape(8, 5), RECTS, LAM, MU, out=grid)
    np.testing.assert_array_equal(grid.reshape(40, len(RECTS), 2, 3), whole)

    bad = [
        (np.empty((40, len(RECTS), 2)), "shape"),
        (np.empty((40, len(RECTS) + 1, 2, 3)), "shape"),
        (np.empty((40, len(RECTS), 2, 3), dtype=np.float32), "float64"),
        (np.empty((40, len(RECTS), 2, 3)).tolist(), "numpy array"),
        (np.broadcast_to(np.empty((1, len(RECTS), 2, 3)), (40, len(RECTS), 2, 3)), "writeable"),
        (np.empty((8, 5, len(RECTS), 2, 3)).transpose(1, 0, 2, 3, 4), "shape"),
    ]
    for out, message in bad:
        with pytest.raises(ValueError, match=message):
            korva.unit_responses(x, y, RECTS, LAM, MU, out=out)
    transposed = np.empty((5, 8, len(RECTS), 2, 3)).transpose(1, 0, 2, 3, 4)
    with pytest.raises(ValueError, match="without a copy"):
        korva.unit_responses(x.reshape(8, 5), y.reshape(8, 5), RECTS, LAM, MU, out=transposed)


def test_skipped_pairs_are_warned_of_once(tables):
    deep = [1, 0, 0, 8000, 2000, 6000, 0, 90, 0]  # its lower part below the tables
    with pytest.warns(korva.TableWarning, match="too deep sources ignored") as caught:
        G = korva.unit_responses_layered([0.0, 40000.0], [1000.0, 0.0], deep, tables)
    assert len(caught) == 1 and "too large distances" in str(caught[0].message)
    assert G.shape == (2, 1, 2, 3) and np.all(G[1] == 0) and np.any(G[0] != 0)
