"""korva.invert: slip on patches from geodetic data."""

import numpy as np
from scipy import sparse

from ._matrix import Frame, green_matrix, normal_equations, ramp_columns
from ._regularise import laplacian
from ._results import Inversion
from ._solve import System, bounded, inverse, l_curve, resolution, search_abic


def _components(rake, opening):
    """t (ncu, ncq): unit slip components (strike-slip, dip-slip[, opening])
    of each model component, and the components' names."""
    ncu = 3 if opening else 2
    if rake is None or (isinstance(rake, str) and rake == "free"):
        return np.eye(ncu), ["strike_slip", "dip_slip"] + (["opening"] if opening else []), False
    try:
        centre, window = (float(v) for v in rake)
    except (TypeError, ValueError):
        raise ValueError(f"rake must be None ('free') or (rake, window) in degrees, not {rake!r}") from None
    if not (np.isfinite(centre) and np.isfinite(window) and 0 <= window <= 90):
        raise ValueError(f"rake window: needs a finite rake and 0 <= window <= 90 degrees, not {rake!r}")
    ends = [centre - window, centre + window] if window > 0 else [centre]
    cols = [[np.cos(np.radians(r)), np.sin(np.radians(r))] + ([0.0] if opening else []) for r in ends]
    names = [f"rake_{r:g}" for r in ends]
    if opening:
        cols.append([0.0, 0.0, 1.0])
        names.append("opening")
    return np.array(cols).T, names, True


def _bounds(bounds, npatch, ncq, windowed, opening):
    lower = np.full((npatch, ncq), -np.inf)
    upper = np.full((npatch, ncq), np.inf)
    if bounds is not None:
        try:
            lo, hi = bounds
            lower[:] = np.broadcast_to(np.asarray(lo, dtype=np.float64), (npatch, ncq))
            upper[:] = np.broadcast_to(np.asarray(hi, dtype=np.float64), (npatch, ncq))
        except (TypeError, ValueError):
            raise ValueError(
                f"bounds must be (lower, upper), each a number, one per component ({ncq}) or per patch and "
                f"component ({npatch}, {ncq}), m"
            ) from None
        if np.any(np.isnan(lower)) or np.any(np.isnan(upper)) or np.any(lower > upper):
            raise ValueError(f"bounds: every lower bound must be <= its upper bound, not {bounds!r}")
    if windowed:
        shear = ncq - 1 if opening else ncq
        lower[:, :shear] = np.maximum(lower[:, :shear], 0.0)
    return lower, upper


