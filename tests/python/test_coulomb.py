"""Coulomb stress through Python: the uniaxial worked example by hand, the plane
described from its other side, the optimal planes at atan(1/friction)/2 to the
compression of a uniaxial field (a cone: the angle is what is fixed) and at the
one orientation of a triaxial field, and the korva-coulomb program's table."""

import math
import subprocess

import numpy as np
import pytest

import korva
from conftest import data_lines, e12_4, fields_of, program

P = 1e7  # Pa


def normal_of(strike, dip):
    """The plane's normal, out of the footwall into the hanging wall (x north, y east, z down)."""
    f, d = np.radians(strike), np.radians(dip)
    return np.stack([-np.sin(f) * np.sin(d), np.cos(f) * np.sin(d), -np.cos(d)], axis=-1)


def slip_of(strike, dip, rake):
    f, d, r = np.radians(strike), np.radians(dip), np.radians(rake)
    s = np.stack([np.cos(f), np.sin(f), np.zeros_like(f)], axis=-1)
    down = np.stack([-np.sin(f) * np.cos(d), np.cos(f) * np.cos(d), np.sin(d)], axis=-1)
    return np.cos(r)[..., None] * s - np.sin(r)[..., None] * down


def six(t):
    """A 3 x 3 tensor as Sxx, Syy, Szz, Sxy, Syz, Szx."""
    return np.array([t[0, 0], t[1, 1], t[2, 2], t[0, 1], t[1, 2], t[2, 0]])


def rotation(seed):
    q, _ = np.linalg.qr(np.random.default_rng(seed).normal(size=(3, 3)))
    return q * np.sign(np.linalg.det(q))


@pytest.mark.parametrize("skempton", [0.0, 0.5])
def test_uniaxial_compression_on_thrusts_by_hand(skempton):
    # Compression P along north on thrusts striking east and dipping delta to
    # the south: shear = P sin(2 delta)/2, normal = -P sin^2(delta), and the
    # pore pressure rises by B P/3 (the mean stress is -P/3).
    dips = np.array([0.0, 10.0, 29.5, 45.0, 60.0, 80.0, 90.0])
    c = korva.coulomb(np.tile([-P, 0, 0, 0, 0, 0], (dips.size, 1)), 90.0, dips, 90.0, friction=0.6,
                      skempton=skempton)
    d = np.radians(dips)
    np.testing.assert_allclose(c.shear, P * np.sin(2 * d) / 2, rtol=0, atol=1e-9 * P)
    np.testing.assert_allclose(c.normal, -P * np.sin(d) ** 2, rtol=0, atol=1e-9 * P)
    np.testing.assert_allclose(c.cfs, c.shear + 0.6 * (c.normal + skempton * P / 3), rtol=0, atol=1e-9 * P)
    # At the optimal dip, atan(1/0.6)/2 = 29.52 degrees, ΔCFS = P (sqrt(1 + 0.36) - 0.6)/2 = 2.831 MPa.
    best = math.degrees(math.atan(1 / 0.6)) / 2
    top = korva.coulomb([-P, 0, 0, 0, 0, 0], 90, best, 90, 0.6)
    assert top.cfs == pytest.approx(P * (math.sqrt(1.36) - 0.6) / 2, rel=1e-12)
    assert float(top.cfs) == pytest.approx(2.831e6, abs=500)


def test_the_plane_described_from_its_other_side():
    rng = np.random.default_rng(7)
    n = 200
    stress = rng.normal(scale=1e6, size=(n, 6))
    strike, dip, rake = rng.uniform(0, 360, n), rng.uniform(0, 90, n), rng.uniform(-180, 180, n)
    a = korva.coulomb(stress, strike, dip, rake, 0.4, 0.3)
    b = korva.coulomb(stress, strike + 180, 180 - dip, -rake, 0.4, 0.3)
    for name in ("shear", "normal", "cfs"):
        np.testing.assert_allclose(getattr(b, name), getattr(a, name), rtol=0, atol=1e-9 * 1e6, err_msg=name)
    # One orientation per station is the same as one call per orientation.
    for i in (0, 57, 199):
        one = korva.coulomb(stress[i], strike[i], dip[i], rake[i], 0.4, 0.3)
        assert (float(one.shear), float(one.cfs)) == (a.shear[i], a.cfs[i])
    # The stations' shape is kept, orientations broadcast against it.
    grid = korva.coulomb(stress.reshape(20, 10, 6), strike[:10], 45.0, 90.0, 0.4)
    assert grid.cfs.shape == (20, 10)


