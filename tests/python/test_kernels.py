"""korva.dc3d and korva.dc3d0 through Python: the published check values of the
point and finite sources, and the route's per-pair evaluation rebuilt from them
(the route's rounding to float32, its rotation into x north, y east, z down,
its sums in order) equal to korva.okada bit for bit, for areas, lines and
points, on the surface and at depth, singular stations included."""

import math
import pathlib
import sys

import numpy as np
import pytest

import korva

F = np.float32
DEG = float(F(math.pi / 180))  # the routes' degree factor: pi/180 in single precision

# Okada (1985), Table 2, alpha = 2/3, stations on the surface. Columns: ux uy
# uz dux/dx dux/dy duy/dx duy/dy duz/dx duz/dy; strike-slip then dip-slip.
CHECK = [
    ("point", dict(x=2, y=3, depth=4, dip=70),
     [-9.447E-4, -1.023E-3, -7.420E-4, -2.286E-4, -1.425E-4, -2.051E-4, -3.007E-4, -6.259E-5, -1.693E-4],
     [-1.172E-3, -2.082E-3, -2.532E-3, -1.526E-4, -3.544E-4, +6.983E-4, -1.154E-3, +8.707E-4, -6.345E-4]),
    ("finite", dict(x=2, y=3, depth=4, dip=70, al1=0, al2=3, aw1=0, aw2=2),
     [-8.689E-3, -4.298E-3, -2.747E-3, -1.220E-3, +2.470E-4, -8.191E-3, -5.814E-4, -5.175E-3, +2.945E-4],
     [-4.682E-3, -3.527E-2, -3.564E-2, -8.867E-3, -1.519E-4, +4.057E-3, -1.035E-2, +4.088E-3, +2.626E-3]),
]
TABLE_ORDER = [0, 1, 2, 3, 6, 4, 7, 5, 8]  # from ux uy uz uxx uyx uzx uxy uyy uzy


@pytest.mark.parametrize("kind, where, strike_slip, dip_slip", CHECK, ids=[c[0] for c in CHECK])
def test_published_check_values(kind, where, strike_slip, dip_slip):
    for slip, printed in (((1, 0), strike_slip), ((0, 1), dip_slip)):
        if kind == "point":
            u, iret = korva.dc3d0(2 / 3, where["x"], where["y"], 0.0, where["depth"], where["dip"], *slip)
        else:
            u, iret = korva.dc3d(2 / 3, where["x"], where["y"], 0.0, where["depth"], where["dip"], where["al1"],
                                 where["al2"], where["aw1"], where["aw2"], *slip)
        assert u.shape == (12,) and iret == 0
        for got, want in zip(u[TABLE_ORDER], printed):
            unit = 10.0 ** (math.floor(math.log10(abs(want))) - 3)
            assert abs(got - want) <= 0.5001 * unit, (kind, slip, printed)


