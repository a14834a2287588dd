"""The slip inversion: exact recovery of a well-determined model, the fixed
synthetic case (GNSS and a quadtree-downsampled InSAR grid) recovered with
ABIC's and the L-curve's weights and ABIC's data variance, ABIC against the
marginal likelihood formed directly, the checkerboard against R m, the
posterior covariance against the scatter of noisy inversions, bounds and
rake windows, the Laplacian, the data readers and the refused inputs."""

import math
import os
import subprocess
import sys

import numpy as np
import pytest

import korva
from korva._invert import look_vector
from korva._invert._matrix import green_matrix

LAM = MU = 3.0e10


def gaussian_case(seed=1):
    """The fixed synthetic case: fault 40 km x 20 km, dip 60, top at 1 km,
    20 x 10 patches; a 2-D Gaussian slip of peak 2 m centred at 8 km depth;
    60 GNSS within 60 km (2 mm horizontal, 5 mm vertical); an 80 km x 80 km
    InSAR grid at 1 km (heading -12, incidence 39, 5 mm) downsampled by the
    quadtree."""
    rng = np.random.default_rng(seed)
    p = korva.patches([0, 0, 0, 1000, 40000, 20000, 90, 60, 90], 20, 10)
    along = (p.along + 0.5) * 2000
    down = (p.centres[:, 2] - 1000) / math.sin(math.radians(60))
    s = 2.0 * np.exp(-0.5 * (((along - 20000) / 6000) ** 2 + ((down - 7000 / math.sin(math.radians(60))) / 4000) ** 2))
    slip = np.column_stack([0.3 * s, s])
    n = 60
    r, th = 60000 * np.sqrt(rng.uniform(0, 1, n)), rng.uniform(0, 2 * np.pi, n)
    gx, gy = r * np.cos(th), 20000 + r * np.sin(th)
    u = np.einsum("ijkc,jk->ic", korva.unit_responses(gx, gy, p.rects, LAM, MU), slip)
    gnss = korva.gnss([f"s{i}" for i in range(n)], gx, gy, u[:, 1] + 0.002 * rng.standard_normal(n),
                      u[:, 0] + 0.002 * rng.standard_normal(n), -u[:, 2] + 0.005 * rng.standard_normal(n),
                      0.002, 0.002, 0.005)
    X, Y = np.meshgrid(np.arange(-40000, 40001, 1000.0), 20000 + np.arange(-40000, 40001, 1000.0), indexing="ij")
    le, ln, lu = look_vector(-12, 39)
    ug = np.einsum("ijkc,jk->ic", korva.unit_responses(X.ravel(), Y.ravel(), p.rects, LAM, MU), slip)
    los = (ug[:, 1] * le + ug[:, 0] * ln - ug[:, 2] * lu).reshape(X.shape) + 0.005 * rng.standard_normal(X.shape)
    grid = korva.insar(X, Y, los, le, ln, lu, 0.005)
    # A threshold twice the pixel noise: the splits follow the signal, not
    # the noise (splitting where the noise happens to be large biases the
    # parts' means away from it).
    return p, slip, gnss, korva.quadtree(grid, 0.01, 2000, 16000)


def small_case(n_side=7, seed=3):
    """A 10 km x 6 km fault in 4 x 3 patches under a 7 x 7 grid of GNSS
    stations: 24 parameters, 147 observations."""
    rng = np.random.default_rng(seed)
    p = korva.patches([0, -5000, 0, 2000, 10000, 6000, 0, 45, 90], 4, 3)
    x, y = np.meshgrid(np.linspace(-15000, 15000, n_side), np.linspace(-15000, 15000, n_side))
    x, y = x.ravel(), y.ravel()
    m = rng.uniform(-1, 1, (len(p), 2))
    u = np.einsum("ijkc,jk->ic", korva.unit_responses(x, y, p.rects, LAM, MU), m)
    names = [f"g{i}" for i in range(x.size)]
    data = korva.gnss(names, x, y, u[:, 1], u[:, 0], -u[:, 2], 0.002, 0.002, 0.005)
    return p, m, data


def mw_of(slip, p):
    return (2 / 3) * (math.log10(np.sum(MU * np.hypot(slip[:, 0], slip[:, 1]) * p.areas)) - 9.1)


