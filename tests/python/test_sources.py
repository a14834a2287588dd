"""Point sources of the homogeneous half-space: moment tensors (also in the
catalogue's order), Mogi sources and point openings, against closed forms
and against the rectangles they are made of; their bad input; the unit
response of an opening."""

import math

import numpy as np
import pytest

import korva

MU = 3e10
NU = 0.3
LAM = 2 * MU * NU / (1 - 2 * NU)  # Poisson's ratio 0.3: lam = 1.5 mu
DEG = math.pi / 180


def grid():
    g = np.linspace(-8000, 8000, 17)
    x, y = np.meshgrid(g, g + 350, indexing="ij")
    return x.ravel(), y.ravel()


def test_mogi_at_the_surface_is_the_closed_form():
    # ur = (1 - nu) dV r/(pi R^3), uz = -(1 - nu) dV d/(pi R^3) (uz down).
    x, y = grid()
    d, dv = 2500.0, 2e6
    r = korva.mogi(x, y, [300.0, -200.0, d, dv], LAM, MU)
    dx, dy = x - 300, y + 200
    big_r3 = (dx**2 + dy**2 + d**2) ** 1.5
    f = (1 - NU) * dv / (math.pi * big_r3)
    scale = (1 - NU) * dv / (math.pi * d**2)  # the largest value, above the source
    np.testing.assert_allclose(r.disp[:, 0], f * dx, rtol=0, atol=2e-7 * scale)
    np.testing.assert_allclose(r.disp[:, 1], f * dy, rtol=0, atol=2e-7 * scale)
    np.testing.assert_allclose(r.disp[:, 2], -f * d, rtol=0, atol=2e-7 * scale)
    # Free surface: the vertical tractions vanish.
    assert np.max(np.abs(r.stress[:, [2, 4, 5]])) < 1e-5 * np.max(np.abs(r.stress))
    # Deflation is the negative.
    np.testing.assert_array_equal(korva.mogi(x, y, [300.0, -200.0, d, -dv], LAM, MU).disp, -r.disp)


def aki_richards(m0, strike, dip, rake):
    """The moment tensor of a double couple (x north, y east, z down)."""
    f, d, l = strike * DEG, dip * DEG, rake * DEG
    sd, cd, s2d, c2d = math.sin(d), math.cos(d), math.sin(2 * d), math.cos(2 * d)
    sl, cl = math.sin(l), math.cos(l)
    mxx = -m0 * (sd * cl * math.sin(2 * f) + s2d * sl * math.sin(f) ** 2)
    mxy = m0 * (sd * cl * math.cos(2 * f) + 0.5 * s2d * sl * math.sin(2 * f))
    mxz = -m0 * (cd * cl * math.cos(f) + c2d * sl * math.sin(f))
    myy = m0 * (sd * cl * math.sin(2 * f) - s2d * sl * math.cos(f) ** 2)
    myz = -m0 * (cd * cl * math.sin(f) - c2d * sl * math.cos(f))
    mzz = m0 * s2d * sl
    return mxx, myy, mzz, mxy, myz, mxz


@pytest.mark.parametrize("strike, dip, rake", [(30, 60, 90), (200, 45, -30), (75, 80, 170), (0, 30, 0)])
def test_a_double_couple_tensor_is_the_point_rectangle_of_its_mechanism(strike, dip, rake):
    # The textbook tensor of the mechanism, as a moment tensor and in the
    # catalogue's order (r, theta, phi = up, south, east), against the
    # point rectangle of potency M0/mu with that strike, dip and rake.
    x, y = grid()
    m0, depth = 4e16, 3000.0
    mxx, myy, mzz, mxy, myz, mxz = aki_richards(m0, strike, dip, rake)
    point = korva.okada(x, y, [m0 / MU, 100.0, -50.0, depth, 0, 0, strike, dip, rake], LAM, MU)
    tensor = korva.moment_tensors(x, y, [100.0, -50.0, depth, mxx, myy, mzz, mxy, myz, mxz], LAM, MU)
    # Mrr = Mzz, Mtt = Mxx, Mpp = Myy, Mrt = Mxz, Mrp = -Myz, Mtp = -Mxy.
    rtp = korva.moment_tensors(x, y, [100.0, -50.0, depth, mzz, mxx, myy, mxz, -myz, -mxy], LAM, MU, m_order="rtp")
    for r in (tensor, rtp):
        for name in ("disp", "strain", "tilt"):
            a, b = getattr(r, name), getattr(point, name)
            # float32 kernels and the degree factor of the route: ~1e-6.
            np.testing.assert_allclose(a, b, rtol=0, atol=2e-6 * np.max(np.abs(b)), err_msg=name)