def route_by_pairs(x, y, rects, lam, mu, depth, finite=korva.dc3d):
    """The homogeneous route rebuilt from korva.dc3d (or another evaluation of
    the finite source with its arguments) and korva.dc3d0."""
    alpha = float(F((lam + mu) / (lam + 2 * mu)))
    z = np.full(x.shape, F(-depth), dtype=np.float64)
    disp = np.zeros((x.size, 3))
    strn = np.zeros((x.size, 6))
    tilt = np.zeros((x.size, 2))
    for row in rects:
        slip, xs, ys, zs, length, width, strike, dip, rake = row[:9]
        d3 = F(row[9] if len(row) > 9 else 0.0)  # the opening
        phi = strike * DEG
        c, s = math.cos(phi), math.sin(phi)
        cc, ss, s2, c2 = c * c, s * s, math.sin(2 * phi), math.cos(2 * phi)
        rho = rake * DEG
        d1, d2 = F(slip * math.cos(rho)), F(slip * math.sin(rho))
        al2, aw1, disl1, disl2, disl3 = F(length), F(-width), d1, d2, d3
        if length != 0 and width == 0:  # a horizontal line: a thin rectangle of width 1e-6 length
            eps = F(length * 1e-6)
            aw1, disl1, disl2, disl3 = -eps, d1 / eps, d2 / eps, d3 / eps
        elif length == 0 and width != 0:  # a vertical line
            eps = F(width * 1e-6)
            al2, disl1, disl2, disl3 = eps, d1 / eps, d2 / eps, d3 / eps
        dx, dy = x - xs, y - ys
        xf = (dx * c + dy * s).astype(F).astype(np.float64)
        yf = (dx * s - dy * c).astype(F).astype(np.float64)
        if length == 0 and width == 0:
            u, _ = korva.dc3d0(alpha, xf, yf, z, float(F(zs)), dip, float(d1), float(d2), float(d3))
        else:
            u, _ = finite(alpha, xf, yf, z, float(F(zs)), dip, 0.0, float(al2), float(aw1), 0.0, float(disl1),
                          float(disl2), float(disl3))
        v = u.astype(F)  # the twelve outputs as the route holds them
        exy = 0.5 * (v[:, 6] + v[:, 4]).astype(np.float64)  # the shear sums in single precision
        eyz = 0.5 * (v[:, 10] + v[:, 8]).astype(np.float64)
        ezx = 0.5 * (v[:, 9] + v[:, 5]).astype(np.float64)
        ux, uy, uz, uxx, uyy, uzz, uxz, uyz = (u[:, k] for k in (0, 1, 2, 3, 7, 11, 9, 10))
        disp[:, 0] += ux * c + uy * s
        disp[:, 1] += ux * s - uy * c
        disp[:, 2] -= uz
        strn[:, 0] += uxx * cc + uyy * ss + exy * s2
        strn[:, 1] += uxx * ss + uyy * cc - exy * s2
        strn[:, 2] += uzz
        strn[:, 3] += 0.5 * (v[:, 3] - v[:, 7]).astype(np.float64) * s2 - exy * c2
        strn[:, 4] += eyz * c - ezx * s
        strn[:, 5] += -ezx * c - eyz * s
        tilt[:, 0] -= uxz * c + uyz * s
        tilt[:, 1] -= uxz * s - uyz * c
    return disp, strn, tilt


RECTS = np.array([
    # slip, xs, ys, zs, length, width, strike, dip, rake
    [2.0, -4000, -1500, 1000, 8000, 6000, 25, 35, 80],     # a buried thrust
    [1.2, 1000, 2000, 0, 5000, 4000, 300, 90, 180],        # vertical, reaching the surface
    [0.7, -2000, 3000, 2500, 3000, 2000, 140, 60, -100],   # normal
    [0.4, 500, -3000, 3000, 4000, 0, 70, 45, 30],          # horizontal line
    [0.9, -500, 500, 1500, 0, 3000, 200, 75, -20],         # vertical line
    [3e6, 2000, -2000, 4000, 0, 0, 10, 50, 60],            # point
])


# The same with openings (and a closing) in a tenth column, on every shape.
RECTS_OPENING = np.column_stack([RECTS, [0.5, 0.0, -0.3, 2e-3, 0.0, 4e6]])


VERTICAL_LINE = 4


@pytest.mark.parametrize("depth", [0.0, 1234.5])
@pytest.mark.parametrize("rects", [RECTS, RECTS_OPENING], ids=["slip", "slip and opening"])
def test_dc3d_and_dc3d0_are_the_routes_per_pair_evaluation(depth, rects):
    # Every shape but the line along the dip, whose thin extent along strike
    # the route keeps in double precision (dc3d's single-precision x - al2
    # loses it far away): that line is tested against 80 digits below.
    rects = np.delete(rects, VERTICAL_LINE, axis=0)
    g = np.linspace(-9000, 9000, 37)
    x, y = np.meshgrid(g, g, indexing="ij")
    # The vertical fault's upper edge and its ends: singular stations.
    x = np.concatenate([x.ravel(), [1000.0, 1000 + 5000 * math.cos(300 * DEG), 1000 + 2500 * math.cos(300 * DEG)]])
    y = np.concatenate([y.ravel(), [2000.0, 2000 + 5000 * math.sin(300 * DEG), 2000 + 2500 * math.sin(300 * DEG)]])
    r = korva.okada(x, y, rects, 3.1e10, 2.9e10, depth=depth)
    disp, strn, tilt = route_by_pairs(x, y, rects, 3.1e10, 2.9e10, depth)
    np.testing.assert_array_equal(r.disp, disp)
    np.testing.assert_array_equal(r.strain, strn)
    np.testing.assert_array_equal(r.tilt, tilt)


def mp_finite(alpha, x, y, z, depth, dip, al1, al2, aw1, aw2, d1, d2, d3):
    """dc3d at 50 digits with x - al2 exact (tests/okada/reference/okada_mp.py),
    rounded to double precision, station by station."""
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "okada" / "reference"))
    import okada_mp
    u = [[float(v) for v in okada_mp.dc3d(alpha, xi, yi, zi, depth, dip, al1, al2, aw1, aw2, d1, d2, d3,
                                           far_end_exact=True)] for xi, yi, zi in zip(x, y, z)]
    return np.array(u), np.zeros(len(u), dtype=np.int32)