def test_look_vector_is_the_problem_files_convention():
    # A right-looking radar flying at heading -12 with incidence 39.
    np.testing.assert_allclose(look_vector(-12, 39), (-0.6155, -0.1308, 0.7771), atol=1e-4)
    e, n, u = look_vector(-12, 39, look="left")
    assert e > 0 and n > 0 and u > 0


def test_exact_recovery_without_smoothing():
    p, m, data = small_case()
    # The observations are the unit responses projected by hand (east = uy,
    # north = ux, up = -uz): also a check of the sets' projections.
    g = green_matrix([data], p, LAM, MU, None, 2, None)
    w = 1 / data.sigma
    cond = np.linalg.cond((g * w[:, None]).T @ (g * w[:, None]))
    print(f"cond(GᵀWG) = {cond:.3g}, N = {len(data)}, M = {g.shape[1]}")
    assert len(data) >= 3 * g.shape[1] and cond < 1e6
    res = korva.invert(data, p, LAM, MU, smoothing=0.0)
    assert np.max(np.abs(res.slip - m)) <= 1e-8 * np.max(np.abs(m))
    assert res.vr == pytest.approx(1.0, abs=1e-12)
    assert not res.bounded


@pytest.fixture(scope="module")
def gaussian():
    return gaussian_case()


@pytest.mark.parametrize("smoothing", ["abic", "lcurve"])
def test_the_fixed_synthetic_case_is_recovered(gaussian, smoothing):
    p, slip, gnss, insar = gaussian
    res = korva.invert([gnss, insar], p, LAM, MU, smoothing=smoothing)
    rms = np.sqrt(np.mean((res.slip - slip) ** 2))
    print(f"{smoothing}: weight {res.smoothing:.3g}, rms {rms:.4f} m, Mw {res.mw:.3f} against {mw_of(slip, p):.3f}, "
          f"{len(insar)} InSAR points, sigma² {res.noise_variance:.3f}")
    assert rms <= 0.1 * 2.0
    assert abs(res.mw - mw_of(slip, p)) <= 0.05
    if smoothing == "abic":
        # sigma hat² = s(a2) / (N + P - M) with sigmas that are the noise's.
        assert res.noise_variance == pytest.approx(1.0, rel=0.1)
        w, v = res.curves["abic"]
        assert w[0] < res.smoothing < w[-1] and v.min() >= min(v) and len(w) <= 30
    else:
        w, rho, eta = res.curves["lcurve"]
        assert w[0] < res.smoothing < w[-1]
    assert 0.9 < res.fits[insar.name].vr <= 1 and 0.9 < res.fits[gnss.name].vr <= 1


def test_abic_differences_are_the_marginal_likelihoods():
    # With buried edges all round, LᵀL is of full rank (P = M) and the
    # marginal covariance of the data is sigma² (E⁻¹ + G (a2 LᵀL)⁻¹ Gᵀ);
    # -2 log p with sigma² at its maximum is N log(dᵀ S⁻¹ d) + log det S,
    # S = E⁻¹ + G (a2 LᵀL)⁻¹ Gᵀ, up to a constant: ABIC up to the same.
    p = korva.patches([0, -5000, 0, 3000, 10000, 6000, 0, 45, 90], 4, 3)
    _, _, data = small_case()
    rng = np.random.default_rng(5)
    noisy = data.copy_with(data.d + data.sigma * rng.standard_normal(len(data)))
    res = korva.invert(noisy, p, LAM, MU, smoothing="abic")
    from korva._invert._regularise import laplacian

    g = green_matrix([noisy], p, LAM, MU, None, 2, None)
    lap = laplacian(p, 2).toarray()
    n = len(noisy)

    def direct(a2):
        s = np.diag(noisy.sigma**2) + g @ np.linalg.inv(a2 * lap.T @ lap) @ g.T
        sign, logdet = np.linalg.slogdet(s)
        return n * math.log(noisy.d @ np.linalg.solve(s, noisy.d)) + logdet

    w, v = res.curves["abic"]
    k = np.argsort(np.abs(np.log(w / res.smoothing)))[:4]
    ours = v[k] - v[k[0]]
    theirs = np.array([direct(a) for a in w[k]]) - direct(w[k[0]])
    np.testing.assert_allclose(ours, theirs, atol=1e-6 * max(1.0, np.abs(theirs).max()))