def test_an_isotropic_tensor_is_a_mogi_source_and_a_point_opening_is_its_rectangle():
    x, y = grid()
    dv = 1e6
    k = (LAM + 2 * MU) * dv
    iso = korva.moment_tensors(x, y, [0.0, 0.0, 2000.0, k, k, k, 0, 0, 0], LAM, MU)
    mogi = korva.mogi(x, y, [0.0, 0.0, 2000.0, dv], LAM, MU)
    np.testing.assert_array_equal(iso.disp, mogi.disp)
    # A point opening is the point rectangle of that opening (same bits),
    # and the far field of a small rectangle opening by potency / area.
    p = korva.point_openings(x, y, [0.0, 0.0, 2000.0, 50.0, 40, 65], LAM, MU)
    rect = korva.okada(x, y, [0, 0.0, 0.0, 2000.0, 0, 0, 40, 65, 0, 50.0], LAM, MU)
    np.testing.assert_array_equal(p.disp, rect.disp)
    a = 5.0  # a 10 m square centred on the point: corner at -a along strike, +a up dip
    s, c, sd, cd = math.sin(40 * DEG), math.cos(40 * DEG), math.sin(65 * DEG), math.cos(65 * DEG)
    xs = -a * c + a * cd * (-s) * -1
    ys = -a * s + a * cd * c * -1
    small = korva.okada(x, y, [0, xs, ys, 2000.0 - a * sd, 2 * a, 2 * a, 40, 65, 0, 50.0 / (2 * a) ** 2], LAM, MU)
    np.testing.assert_allclose(small.disp, p.disp, rtol=0, atol=1e-4 * np.max(np.abs(p.disp)))


def test_station_at_a_point_source_receives_nothing_from_it_and_is_flagged():
    r = korva.point_openings([0.0, 1000.0], [0.0, 0.0], [0.0, 0.0, 1e-3, 10.0, 0, 90], LAM, MU, depth=1e-3)
    assert np.all(r.disp[0] == 0) and np.any(r.disp[1] != 0)
    # One pair of a station and a point source for each point rectangle of
    # the opening at that station; no warning.
    flagged = [(w.kind, w.warning) for w in r.warnings]
    assert flagged == [("at_point_source", False)] and r.warnings[0].count >= 1
    assert r.nwarn == 0
    clear = korva.point_openings([1000.0], [0.0], [0.0, 0.0, 1e-3, 10.0, 0, 90], LAM, MU, depth=1e-3)
    assert clear.warnings == []


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: korva.mogi(0, 0, [0, 0, 0.0, 1e6], LAM, MU), r"sources\[0\]: source 1: depth 0 m"),
        (lambda: korva.mogi(0, 0, [[0, 0, 1e3, 1e6], [0, 0, -5, 1e6]], LAM, MU), r"source 2: depth -5 m"),
        (lambda: korva.mogi(0, 0, [0, 0, 1e3, math.nan], LAM, MU), r"source 1: dV is not finite"),
        (lambda: korva.moment_tensors(0, 0, [0, 0, 1e3, 1, 2, 3, 4, 5], LAM, MU), r"shape \(n, 9\)"),
        (lambda: korva.moment_tensors(0, 0, [0, 0, 1e3, 1, 2, 3, 4, 5, math.inf], LAM, MU), r"Mzx is not finite"),
        (lambda: korva.moment_tensors(0, 0, [0, 0, 1e3, 1, 2, 3, 4, 5, math.inf], LAM, MU, m_order="rtp"),
         r"Mtp is not finite"),
        (lambda: korva.moment_tensors(0, 0, [0, 0, 1e3, 1, 2, 3, 4, 5, 6], LAM, MU, m_order="zyx"), r"m_order"),
        (lambda: korva.point_openings(0, 0, [0, 0, 1e3, 1.0, math.nan, 90], LAM, MU), r"strike is not finite"),
    ],
)
def test_bad_sources_are_refused_naming_the_source_and_the_value(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_the_unit_response_of_an_opening_is_the_route_for_that_opening():
    x, y = grid()
    rects = np.array([
        [1.0, -3000, -1000, 1000, 6000, 4000, 25, 35, 80, 0.0],
        [1.0, 1000, 2000, 0, 5000, 4000, 300, 90, 180, 0.7],  # its own opening is not used
        [1e-3, 500, -3000, 3000, 4000, 0, 70, 45, 30, 0.0],   # a line
        [3e6, 2000, -2000, 4000, 0, 0, 10, 50, 60, 0.0],      # a point
    ])
    g = korva.unit_responses(x, y, rects, LAM, MU, opening=True)
    assert g.shape == (x.size, 4, 3, 3)
    two = korva.unit_responses(x, y, rects[:, :9], LAM, MU)
    np.testing.assert_array_equal(g[:, :, :2, :], two)
    for j, row in enumerate(rects):
        unit = row.copy()
        unit[0], unit[8], unit[9] = 0.0, 0.0, 1.0
        np.testing.assert_array_equal(g[:, j, 2, :], korva.okada(x, y, unit, LAM, MU).disp)
