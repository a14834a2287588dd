"""Stations at their own depths and results written into the caller's arrays.

A depth array broadcast with x and y gives every station the bits of a call
with its depth alone (the stresses of a station at depth 0 free of surface
tractions); ``out=`` fills a Result or a mapping of arrays in place, with the
bits of a fresh call and without allocating result arrays; bad depths and bad
arrays are ValueErrors."""

import functools
import tracemalloc

import numpy as np
import pytest

import korva

LAM, MU = 3.2e10, 2.8e10
DEPTHS = [0.0, 0.5, 1500.0, 3700.0, 12500.0]
RECTS = np.array([[2.0, -3000, 1000, 1500, 8000, 5000, 20, 35, 70, 0.3],
                  [0.7, 2000, -4000, 3000, 4000, 0, 300, 60, -40, 0.0],
                  [5e6, -1000, 3000, 2000, 0, 0, 75, 45, 10, 0.0]])
TENSOR = [1e3, -2e3, 2200, 1e15, 2e15, -1e15, 3e15, 5e14, -2e14]
MOGI = [500, 800, 2500, 1e6]
OPENING = [-700, 300, 3000, 2e5, 30, 70]

# The homogeneous field functions, each with its sources.
HOMOGENEOUS = {
    "okada": lambda x, y, depth, out=None: korva.okada(x, y, RECTS, LAM, MU, depth, out=out),
    "moment_tensors": lambda x, y, depth, out=None: korva.moment_tensors(x, y, TENSOR, LAM, MU, depth, out=out),
    "mogi": lambda x, y, depth, out=None: korva.mogi(x, y, MOGI, LAM, MU, depth, out=out),
    "point_openings": lambda x, y, depth, out=None: korva.point_openings(x, y, OPENING, LAM, MU, depth, out=out),
}


@pytest.fixture(scope="module")
def tables():
    return korva.halfspace_tables(LAM, MU, 0.0, r=(0, 6e4, 121), zs=(0, 12e3, 25), explosion=True)


def layered_functions(t):
    return {
        "layered": lambda x, y, out=None: korva.layered(x, y, RECTS[:, :9], t, out=out),
        "moment_tensors_layered": lambda x, y, out=None: korva.moment_tensors_layered(x, y, TENSOR, t, out=out),
        "mogi_layered": lambda x, y, out=None: korva.mogi_layered(x, y, MOGI, t, out=out),
        "point_openings_layered": lambda x, y, out=None: korva.point_openings_layered(x, y, OPENING, t, out=out),
    }


def grid(nx=13, ny=11):
    return np.linspace(-9e3, 9e3, nx)[:, None], np.linspace(-8e3, 8e3, ny)[None, :]


def bits(a):
    return np.ascontiguousarray(a).view(np.uint64)


FIELDS = ("disp", "strain", "stress", "tilt")


@pytest.mark.parametrize("name", HOMOGENEOUS)
def test_each_station_has_the_bits_of_a_call_at_its_own_depth(name):
    f = HOMOGENEOUS[name]
    x, y = grid()
    depth = np.resize(DEPTHS, (13, 11))  # every row of stations mixes depths
    r = f(x, y, depth)
    assert r.disp.shape == (13, 11, 3)
    np.testing.assert_array_equal(r.depth, depth)
    for d in DEPTHS:
        alone = f(x, y, d)
        at = depth == d
        for field in FIELDS:
            assert np.array_equal(bits(getattr(r, field)[at]), bits(getattr(alone, field)[at])), (field, d)
    # The free surface carries no traction (Szz, Syz, Szx), and only there.
    surface = r.stress[depth == 0]
    assert np.all(surface[:, [2, 4, 5]] == 0)
    assert np.all(np.abs(r.stress[depth == 1500][:, 2]) > 0)