def test_the_noise_free_checkerboard_is_r_times_the_board():
    p, _, data = small_case()
    out = korva.checkerboard(data, p, LAM, MU, size=(2, 1), noise=False, plot=False, smoothing=1e13)
    np.testing.assert_allclose(out["recovered"], out["resolved"], rtol=0, atol=1e-10)
    # Smoothing blurs: the board is not recovered exactly.
    assert np.max(np.abs(out["recovered"] - out["board"])) > 1e-3


def test_the_posterior_covariance_is_the_scatter_of_noisy_inversions():
    # No smoothing, absolute sigmas: C = (GᵀWG)⁻¹ is the estimator's
    # covariance. 200 seeded realisations; the sample standard deviation of
    # 200 draws has a relative error of about 5 %.
    p, m, data = small_case()
    rng = np.random.default_rng(11)
    first = korva.invert(data, p, LAM, MU, smoothing=0.0)
    draws = np.array([
        korva.invert(data.copy_with(data.d + data.sigma * rng.standard_normal(len(data))), p, LAM, MU,
                     smoothing=0.0).slip.ravel()
        for _ in range(200)
    ])
    np.testing.assert_allclose(draws.std(axis=0, ddof=1), np.sqrt(np.diag(first.covariance)), rtol=0.15)
    np.testing.assert_allclose(first.slip_std.ravel(), np.sqrt(np.diag(first.covariance)), rtol=1e-12)


def test_bounded_and_unbounded_agree_when_no_bound_is_active():
    p, m, data = small_case()
    free = korva.invert(data, p, LAM, MU, smoothing=1e12)
    boxed = korva.invert(data, p, LAM, MU, smoothing=1e12, bounds=(-10.0, 10.0))
    assert boxed.bounded and "unbounded" in boxed.covariance_label
    np.testing.assert_allclose(boxed.slip, free.slip, rtol=0, atol=1e-6 * np.abs(free.slip).max())
    # An active bound holds, and the bounded fit is no better than the free one.
    tight = korva.invert(data, p, LAM, MU, smoothing=1e12, bounds=(-0.5, 0.5))
    assert np.all(np.abs(tight.slip) <= 0.5 + 1e-9) and np.any(np.isclose(np.abs(tight.slip), 0.5))
    assert tight.misfit >= free.misfit


def test_the_rake_window_holds_when_active():
    p, _, data = small_case()
    # Data of oblique slip at rake 150; a window of 90 +- 30 must clip it.
    s = np.full(len(p), 1.0)
    m = np.column_stack([s * math.cos(math.radians(150)), s * math.sin(math.radians(150))])
    g = green_matrix([data], p, LAM, MU, None, 2, None)
    res = korva.invert(data.copy_with(g @ m.ravel()), p, LAM, MU, smoothing=1e11, rake=(90, 30))
    size = np.hypot(res.slip[:, 0], res.slip[:, 1])
    on = size > 1e-6
    assert on.sum() > len(p) // 2
    assert np.all((res.rake[on] >= 60 - 1e-6) & (res.rake[on] <= 120 + 1e-6))
    assert np.any(np.abs(res.rake[on] - 120) < 1e-3)  # the window's edge is reached


def test_ramps_are_fitted_and_given_back_in_the_problems_frame():
    p, m, data = small_case()
    x, y = np.meshgrid(np.linspace(-15000, 15000, 9), np.linspace(-15000, 15000, 9))
    x, y = x.ravel(), y.ravel()
    le, ln, lu = look_vector(-12, 39)
    u = np.einsum("ijkc,jk->ic", korva.unit_responses(x, y, p.rects, LAM, MU), m)
    plane = 0.01 + 2e-7 * x - 3e-7 * y
    los = u[:, 1] * le + u[:, 0] * ln - u[:, 2] * lu + plane
    ins = korva.insar(x, y, los, le, ln, lu, 0.003, ramp="plane")
    res = korva.invert([data, ins], p, LAM, MU, smoothing=0.0)
    ramp = res.ramps[ins.name]
    assert ramp["offset"] == pytest.approx(0.01, abs=1e-9)
    assert ramp["slope_x"] == pytest.approx(2e-7, abs=1e-13)
    assert ramp["slope_y"] == pytest.approx(-3e-7, abs=1e-13)
    np.testing.assert_allclose(res.fits[ins.name].ramp_part, plane, atol=1e-9)


def test_the_memory_map_gives_the_same_model():
    p, m, data = small_case()
    a = korva.invert(data, p, LAM, MU, smoothing=1e12)
    b = korva.invert(data, p, LAM, MU, smoothing=1e12, memory_limit=20000)
    assert isinstance(green_matrix([data], p, LAM, MU, None, 2, 20000), np.memmap)
    np.testing.assert_allclose(b.slip, a.slip, rtol=0, atol=1e-10 * np.abs(a.slip).max())


