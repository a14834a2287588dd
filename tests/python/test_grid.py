"""The grid of an input file as arrays: Run.as_grid puts x (north) along the
first axis and y (east) along the second, the layout of okada(x[:, None],
y[None, :]), whatever order the program numbers the points in. The grids are
not square, so a transposed layout cannot pass for the right one."""

import numpy as np
import pytest

import korva

RECTANGLE = "1  2.0  -3000.0  1500.0  1000.0  6000.0  5000.0  20.0  40.0  70.0"


def write_input(path, points):
    """An input file of one oblique thrust under the given observation points,
    homogeneous, no tables selected."""
    path.write_text(f"{points}\n'out/'\n0 0 0 0\nd s u t\n1\n{RECTANGLE}\n0\n0.0  3.0e10  3.2e10\n")
    return path


def grid_run(tmp_path, nx, x1, x2, ny, y1, y2):
    return korva.run(write_input(tmp_path / "grid.inp", f"2\n{nx} {x1} {x2}\n{ny} {y1} {y2}"))


# nx, x1, x2, ny, y1, y2: wider than tall, taller than wide, one row, one column
GRIDS = [
    (5, -8000.0, 8000.0, 3, -2000.0, 6000.0),
    (2, 0.0, 5000.0, 7, -9000.0, 9000.0),
    (4, -1000.0, 2000.0, 1, 500.0, 500.0),
    (1, 3000.0, 3000.0, 6, -5000.0, 0.0),
]


@pytest.mark.parametrize("nx, x1, x2, ny, y1, y2", GRIDS)
def test_as_grid_is_the_layout_of_okada_on_broadcast_coordinates(tmp_path, nx, x1, x2, ny, y1, y2):
    r = grid_run(tmp_path, nx, x1, x2, ny, y1, y2)
    assert (r.mode, r.grid_shape) == ("grid", (nx, ny))
    gx, gy = r.as_grid(r.x), r.as_grid(r.y)
    assert gx.shape == gy.shape == (nx, ny)
    # x changes along the first axis only, y along the second only, each
    # from its first to its last coordinate of the file.
    north, east = gx[:, 0], gy[0, :]
    assert np.all(gx == north[:, None]) and np.all(gy == east[None, :])
    assert (north[0], east[0]) == (x1, y1)
    if nx > 1:
        assert north[-1] == pytest.approx(x2, rel=1e-12) and np.all(np.diff(north) > 0)
    if ny > 1:
        assert east[-1] == pytest.approx(y2, rel=1e-12) and np.all(np.diff(east) > 0)
    # The README's idiom on the same coordinates: every field element by
    # element, bit for bit.
    o = korva.okada(north[:, None], east[None, :], r.rects, r.lam, r.mu, depth=r.depth)
    for attribute, components in (("disp", 3), ("strain", 6), ("stress", 6), ("tilt", 2)):
        grid = r.as_grid(getattr(r, attribute))
        assert grid.shape == (nx, ny, components), attribute
        np.testing.assert_array_equal(grid, getattr(o, attribute), err_msg=attribute)


def test_as_grid_follows_the_programs_point_numbering(tmp_path):
    # Points are numbered row by row with x fastest: point iy * nx + ix is
    # [ix, iy], for values with and without components; the result is a view.
    r = grid_run(tmp_path, *GRIDS[0])
    nx, ny = r.grid_shape
    k = np.arange(nx * ny, dtype=float)
    g = r.as_grid(k)
    for ix, iy in ((0, 0), (1, 0), (0, 1), (nx - 1, ny - 1), (2, 1)):
        assert g[ix, iy] == iy * nx + ix
    pairs = r.as_grid(np.stack([k, -k], axis=1))
    assert pairs.shape == (nx, ny, 2) and pairs[3, 2, 1] == -(2 * nx + 3)
    assert np.shares_memory(g, k)


def test_the_docstrings_map_idiom_draws_the_grid(tmp_path):
    # pcolormesh(east, north, a) takes a of shape (len(north), len(east)):
    # the grid's layout, which a transposed one on this 5 x 3 grid is not.
    plt = pytest.importorskip("matplotlib.pyplot")
    r = grid_run(tmp_path, *GRIDS[0])
    east, north = r.as_grid(r.y)[0], r.as_grid(r.x)[:, 0]
    uplift = -r.as_grid(r.disp)[..., 2]
    fig, ax = plt.subplots()
    try:
        mesh = ax.pcolormesh(east, north, uplift, shading="nearest")
        np.testing.assert_array_equal(mesh.get_array().reshape(uplift.shape), uplift)
        with pytest.raises((TypeError, ValueError)):
            ax.pcolormesh(east, north, uplift.T, shading="nearest")
    finally:
        plt.close(fig)


@pytest.mark.parametrize("mode, points", [
    ("list", "0\n3\n(0,0) (1000,0) (0,2000)"),
    ("profile", "1\n4\n(0.0, -3000.0)  (0.0, 3000.0)"),
])
def test_a_list_or_profile_is_not_a_grid(tmp_path, mode, points):
    r = korva.run(write_input(tmp_path / f"{mode}.inp", points))
    assert (r.mode, r.grid_shape) == (mode, None)
    with pytest.raises(ValueError, match=f"the run's points are a {mode}, not a grid"):
        r.as_grid(r.disp)


def test_values_of_another_length_are_refused(tmp_path):
    r = grid_run(tmp_path, *GRIDS[0])
    for values in (r.disp[:-1], np.zeros((15 + 1, 3)), np.float64(1.0)):
        with pytest.raises(ValueError, match="5 x 3 = 15 points"):
            r.as_grid(values)