@pytest.mark.parametrize("rects", [RECTS, RECTS_OPENING], ids=["slip", "slip and opening"])
def test_a_line_along_the_dip_is_its_thin_rectangle_at_every_distance(rects):
    # Along strike out to 100 widths on both sides (with dc3d's
    # single-precision x - al2 the field was 2 % off at a few widths and 0 at
    # a hundred), and across.
    pytest.importorskip("mpmath")
    line = rects[VERTICAL_LINE:VERTICAL_LINE + 1]
    width, strike = line[0, 5], line[0, 6] * DEG
    along = np.array([1, 3, 10, 17, 30, 100, -3, -30]) * width
    x = line[0, 1] + along * math.cos(strike) + 0.3 * width * math.sin(strike)
    y = line[0, 2] + along * math.sin(strike) - 0.3 * width * math.cos(strike)
    r = korva.okada(x, y, line, 3.1e10, 2.9e10, depth=500.0)
    disp, strn, tilt = route_by_pairs(x, y, line, 3.1e10, 2.9e10, 500.0, finite=mp_finite)
    for got, want in ((r.disp, disp), (r.strain, strn), (r.tilt, tilt)):
        scale = np.abs(want).max(axis=1, keepdims=True)  # each station's own scale
        assert np.all(np.abs(got - want) <= 5e-4 * scale)
        assert np.all(np.abs(got - want)[np.abs(along) <= 30 * width] <= 1e-4 * scale[np.abs(along) <= 30 * width])


def test_singular_stations_and_the_shape_of_the_outputs():
    # On the upper edge and at a corner of a rectangle reaching the surface;
    # at the point source itself.
    u, iret = korva.dc3d(2 / 3, [1.5, 0.0, 1.5], [0.0, 0.0, 1.0], [0.0, 0.0, -0.5], 0.0, 90, 0, 3, -2, 0, 1, 0)
    assert iret.tolist() == [1, 1, 0] and iret.dtype == np.int32
    assert np.all(u[:2] == 0) and np.all(np.isfinite(u[2])) and np.any(u[2] != 0)
    u, iret = korva.dc3d0(2 / 3, [0.0, 1.0], 0.0, -4.0, 4.0, 30, 1, 0)
    assert iret.tolist() == [1, 0] and np.all(u[0] == 0)
    # Stations broadcast; the outputs are float32 values.
    u, iret = korva.dc3d(2 / 3, np.arange(6.0).reshape(2, 3), 1.0, [[-1.0], [-2.0]], 5, 30, 0, 2, -1, 0, 0, 1)
    assert u.shape == (2, 3, 12) and iret.shape == (2, 3)
    np.testing.assert_array_equal(u, u.astype(F))


def test_nine_columns_mean_no_opening_and_the_tensile_arguments_default_to_zero():
    x, y = np.linspace(-5e3, 5e3, 11), np.linspace(-3e3, 4e3, 11)
    with_zero = np.column_stack([RECTS, np.zeros(len(RECTS))])
    a, b = korva.okada(x, y, RECTS, 3e10, 3e10), korva.okada(x, y, with_zero, 3e10, 3e10)
    np.testing.assert_array_equal(a.disp, b.disp)
    np.testing.assert_array_equal(a.strain, b.strain)
    u0, _ = korva.dc3d(2 / 3, 1.0, 2.0, -1.0, 4, 70, 0, 3, -2, 0, 1, 0.5)
    u1, _ = korva.dc3d(2 / 3, 1.0, 2.0, -1.0, 4, 70, 0, 3, -2, 0, 1, 0.5, disl3=0.0)
    np.testing.assert_array_equal(u0, u1)
    with pytest.raises(ValueError, match="opening is not finite"):
        korva.okada(x, y, [1, 0, 0, 1e3, 1e3, 1e3, 0, 45, 90, math.nan], 3e10, 3e10)
    with pytest.raises(ValueError, match="disl3"):
        korva.dc3d(2 / 3, 1.0, 2.0, -1.0, 4, 70, 0, 3, -2, 0, 1, 0.5, disl3=math.inf)
    with pytest.raises(ValueError, match="pot4"):
        korva.dc3d0(2 / 3, 1.0, 2.0, -1.0, 4, 70, 1, 0, pot4=1e39)