def test_the_laplacian_is_exact_for_quadratics_on_growing_rows():
    # The three-point form on uneven spacings is exact for a quadratic:
    # on interior patches the operator of f = (down-dip distance)² is 2.
    p = korva.patches([0, 0, 0, 5000, 10000, 12000, 30, 50, 90], 5, 6, growth=1.3)
    from korva._invert._regularise import laplacian

    lap = laplacian(p, 1)
    top = np.cumsum(np.concatenate([[0], [p.rects[j * 5, 5] for j in range(5)]]))
    centre = top + np.array([p.rects[j * 5, 5] for j in range(6)]) / 2
    f = centre[p.down] ** 2 + 0.0 * p.along
    inner = (p.down > 0) & (p.down < 5) & (p.along > 0) & (p.along < 4)
    np.testing.assert_allclose((lap @ f)[inner], 2.0, rtol=1e-9)
    # Linear along strike: zero on interior patches.
    g = (p.along * 2000.0) * (p.down > -1)
    np.testing.assert_allclose((lap @ g)[inner], 0.0, atol=1e-12)
    assert p.neighbours.shape == (4 * 6 + 5 * 5, 2)


def test_a_surface_edge_is_free_and_buried_edges_are_zero():
    from korva._invert._regularise import laplacian

    surface = korva.patches([0, 0, 0, 0, 6000, 4000, 0, 60, 90], 3, 2)
    buried = korva.patches([0, 0, 0, 2000, 6000, 4000, 0, 60, 90], 3, 2)
    ones = np.ones(6)
    # Uniform slip: zero roughness only inside, nothing at the surface edge;
    # buried edges pull it towards zero.
    ls, lb = laplacian(surface, 1) @ ones, laplacian(buried, 1) @ ones
    top_middle = 1  # patch (1, 0)
    assert lb[top_middle] < 0 and abs(ls[top_middle]) <= 1e-12 * abs(lb[top_middle])


def test_quadtree_keeps_flat_cells_whole_and_splits_at_a_step():
    x, y = np.meshgrid(np.arange(32) * 100.0, np.arange(32) * 100.0, indexing="ij")
    flat = korva.insar(x, y, np.zeros(x.shape), 0.0, 0.0, 1.0, 0.002)
    q = korva.quadtree(flat, 0.001, 200, 1600)
    assert len(q) == 4
    np.testing.assert_allclose(q.sigma, 0.002 / 16)
    step = korva.insar(x, y, np.where(y > 1150, 0.05, 0.0), 0.0, 0.0, 1.0, 0.002)
    s = korva.quadtree(step, 0.001, 200, 1600)
    assert len(s) > 4 and np.all(np.abs(s.d - np.round(s.d / 0.05) * 0.05) < 1e-12)
    # No-data pixels are left out.
    holes = korva.insar(x, y, np.where(x < 800, np.nan, 0.0), 0.0, 0.0, 1.0, 0.002)
    assert len(korva.quadtree(holes, 0.001, 200, 1600)) == 4


def test_readers_take_the_csv_and_netcdf_layouts(tmp_path):
    g = tmp_path / "gnss.csv"
    g.write_text("# stations\nname,x,y,ue,un,uu,se,sn,su\nA,1000,2000,0.01,0.02,,0.001,0.001,\n"
                 "B,-1000,500,0.00,-0.01,0.03,0.001,0.002,0.004\n")
    ds = korva.read_gnss(g)
    assert len(ds) == 5 and ds.labels[0] == "A:e"
    np.testing.assert_array_equal(ds.d, [0.01, 0.02, 0.0, -0.01, 0.03])
    i = tmp_path / "los.csv"
    i.write_text("x,y,los,sigma,los_e,los_n,los_u\n0,0,0.01,0.004,-0.6,-0.1,0.79\n")
    assert len(korva.read_insar(i, sign=-1)) == 1 and korva.read_insar(i, sign=-1).d[0] == -0.01
    netcdf4 = pytest.importorskip("netCDF4")
    path = tmp_path / "los.nc"
    with netcdf4.Dataset(path, "w", format="NETCDF3_64BIT_OFFSET") as f:
        f.createDimension("north", 3)
        f.createDimension("east", 4)
        f.createVariable("north", "f8", ("north",))[:] = [0, 100, 200]
        f.createVariable("east", "f8", ("east",))[:] = [0, 100, 200, 300]
        for k, v in (("los", 0.01), ("los_e", -0.6), ("los_n", -0.1), ("los_u", 0.79)):
            f.createVariable(k, "f8", ("north", "east"))[:] = np.full((3, 4), v)
    grid = korva.read_insar(path, sigma=0.003)
    assert len(grid) == 12 and grid.grid is not None and grid.x.max() == 200 and grid.y.max() == 300


