"""Point sources and openings in the layered model: every homogeneous point
source (tensile, Mogi, any moment tensor, a catalogue CMT through the frame
change) equals the superposition of one-layer korva-grn tables with the
explosion table, at grid nodes where the interpolation is exact; the tables
and constants korva-grn --explosion writes read back; three-table runs
unchanged; and the refusals of what the tables cannot represent."""

import subprocess

import numpy as np
import pytest

import korva
from conftest import program

# vp = 2 vs: lambda = 2 mu (lambda != mu, so that no mix-up of the two hides).
RHO, VP, VS = 2700.0, 6000.0, 3000.0
MU = RHO * VS**2
LAM = RHO * (VP**2 - 2 * VS**2)
GRID = dict(r=(0, 40e3, 161), zs=(500, 10500, 41))  # steps of 250 m
DEPTH = 4000.0  # a grid depth


@pytest.fixture(scope="module")
def one_layer():
    return korva.layered_tables([[0, VP, VS, RHO]], 0.0, explosion=True, **GRID)


def node_stations():
    """Stations at whole distance steps from the origin (beyond three), on
    azimuths all round: the tables are then read at their nodes."""
    r = 250.0 * np.arange(4, 150)
    az = np.radians(np.arange(r.size) * 37.0)
    return r * np.cos(az), r * np.sin(az)


def assert_fields_agree(got, want):
    """Each value within 1e-5 of itself or 1e-6 of its column's largest."""
    for name in ("disp", "strain", "tilt"):
        a, b = getattr(want, name), getattr(got, name)
        scale = np.abs(a).max(axis=0)
        floor = 1e-6 * np.maximum(scale, 1e-6 * scale.max())
        bad = np.abs(b - a) > np.maximum(1e-5 * np.abs(a), floor)
        assert not bad.any(), f"{name}: {np.argwhere(bad)[:5]}"


CMT = [0.0, 0.0, DEPTH, 1.8e16, -0.6e16, -1.2e16, 0.9e16, -0.4e16, 1.3e16]  # Mrr Mtt Mpp Mrt Mrp Mtp, trace 0

CASES = {
    "tensor with a trace": (korva.moment_tensors, korva.moment_tensors_layered,
                            [0.0, 0.0, DEPTH, 1e15, -2e15, 3e15, 0.5e15, -0.7e15, 1.1e15], {}),
    "catalogue CMT": (korva.moment_tensors, korva.moment_tensors_layered, CMT, {"m_order": "rtp"}),
    "Mogi": (korva.mogi, korva.mogi_layered, [0.0, 0.0, DEPTH, 2e6], {}),
    "deflation": (korva.mogi, korva.mogi_layered, [0.0, 0.0, DEPTH, -5e5], {}),
    "sill": (korva.point_openings, korva.point_openings_layered, [0.0, 0.0, DEPTH, 1e6, 0.0, 0.0], {}),
    "dike": (korva.point_openings, korva.point_openings_layered, [0.0, 0.0, DEPTH, 3e5, 30.0, 75.0], {}),
}


@pytest.mark.parametrize("case", list(CASES))
def test_point_sources_equal_the_one_layer_tables(one_layer, case):
    homogeneous, layered, source, extra = CASES[case]
    x, y = node_stations()
    want = homogeneous(x, y, [source], LAM, MU, **extra)
    got = layered(x, y, [source], one_layer, **extra)
    assert got.nwarn == 0
    assert_fields_agree(got, want)


def test_mogi_at_the_surface_with_poisson_ratio_0_3():
    # lambda = 1.5 mu gives nu = 0.3; uz is positive down, so uplift is negative.
    mu = 3e10
    t = korva.halfspace_tables(1.5 * mu, mu, 0.0, explosion=True, **GRID)
    x, y = node_stations()
    dv, d = 1e6, DEPTH
    got = korva.mogi_layered(x, y, [0.0, 0.0, d, dv], t)
    r = np.hypot(x, y)
    R3 = (r**2 + d**2) ** 1.5
    np.testing.assert_allclose(got.disp[:, 2], -0.7 * dv * d / (np.pi * R3), rtol=1e-5)
    np.testing.assert_allclose(np.hypot(got.disp[:, 0], got.disp[:, 1]), 0.7 * dv * r / (np.pi * R3), rtol=1e-5)


