"""unit_responses' out against its inputs and itself: coordinates that share
memory with out are read as they were when the call was made (from a copy),
and an out whose values overlap one another is refused before anything is
computed."""

import numpy as np
import pytest
from numpy.lib.stride_tricks import as_strided

import korva

LAM = MU = 3e10


def problem(n=3000, nrect=4, seed=5):
    rng = np.random.default_rng(seed)
    x = rng.uniform(-2e4, 2e4, n)
    y = rng.uniform(-2e4, 2e4, n)
    rects = np.column_stack([np.ones(nrect), rng.uniform(-8e3, 8e3, nrect), rng.uniform(-8e3, 8e3, nrect),
                             rng.uniform(500, 4000, nrect), rng.uniform(1e3, 6e3, nrect),
                             rng.uniform(1e3, 5e3, nrect), rng.uniform(0, 360, nrect),
                             rng.uniform(10, 90, nrect), np.zeros(nrect)])
    return x, y, rects


def compute(which, x, y, rects, out=None):
    if which == "homogeneous":
        return korva.unit_responses(x, y, rects, LAM, MU, out=out)
    tables = korva.halfspace_tables(LAM, MU, 0.0, r=(0, 6e4, 121), zs=(0, 12e3, 25))
    return korva.unit_responses_layered(x, y, rects, tables, out=out)


@pytest.mark.parametrize("which", ["homogeneous", "layered"])
@pytest.mark.parametrize("where", ["x and y first values", "x only, a later component", "y through a reversed view"])
def test_coordinates_that_are_views_of_out_give_the_matrix_of_their_values(which, where):
    x0, y0, rects = problem()
    expected = compute(which, x0, y0, rects)
    o = np.full(expected.shape, np.nan)
    if where == "x and y first values":
        o[:, 0, 0, 0], o[:, 0, 0, 1] = x0, y0
        x, y = o[:, 0, 0, 0], o[:, 0, 0, 1]
    elif where == "x only, a later component":
        o[:, -1, 1, 2] = x0
        x, y = o[:, -1, 1, 2], y0
    else:
        o[::-1, 2, 0, 1] = y0
        x, y = x0, o[::-1, 2, 0, 1]
    got = compute(which, x, y, rects, out=o)
    assert got is o
    np.testing.assert_array_equal(o, expected)


def test_an_out_whose_values_overlap_is_refused_and_left_alone():
    x, y, rects = problem(n=50)
    n, m = len(x), len(rects)
    store = np.zeros(n * m * 6 + 64)
    cases = {
        # each station three values after the last, its six per rectangle sharing places
        "stations overlap": as_strided(store, (n, m, 2, 3), (24, 48, 24, 8)),
        # the two slips at one place
        "slips share": as_strided(store, (n, m, 2, 3), (8 * 3 * m, 24, 0, 8)),
        # components written over by the next rectangle
        "rectangles overlap": as_strided(store, (n, m, 2, 3), (8 * 6 * m, 16, 24, 8)),
    }
    for name, out in cases.items():
        with pytest.raises(ValueError, match="overlap one another|repeat its values"):
            korva.unit_responses(x, y, rects, LAM, MU, out=out)
        assert not store.any(), name


def test_views_of_a_larger_array_whose_values_are_apart_are_taken():
    x, y, rects = problem(n=40)
    expected = korva.unit_responses(x, y, rects, LAM, MU)
    big = np.zeros((2 * len(x), len(rects) + 1, 2, 4))
    views = [big[::2, 1:, :, 1:], big[1::2, :-1, ::-1, :3][:, :, ::-1], np.asfortranarray(big)[::2, :-1, :, :3]]
    for out in views:
        korva.unit_responses(x, y, rects, LAM, MU, out=out)
        np.testing.assert_array_equal(out, expected)