@pytest.mark.parametrize(
    "change, words",
    [
        ({"sigma": 0.0}, "sigma must be > 0"),
        ({"weight": -1.0}, "weight must be >= 0, not -1.0"),
        ({"x": np.nan}, "has no position"),
        ({"covariance": (1e-6, -5.0)}, "range > 0"),
    ],
)
def test_bad_data_are_refused_naming_the_value(change, words):
    args = dict(x=np.array([0.0, 1000.0]), y=np.array([0.0, 0.0]), sigma=0.003, weight=1.0, covariance=None)
    for k, v in change.items():
        if k == "x":
            args["x"] = np.array([v, 1000.0])
        else:
            args[k] = v
    with pytest.raises(ValueError, match=words.replace("(", r"\(")):
        korva.insar(args["x"], args["y"], np.array([0.01, 0.02]), -0.6, -0.1, 0.79, args["sigma"],
                    weight=args["weight"], covariance=args["covariance"])


def test_bad_problems_are_refused():
    p, _, data = small_case()
    with pytest.raises(ValueError, match="unbounded"):
        korva.invert(data, p, LAM, MU, smoothing="abic", bounds=(0, 1))
    with pytest.raises(ValueError, match="memory_limit = 1000"):
        korva.invert(data, p, LAM, MU, memory_limit=1000)
    with pytest.raises(ValueError, match="lam and mu"):
        korva.invert(data, p)
    with pytest.raises(ValueError, match="n_down must be a whole number >= 1"):
        korva.patches([0, 0, 0, 1000, 1000, 1000, 0, 45, 0], 2, 0)
    x = np.arange(20001.0)
    with pytest.raises(ValueError, match="20001 points is more than the 20000"):
        korva.insar(x, x * 0, x * 0, 0, 0, 1, 0.01, covariance=(1e-6, 1000), name="big")


def test_a_far_point_is_still_fitted_and_listed():
    p, m, data = small_case()
    far = korva.gnss(["far"], [500000.0], [0.0], [0.001], [0.0], [0.0], 0.001, 0.001, 0.001, name="far")
    res = korva.invert([data, far], p, LAM, MU, smoothing=1e12)
    assert res.fits["far"].residual.shape == (3,) and res.fits["far"].residual[0] == pytest.approx(0.001, abs=1e-5)


def test_moment_from_the_rigidity_at_each_patch():
    p, m, data = small_case()
    res = korva.invert(data, p, LAM, MU, smoothing=0.0)
    assert res.moment == pytest.approx(np.sum(MU * np.hypot(m[:, 0], m[:, 1]) * p.areas), rel=1e-8)
    assert res.mw == pytest.approx((2 / 3) * (math.log10(res.moment) - 9.1))


def test_the_figures_draw(gaussian, tmp_path):
    pytest.importorskip("matplotlib")
    import matplotlib

    matplotlib.use("Agg")
    p, _, gnss, insar = gaussian
    res = korva.invert([gnss, insar], p, LAM, MU, smoothing="abic")
    from korva._invert import plot_abic, plot_fit, plot_map, plot_slip

    for fig in (plot_slip(res), plot_map(res), plot_fit(res, insar.name), plot_abic(res)):
        fig.savefig(tmp_path / "f.png")
    with pytest.raises(ValueError, match="L-curve"):
        from korva._invert import plot_lcurve

        plot_lcurve(res)