def test_depths_broadcast_with_the_stations():
    # A borehole: one position, a column of depths; a 0-d depth is one depth.
    z = np.array(DEPTHS)
    col = korva.okada(1000.0, -2000.0, RECTS, LAM, MU, z)
    assert col.disp.shape == (len(DEPTHS), 3)
    for k, d in enumerate(DEPTHS):
        assert np.array_equal(bits(col.disp[k]), bits(korva.okada(1000.0, -2000.0, RECTS, LAM, MU, d).disp))
    x, y = grid()
    rows = korva.okada(x, y, RECTS, LAM, MU, np.array(DEPTHS[:3] * 5)[:13, None])  # one depth per row
    assert rows.disp.shape == (13, 11, 3)
    assert np.array_equal(bits(rows.disp[4]), bits(korva.okada(x[4], y, RECTS, LAM, MU, DEPTHS[1]).disp[0]))
    zero_d = korva.okada(x, y, RECTS, LAM, MU, np.float64(1500))
    assert zero_d.depth == 1500
    assert np.array_equal(bits(zero_d.disp), bits(korva.okada(x, y, RECTS, LAM, MU, 1500).disp))
    with pytest.raises(ValueError, match="broadcast"):
        korva.okada(np.zeros(4), np.zeros(4), RECTS, LAM, MU, np.zeros(3))


@pytest.mark.parametrize("opening", [False, True])
def test_unit_responses_at_station_depths_are_those_of_calls_at_each_depth(opening):
    x, y = grid(9, 7)
    depth = np.resize(DEPTHS, (9, 7))
    g = korva.unit_responses(x, y, RECTS, LAM, MU, depth, opening=opening)
    assert g.shape == (9, 7, 3, 3 if opening else 2, 3)
    for d in DEPTHS:
        alone = korva.unit_responses(x, y, RECTS, LAM, MU, d, opening=opening)
        assert np.array_equal(bits(g[depth == d]), bits(alone[depth == d])), d
    # Depths that are a view of out are read as they were (a copy first).
    out = np.zeros((63, 3, 2, 3))
    flat = depth.reshape(-1)
    out[:, 0, 0, 0] = flat
    g2 = korva.unit_responses(x.repeat(7, 1).reshape(-1), y.repeat(9, 0).reshape(-1), RECTS, LAM, MU,
                              out[:, 0, 0, 0], out=out)
    assert np.array_equal(bits(g2), bits(korva.unit_responses(x, y, RECTS, LAM, MU, depth).reshape(63, 3, 2, 3)))


@pytest.mark.parametrize("depth, message", [
    ([0.0, np.nan, 10.0], r"depth\[1\] must be a finite number"),
    ([0.0, 5.0, np.inf], r"depth\[2\] must be a finite number"),
    ([-1.0, 0.0, 3.0], r"depth\[0\] = -1 m puts station 0 above the surface"),
    ([0.0, 0.0, -1e-300], r"depth\[2\] = -1.*e-300 m puts station 2 above the surface"),
])
@pytest.mark.parametrize("name", list(HOMOGENEOUS) + ["unit_responses"])
def test_bad_depths_are_refused_naming_the_station(name, depth, message):
    x, y = np.array([0.0, 100.0, 200.0]), np.array([0.0, 50.0, -50.0])
    with pytest.raises(ValueError, match=message):
        if name == "unit_responses":
            korva.unit_responses(x, y, RECTS, LAM, MU, np.array(depth))
        else:
            HOMOGENEOUS[name](x, y, np.array(depth))


def all_functions(tables):
    x, y = grid()
    depth = np.resize(DEPTHS, (13, 11))
    calls = {name: functools.partial(f, x, y, depth) for name, f in HOMOGENEOUS.items()}
    calls.update({name: functools.partial(f, x, y) for name, f in layered_functions(tables).items()})
    return calls


@pytest.mark.parametrize("name", list(HOMOGENEOUS) + ["layered", "moment_tensors_layered", "mogi_layered",
                                                      "point_openings_layered"])