def invert(datasets, patches, lam=None, mu=None, tables=None, smoothing="abic", rake=None, bounds=None,
           opening=False, damping=0.0, memory_limit=None, sigmas="absolute"):
    """Slip on patches from GNSS and InSAR data.

    Minimises ||d - G m - ramps||²_E + a2 ||L m||² + b2 ||m||², E each data
    set's weight times its inverse covariance, L the Laplacian over the
    patch grid, a2 the smoothing weight, b2 = ``damping``.

    Parameters
    ----------
    datasets : Dataset or list of them (korva.gnss, korva.insar, readers)
    patches : Patches (korva.patches)
    lam, mu : float, Pa, the homogeneous half-space (or)
    tables : korva.Tables, the layered half-space
    smoothing : float a2, "abic" (unbounded problems) or "lcurve"
    rake : None or "free" (strike-slip and dip-slip free), or (rake, window)
        degrees: two non-negative components at rake - window and rake +
        window (one at rake for a window of 0)
    bounds : (lower, upper) on each component, m (scalars, per component or
        per patch and component); any bound makes the problem bounded
    opening : bool, an opening per patch besides the slip
    damping : float b2 >= 0
    memory_limit : bytes; the Green matrix above it is a memory map
    sigmas : "absolute" (the posterior covariance with sigma² = 1) or
        "relative" (scaled by ABIC's estimated data variance)

    Returns
    -------
    Inversion
    """
    if not isinstance(datasets, (list, tuple)):
        datasets = [datasets]
    if not datasets:
        raise ValueError("invert: no data sets")
    if len(patches) == 0:
        raise ValueError("invert: no patches")
    if (tables is None) == (lam is None or mu is None):
        raise ValueError("invert: give lam and mu (a homogeneous half-space) or tables (a layered one), not both")
    if sigmas not in ("absolute", "relative"):
        raise ValueError(f"sigmas must be 'absolute' or 'relative', not {sigmas!r}")
    b2 = float(damping)
    if not (np.isfinite(b2) and b2 >= 0):
        raise ValueError(f"damping must be a number >= 0, not {damping!r}")
    if memory_limit is not None and not memory_limit > 0:
        raise ValueError(f"memory_limit must be a positive number of bytes, not {memory_limit!r}")

    npatch = len(patches)
    t, names, windowed = _components(rake, opening)
    ncu, ncq = t.shape
    lower, upper = _bounds(bounds, npatch, ncq, windowed, opening)
    is_bounded = bool(np.any(np.isfinite(lower)) or np.any(np.isfinite(upper)))

    frame = Frame(datasets)
    ramps = [ramp_columns(d, frame) for d in datasets]
    ms, mr = npatch * ncq, sum(r.shape[1] for r in ramps)
    m = ms + mr
    if memory_limit is not None and 3 * 8 * m * m > memory_limit:
        raise ValueError(
            f"invert: {m} parameters need {3 * 8 * m * m} bytes for the normal equations, more than "
            f"memory_limit = {memory_limit}"
        )

    g = green_matrix(datasets, patches, lam, mu, tables, ncu, memory_limit)
    h_u, b_u, dd, n = normal_equations(datasets, g, ramps, memory_limit)
    # From unit components to the model's: q = (components per patch, ramps).
    tf = sparse.block_diag([sparse.kron(sparse.identity(npatch), t), sparse.identity(mr)]).tocsr()
    h = np.asarray(tf.T @ (tf.T @ h_u).T)
    b = tf.T @ b_u
    lap = laplacian(patches, ncq)
    ltl = np.zeros((m, m))
    ltl[:ms, :ms] = (lap.T @ lap).toarray()
    damp = np.concatenate([np.ones(ms), np.zeros(mr)])
    system = System(h, b, dd, n, ltl, damp)

    lo = np.concatenate([lower.ravel(), np.full(mr, -np.inf)])
    hi = np.concatenate([upper.ravel(), np.full(mr, np.inf)])

    def solve(a2):
        if is_bounded:
            return bounded(system, a2, b2, lo, hi)
        return system.solve(a2, b2)[0]

    curves = {}
    if isinstance(smoothing, str):
        if smoothing == "abic":
            if is_bounded:
                raise ValueError("smoothing='abic' is for unbounded problems: give a weight or 'lcurve'")
            a2, w, v = search_abic(system, b2)
            curves["abic"] = (w, v)
        elif smoothing == "lcurve":
            a2, w, rho, eta = l_curve(system, b2, solve)
            curves["lcurve"] = (w, rho, eta)
        else:
            raise ValueError(f"smoothing must be a weight >= 0, 'abic' or 'lcurve', not {smoothing!r}")
    else:
        a2 = float(smoothing)
        if not (np.isfinite(a2) and a2 >= 0):
            raise ValueError(f"smoothing must be a weight >= 0, 'abic' or 'lcurve', not {smoothing!r}")
    q = solve(a2)

    # Sigma hat squared: s(a2) / (N + P - M), meaningful for relative sigmas.
    s = system.misfit(q) + a2 * system.roughness(q) + b2 * float(np.sum(damp * q * q))
    p = system.prior_rank_and_logdet(a2, b2)[0] if a2 > 0 else (ms if b2 > 0 else 0)
    dof = n + p - m
    sigma2 = s / dof if dof > 0 else np.nan
    kinv = inverse(system, a2, b2)
    covariance = (sigma2 if sigmas == "relative" else 1.0) * kinv

    return Inversion(
        datasets=datasets, patches=patches, g=g, ramps=ramps, frame=frame, t=t, names=names, q=q,
        smoothing=a2, damping=b2, curves=curves, noise_variance=sigma2,
        resolution=resolution(system, kinv, a2, b2),
        covariance=covariance, bounded=is_bounded, lam=lam, mu=mu, tables=tables, opening=opening,
        sigmas=sigmas,
    )