def test_a_rectangle_that_opens_is_its_point_opening_and_its_unit_response(one_layer):
    x, y = node_stations()
    # A point rectangle: the opening is its tensile potency, as a point's slip is its potency.
    rect = [0.0, 0.0, 0.0, DEPTH, 0.0, 0.0, 30.0, 75.0, 0.0, 3e5]
    a = korva.layered(x, y, [rect], one_layer)
    b = korva.point_openings_layered(x, y, [0.0, 0.0, DEPTH, 3e5, 30.0, 75.0], one_layer)
    np.testing.assert_allclose(a.disp, b.disp, rtol=1e-14, atol=1e-14 * np.abs(b.disp).max())
    area = [0.5, 0.0, 0.0, 3000.0, 2000.0, 1500.0, 30.0, 75.0, 20.0, 1.0]
    g = korva.unit_responses_layered(x, y, [area], one_layer, opening=True)
    assert g.shape == (x.size, 1, 3, 3)
    opening_only = korva.layered(x, y, [area[:8] + [0.0, 1.0]], one_layer)
    opening_only_slip0 = korva.layered(x, y, [[0.0] + area[1:9] + [1.0]], one_layer)
    np.testing.assert_array_equal(g[:, 0, 2, :], opening_only_slip0.disp)
    # Slip and opening superpose: the sum of the unit responses is the run.
    both = korva.layered(x, y, [area], one_layer)
    rake = np.radians(20.0)
    combined = 0.5 * (np.cos(rake) * g[:, 0, 0] + np.sin(rake) * g[:, 0, 1]) + g[:, 0, 2]
    np.testing.assert_allclose(both.disp, combined, rtol=1e-6, atol=1e-9 * np.abs(both.disp).max())
    assert not np.array_equal(opening_only.disp, both.disp)


def test_three_tables_run_as_before(one_layer):
    three = korva.layered_tables([[0, VP, VS, RHO]], 0.0, **GRID)
    assert not three.explosion and one_layer.explosion
    np.testing.assert_array_equal(three.values("cl"), one_layer.values("cl"))
    x, y = (v[:100] for v in node_stations())  # within the tables' distances of every patch
    rects = [[1.0, -2000.0, 1000.0, 1000.0, 6000.0, 4000.0, 20.0, 60.0, 110.0]]
    a, b = korva.layered(x, y, rects, three), korva.layered(x, y, rects, one_layer)
    for name in ("disp", "strain", "tilt"):
        np.testing.assert_array_equal(getattr(a, name), getattr(b, name))
    np.testing.assert_array_equal(korva.unit_responses_layered(x, y, rects, three),
                                  korva.unit_responses_layered(x, y, rects, one_layer))


def test_what_three_tables_cannot_represent_is_refused():
    three = korva.halfspace_tables(LAM, MU, 0.0, **GRID)
    x, y = node_stations()
    with pytest.raises(ValueError, match=r"rectangle 2 opens .*no explosion table"):
        korva.layered(x, y, [[1.0, 0, 0, 1000.0, 1000.0, 1000.0, 0, 90.0, 0, 0.0],
                             [0.0, 0, 0, 1000.0, 1000.0, 1000.0, 0, 90.0, 0, -0.5]], three)
    with pytest.raises(ValueError, match=r"source 1 is a Mogi source .*no explosion table"):
        korva.mogi_layered(x, y, [0.0, 0.0, DEPTH, 1e6], three)
    with pytest.raises(ValueError, match=r"source 2 opens .*no explosion table"):
        korva.point_openings_layered(x, y, [[0.0, 0.0, DEPTH, 0.0, 0, 0], [0.0, 0.0, DEPTH, 1e6, 0, 0]], three)
    with pytest.raises(ValueError, match=r"source 1 is a moment tensor with a trace of 3e\+15"):
        korva.moment_tensors_layered(x, y, [0.0, 0.0, DEPTH, 1e15, 1e15, 1e15, 1e15, 0, 0], three)
    with pytest.raises(ValueError, match="explosion table"):
        korva.unit_responses_layered(x, y, [[1.0, 0, 0, 1000.0, 1000.0, 1000.0, 0, 90.0, 0]], three, opening=True)