def test_the_problem_file_of_an_inversion_reproduces_its_predictions(tmp_path):
    binary = os.environ.get("KORVA_BINARY")
    if not binary:
        pytest.skip("KORVA_BINARY is not set: run through ctest")
    p, m, data = small_case()
    res = korva.invert(data, p, LAM, MU, smoothing=1e12)
    path = tmp_path / "model.toml"
    res.to_problem(path, output_directory="out")
    run = subprocess.run([binary, str(path)], capture_output=True, text=True)
    if run.returncode != 0 and "toml" in (run.stderr + run.stdout).lower() and not (tmp_path / "out").exists():
        pytest.skip(f"this korva does not run problem files: {run.stderr.strip()[:200]}")
    assert run.returncode == 0, run.stderr
    import csv

    with open(tmp_path / "out" / f"{data.name}.csv", newline="") as f:
        rows = list(csv.DictReader(r for r in f if not r.startswith("#")))
    u = np.array([[float(r["ue"]), float(r["un"]), float(r["uu"])] for r in rows])
    predicted = np.zeros(len(data))
    comp = {"e": 0, "n": 1, "u": 2}
    for k, (station, label) in enumerate(zip(data.station, data.labels)):
        predicted[k] = u[station, comp[label.split(":")[1]]]
    slip_part = res.fits[data.name].slip_part
    assert np.max(np.abs(predicted - slip_part)) <= 1e-6 * np.max(np.abs(slip_part))


TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "korva-invert")


def write_cli_problem(tmp_path, inversion):
    p, m, data = small_case()
    with open(tmp_path / "gnss.csv", "w") as f:
        f.write("name,x,y,ue,un,uu,se,sn,su\n")
        values = {label: v for label, v in zip(data.labels, data.d)}
        for i in range(data.x.size):
            n = f"g{i}"
            f.write(f"{n},{data.x[i]!r},{data.y[i]!r},{values[n + ':e']!r},{values[n + ':n']!r},{values[n + ':u']!r},"
                    "0.002,0.002,0.005\n")
    (tmp_path / "problem.toml").write_text(f"""format = 1
[earth]
model = "homogeneous"
lambda = {LAM!r}
mu = {MU!r}

[[rectangles]]
name = "main"
corner = [-5000.0, 0.0]
depth = 2000.0
length = 10000.0
width = 6000.0
strike = 0.0
dip = 45.0
strike_slip = 0.0
dip_slip = 1.0
patches = [4, 3]

[[stations]]
name = "one"
list = [[0.0, 0.0]]

[output]
directory = "out"

[inversion]
{inversion}
""")
    return p, m


def run_tool(tmp_path):
    return subprocess.run([sys.executable, TOOL, str(tmp_path / "problem.toml")], capture_output=True, text=True)