@pytest.mark.parametrize("friction", [0.0, 0.4, 0.85])
@pytest.mark.parametrize("sign", [-1, 1], ids=["compression", "tension"])
def test_uniaxial_fields_give_planes_at_the_optimal_angle(friction, sign):
    theta = math.atan(1 / friction) / 2 if friction > 0 else math.pi / 4
    axes = [np.array([1.0, 0, 0]), np.array([0, 0, 1.0]), np.array([0.6, 0, 0.8]),
            np.array([1.0, 2.0, -2.0]) / 3, rotation(3)[:, 0]]
    for a in axes:
        regional = six(sign * P * np.outer(a, a))
        p = korva.optimal_planes(np.zeros((1, 6)), regional, friction)
        n = normal_of(p.strike[0], p.dip[0])
        u = slip_of(p.strike[0], p.dip[0], p.rake[0])
        # Compression: the planes make the angle theta with the axis of
        # compression; tension: 90 - theta with the axis of tension, whose
        # plane normal to it is the greatest compression's cone.
        angle = theta if sign < 0 else math.pi / 2 - theta
        np.testing.assert_allclose(np.abs(n @ a), math.sin(angle), atol=1e-12, err_msg=str(a))
        # The slip lies in the plane of the axis and the normal, and the
        # total field's shear drives it (positive on both planes).
        total = sign * P * np.outer(a, a)
        shear = np.einsum("ki,ij,kj->k", u, total, n)
        assert np.all(shear > 0)
        np.testing.assert_allclose(np.abs(np.cross(n, u) @ a), 0, atol=1e-12)


def test_a_triaxial_field_has_one_pair_of_optimal_planes():
    friction = 0.6
    theta = math.atan(1 / friction) / 2
    s1, s2, s3 = -3e7, -1.8e7, -0.5e7  # tension positive: s1 the greatest compression
    for seed in range(6):
        R = rotation(seed)
        e1, e2, e3 = R[:, 0], R[:, 1], R[:, 2]
        regional = R @ np.diag([s1, s2, s3]) @ R.T
        change = np.array([[2e4, -1e4, 3e3, 5e3, -2e3, 1e4]])
        total = regional + np.array([[change[0, 0], change[0, 3], change[0, 5]],
                                     [change[0, 3], change[0, 1], change[0, 4]],
                                     [change[0, 5], change[0, 4], change[0, 2]]])
        p = korva.optimal_planes(change, six(regional), friction, skempton=0.4)
        n = normal_of(p.strike[0], p.dip[0])
        # The total field's own axes, computed here: the change turns them a little.
        w, v = np.linalg.eigh(total)
        f1, f2, f3 = v[:, 0], v[:, 1], v[:, 2]
        assert abs(f2 @ e2) > 0.999
        expected = [math.sin(theta) * f1 + math.cos(theta) * f3, math.sin(theta) * f1 - math.cos(theta) * f3]
        for normal in n:
            assert max(abs(normal @ e) for e in expected) == pytest.approx(1, abs=1e-12), seed
        assert abs(abs(n[0] @ expected[0]) - abs(n[1] @ expected[0])) > 0.1  # the two planes, one each
        # On them the total field's Coulomb stress is the greatest any plane has.
        c = korva.coulomb(np.tile(six(total), (2, 1)), p.strike[0], p.dip[0], p.rake[0], friction)
        best = (w[2] - w[0]) / 2 * math.sqrt(1 + friction ** 2) + friction * (w[0] + w[2]) / 2
        np.testing.assert_allclose(c.cfs, best, rtol=1e-12)
        # The change's ΔCFS is the same on both planes; the orientation does not
        # depend on B nor on an isotropic pressure added to the regional field.
        assert p.cfs[0, 0] == pytest.approx(p.cfs[0, 1], rel=1e-9)
        q = korva.optimal_planes(change, six(regional - 5e7 * np.eye(3)), friction, skempton=0.0)
        np.testing.assert_allclose(q.strike, p.strike, atol=1e-9)
        np.testing.assert_allclose(q.dip, p.dip, atol=1e-9)


def test_an_isotropic_field_has_no_optimal_plane():
    p = korva.optimal_planes([0, 0, 0, 0, 0, 0], [-1e7, -1e7, -1e7, 0, 0, 0], 0.6)
    assert p.cfs.shape == (2,) and np.all(np.isnan(p.cfs)) and np.all(np.isnan(p.strike))


def test_the_programs_table_from_the_same_stresses(examples, tmp_path, monkeypatch):
    monkeypatch.chdir(examples)
    out = tmp_path / "cfs.dat"
    subprocess.run([program("KORVA_COULOMB_BINARY"), "--input", "examples/coulomb.inp", "--receiver", "0", "30", "90",
                    "--friction", "0.4", "--skempton", "0.5", "--out", str(out)], check=True,
                   stdout=subprocess.DEVNULL)
    r = korva.run("examples/coulomb.inp")
    c = korva.coulomb(r.stress, 0, 30, 90, 0.4, 0.5)
    assert korva.read_table(out).labels == ["X_m", "Y_m", "Shear_Pa", "Normal_Pa", "CFS_Pa"]
    for i, line in enumerate(data_lines(out)):
        assert fields_of(line)[2:] == [e12_4(c.shear[i]), e12_4(c.normal[i]), e12_4(c.cfs[i])], i