def test_a_trace_of_rounding_is_dropped_with_a_note(one_layer):
    three = korva.halfspace_tables(LAM, MU, 0.0, **GRID)
    x, y = node_stations()
    m = np.array([0.0, 0.0, DEPTH, 2e15, -1.5e15, -0.5e15, 1e15, 0.3e15, -0.2e15])
    rounded = m.copy()
    rounded[3] += 1e11  # 3.6e-5 of the norm
    got = korva.moment_tensors_layered(x, y, [rounded], three)
    assert any("source 1: the trace 1e+11 N m" in line and "dropped" in line for line in got.lines)
    deviatoric = rounded.copy()
    deviatoric[3:6] -= 1e11 / 3
    assert_fields_agree(got, korva.moment_tensors_layered(x, y, [deviatoric], one_layer))


@pytest.fixture(scope="module")
def grn_files(tmp_path_factory):
    d = tmp_path_factory.mktemp("grn")
    model = d / "one.mod"
    model.write_text(f"0 {VP} {VS} {RHO}\n")
    subprocess.run([program("KORVA_GRN_BINARY"), str(model), "--zrec", "0", "--r", "0", "40000", "161", "--zs", "500",
                    "10500", "41", "--out", str(d), "--explosion", "--names", "a.dat", "b.dat", "c.dat", "e.dat"],
                   check=True, stdout=subprocess.DEVNULL)
    return d


def test_the_files_of_korva_grn_explosion_read_back(grn_files, one_layer):
    assert (grn_files / "sources.dat").is_file()
    f = korva.read_green_tables(grn_files, "a.dat", "b.dat", "c.dat", ex="e.dat")
    assert f.explosion and f.source_constants
    assert korva.Tables.columns("ex") == korva.Tables.columns("cl")
    np.testing.assert_allclose(f.values("ex"), one_layer.values("ex"), rtol=5.0001e-9, atol=0)
    x, y = node_stations()
    got = korva.mogi_layered(x, y, [0.0, 0.0, DEPTH, 2e6], f)
    want = korva.mogi_layered(x, y, [0.0, 0.0, DEPTH, 2e6], one_layer)
    np.testing.assert_allclose(got.disp, want.disp, rtol=1e-7, atol=1e-8 * np.abs(want.disp).max())
    # Without the fourth table and without the constants file.
    plain = korva.read_green_tables(grn_files, "a.dat", "b.dat", "c.dat")
    assert not plain.explosion and plain.source_constants
    (grn_files / "sources.dat").rename(grn_files / "kept.dat")
    try:
        bare = korva.read_green_tables(grn_files, "a.dat", "b.dat", "c.dat", ex="e.dat")
        with pytest.raises(ValueError, match="source 1 is a moment tensor in N m.*source constants"):
            korva.moment_tensors_layered(x, y, CMT, bare, m_order="rtp")
    finally:
        (grn_files / "kept.dat").rename(grn_files / "sources.dat")


def test_an_explosion_table_of_another_grid_is_refused(grn_files, tmp_path):
    other = tmp_path / "e.dat"
    text = (grn_files / "e.dat").read_text().splitlines(keepends=True)
    header = next(i for i, line in enumerate(text) if not line.startswith("#"))
    values = text[header].split()
    values[8] = "2.5e10"  # mu
    text[header] = " ".join(values) + "\n"
    other.write_text("".join(text))
    with pytest.raises(ValueError, match="different Lame const"):
        korva.read_green_tables(grn_files, "a.dat", "b.dat", "c.dat", ex=other)


def test_a_dike_converges_on_okadas_finite_tensile_source():
    # A dipping dike with slip and opening: the layered route's point sources
    # (their explosion weights and deviatoric potencies) against the closed
    # form of the finite rectangle, second order in the grid step.
    rect = [0.5, -5e3, -3e3, 1e3, 1e4, 1.2e4, 20, 70, 70, 2.0]
    g = np.linspace(-20e3, 20e3, 41)
    x, y = g[:, None], g[None, :]
    exact = korva.okada(x, y, rect, LAM, MU)
    error = {}
    for step in (500.0, 250.0):
        t = korva.halfspace_tables(LAM, MU, 0.0, r=(0, 60e3, int(60e3 / step) + 1),
                                   zs=(0, 20e3, int(20e3 / step) + 1), explosion=True)
        r = korva.layered(x, y, rect, t)
        assert r.nwarn == 0
        error[step] = [np.abs(getattr(r, f) - getattr(exact, f)).max() / np.abs(getattr(exact, f)).max()
                       for f in ("disp", "strain", "tilt")]
    assert error[250.0][0] < 0.01
    for coarse, fine in zip(error[500.0], error[250.0]):
        assert coarse / fine > 3, error