def test_the_command_line_inverts_a_problem_file(tmp_path):
    pytest.importorskip("matplotlib")
    p, m = write_cli_problem(tmp_path, 'data = [{ kind = "gnss", file = "gnss.csv" }]\nfaults = ["main"]\n'
                                       'smoothing = 0.0\noutputs = ["slip", "fit", "problem", "figures"]')
    run = run_tool(tmp_path)
    assert run.returncode == 0, run.stderr
    import csv

    with open(tmp_path / "out" / "slip.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    assert [r["name"] for r in rows] == [n.replace("fault", "main") for n in p.names]
    got = np.array([[float(r["strike_slip"]), float(r["dip_slip"])] for r in rows])
    np.testing.assert_allclose(got, m, rtol=0, atol=1e-6)
    for name in ("fit.csv", "model.toml", "slip.png", "map.png"):
        assert (tmp_path / "out" / name).exists(), name
    assert "wrote" in run.stderr


@pytest.mark.parametrize(
    "inversion, status, words",
    [
        ('data = [{ kind = "gnss", file = "gnss.csv" }]\nfaults = ["main"]\nsmothing = 1.0', 2, "smothing"),
        ('data = [{ kind = "gnss", file = "none.csv" }]\nfaults = ["main"]', 2, "none.csv"),
        ('data = [{ kind = "gnss", file = "gnss.csv", weight = -2.0 }]\nfaults = ["main"]', 1, "-2.0"),
        ('data = [{ kind = "gnss", file = "gnss.csv" }]\nfaults = ["other"]', 2, "other"),
    ],
)
def test_the_command_line_refuses_bad_sections(tmp_path, inversion, status, words):
    write_cli_problem(tmp_path, inversion)
    run = run_tool(tmp_path)
    assert run.returncode == status and words in run.stderr, run.stderr
    assert not (tmp_path / "out").exists()


def test_openings_are_recovered_and_kept_out_of_the_moment():
    p, m, data = small_case()
    rng = np.random.default_rng(4)
    b = rng.uniform(0, 0.5, len(p))
    u = np.einsum("ijkc,jk->ic", korva.unit_responses(data.x, data.y, p.rects, LAM, MU, opening=True),
                  np.column_stack([m, b]))
    gd = korva.gnss([f"g{i}" for i in range(data.x.size)], data.x, data.y, u[:, 1], u[:, 0], -u[:, 2],
                    0.002, 0.002, 0.005)
    res = korva.invert(gd, p, LAM, MU, smoothing=0.0, opening=True)
    np.testing.assert_allclose(res.opening, b, rtol=0, atol=1e-7)
    np.testing.assert_allclose(res.slip, m, rtol=0, atol=1e-7)
    assert res.opening_volume == pytest.approx(np.sum(b * p.areas), rel=1e-7)
    assert res.moment == pytest.approx(np.sum(MU * np.hypot(m[:, 0], m[:, 1]) * p.areas), rel=1e-7)


def test_layered_tables_give_the_homogeneous_model_and_their_rigidity():
    # Half-space tables of the same medium: the same model within the
    # tables' interpolation, and the moment from their source constants.
    p, m, data = small_case()
    tables = korva.halfspace_tables(LAM, MU, 0.0, (0.0, 40000.0, 401), (1000.0, 8000.0, 71))
    assert tables.source_constants
    res = korva.invert(data, p, tables=tables, smoothing=1e12)
    ref = korva.invert(data, p, LAM, MU, smoothing=1e12)
    np.testing.assert_allclose(res.slip, ref.slip, rtol=0, atol=0.005 * np.abs(ref.slip).max())
    assert res.moment == pytest.approx(np.sum(MU * np.hypot(res.slip[:, 0], res.slip[:, 1]) * p.areas), rel=1e-12)


def kruger_tmerc(lon, lat, lon0, lat0):
    """Transverse Mercator of WGS 84, scale 1, by Krüger's series to n⁴
    (Karney 2011, J. Geodesy 85, 475): (north, east) from the origin."""
    a, f = 6378137.0, 1 / 298.257223563
    n = f / (2 - f)
    alpha = [n / 2 - 2 * n**2 / 3 + 5 * n**3 / 16 + 41 * n**4 / 180, 13 * n**2 / 48 - 3 * n**3 / 5 + 557 * n**4 / 1440,
             61 * n**3 / 240 - 103 * n**4 / 140, 49561 * n**4 / 161280]
    big_a = a / (1 + n) * (1 + n**2 / 4 + n**4 / 64)
    e = 2 * math.sqrt(n) / (1 + n)

    def forward(lo, la):
        phi, lam = np.radians(la), np.radians(lo - lon0)
        t = np.sinh(np.arctanh(np.sin(phi)) - e * np.arctanh(e * np.sin(phi)))
        xi1, eta1 = np.arctan2(t, np.cos(lam)), np.arctanh(np.sin(lam) / np.sqrt(1 + t * t))
        xi, eta = xi1.copy(), eta1.copy()
        for j, c in enumerate(alpha, start=1):
            xi = xi + c * np.sin(2 * j * xi1) * np.cosh(2 * j * eta1)
            eta = eta + c * np.cos(2 * j * xi1) * np.sinh(2 * j * eta1)
        return big_a * xi, big_a * eta

    north, east = forward(np.asarray(lon, float), np.asarray(lat, float))
    north0, _ = forward(np.array([lon0]), np.array([lat0]))
    return north - north0, east


def test_geographic_positions_are_the_transverse_mercator_of_the_origin():
    lon = np.array([0.0, 0.0, 3.0, -2.5, 1.0, 3.8])
    lat = np.array([45.0, 45.09, 45.0, 46.0, 47.7, 43.0])
    try:
        ds = korva.gnss([f"p{i}" for i in range(6)], lon, lat, 0.0, 0.0, 0.0, 0.001, 0.001, 0.001,
                        coordinates={"origin": (0.0, 45.0)})
    except ValueError as e:
        if "PROJ" in str(e):
            pytest.skip(f"this build has no PROJ: {e}")
        raise
    north, east = kruger_tmerc(lon, lat, 0.0, 45.0)
    # Out to 300 km from the central meridian, within 1 mm.
    np.testing.assert_allclose(ds.x, north, rtol=0, atol=1e-3)
    np.testing.assert_allclose(ds.y, east, rtol=0, atol=1e-3)
    assert ds.y[1] == 0 and ds.x[1] == pytest.approx(10001.9, abs=0.1)  # 0.09 degrees due north