def test_out_is_filled_in_place_with_the_bits_of_a_fresh_call(name, tables):
    call = all_functions(tables)[name]
    fresh = call()
    # A Result handed back: the same object, the same arrays, refilled.
    previous = call()
    for field in FIELDS:
        getattr(previous, field)[...] = np.nan
    arrays = [getattr(previous, field) for field in FIELDS]
    again = call(out=previous)
    assert again is previous
    for field, a in zip(FIELDS, arrays):
        assert getattr(again, field) is a
        assert np.array_equal(bits(a), bits(getattr(fresh, field))), field
    np.testing.assert_array_equal(again.depth, fresh.depth)
    assert (again.lam, again.mu, again.nwarn, again.lines) == (fresh.lam, fresh.mu, fresh.nwarn, fresh.lines)
    # A mapping of arrays: filled, and held by the Result returned.
    given = {field: np.full(getattr(fresh, field).shape, np.nan) for field in FIELDS}
    r = call(out=given)
    for field in FIELDS:
        assert getattr(r, field) is given[field]
        assert np.array_equal(bits(given[field]), bits(getattr(fresh, field))), field


@pytest.mark.parametrize("name", ["okada", "layered"])
def test_repeated_calls_with_out_allocate_no_result_arrays(name, tables):
    n = 20000
    x, y = np.linspace(-2e4, 2e4, n), np.linspace(-1e4, 1e4, n)
    depth = np.resize(DEPTHS, n)
    if name == "okada":
        call = functools.partial(HOMOGENEOUS["okada"], x, y, depth)
    else:
        call = functools.partial(layered_functions(tables)["layered"], x, y)
    size = n * 17 * 8  # the four field arrays, bytes
    r = call()

    def peak(**kw):
        tracemalloc.start()
        try:
            call(**kw)
            return tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()

    assert peak() >= size  # the measure sees the arrays of a fresh call
    assert peak(out=r) < size / 20
    assert peak(out={field: getattr(r, field) for field in FIELDS}) < size / 20


def read_only(a):
    a = a.copy()
    a.flags.writeable = False
    return a


def bad_outs(r, holder):
    """Each case: a name, a maker of out from a fresh Result r (holder: the
    array the call's x is a view of), and the message."""
    def replaced(field, array):
        d = {f: getattr(r, f) for f in FIELDS}
        d[field] = array
        return d

    return [
        ("another shape", lambda: replaced("disp", np.zeros((13, 10, 3))), r'out\["disp"\] must have the shape'),
        ("float32", lambda: replaced("strain", r.strain.astype(np.float32)), "float64"),
        ("byte-swapped", lambda: replaced("tilt", r.tilt.astype(">f8")), "float64"),
        ("Fortran order", lambda: replaced("stress", np.asfortranarray(r.stress)), "C-contiguous"),
        ("a strided view", lambda: replaced("disp", np.zeros((13, 22, 3))[:, ::2]), "C-contiguous"),
        ("read-only", lambda: replaced("tilt", read_only(r.tilt)), "not writeable"),
        ("two fields in one array", lambda: replaced("stress", r.strain), "share memory"),
        ("a field over x", lambda: replaced("disp", holder), "shares memory with x"),
        ("a missing field", lambda: {f: getattr(r, f) for f in FIELDS[:3]}, "missing tilt"),
        ("an unknown key", lambda: dict(replaced("disp", r.disp), extra=r.disp), "unknown extra"),
        ("a list", lambda: [r.disp, r.strain, r.stress, r.tilt], "Result of an earlier call or a mapping"),
        ("a Result of another shape", lambda: korva.okada(0.0, 0.0, RECTS, LAM, MU), r"out.disp must have the shape"),
    ]


@pytest.mark.parametrize("case", range(12))
def test_bad_out_is_refused_and_left_alone(case):
    x, y = grid()
    r = korva.okada(x, y, RECTS, LAM, MU, 100.0)
    holder = np.zeros((13, 11, 3))
    xs = holder.reshape(-1)[:143].reshape(13, 11)  # the call's x, a view of holder
    xs[...] = x
    what, make, message = bad_outs(r, holder)[case]
    out = make()
    before = {f: getattr(r, f).copy() for f in FIELDS}
    with pytest.raises(ValueError, match=message):
        korva.okada(xs, y, RECTS, LAM, MU, 100.0, out=out)
    for f in FIELDS:
        assert np.array_equal(getattr(r, f), before[f], equal_nan=True), (what, f)
