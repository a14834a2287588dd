"""The solvers on the normal equations, and the choice of the smoothing
weight by ABIC or by the L-curve.

The objective is ||d - A q||²_E + a2 ||L q||² + b2 ||q_slip||², E the
weighted inverse data covariance, a2 the smoothing weight and b2 the
damping; with K = AᵀEA + a2 LᵀL + b2 D its minimiser solves K q = AᵀE d.

Each weight of a search factors K by korva's Cholesky on all cores (M³/3,
about 0.1 s at M = 4000 on 15 cores), and the inverse is formed from the
factor the same way: numpy's reference LAPACK runs on one thread, and one
generalized eigendecomposition that would serve every weight at O(M²) took
92 s there at M = 4000, far longer than thirty factors.
"""

import warnings

import numpy as np
from scipy import sparse
from scipy.linalg import cho_solve, eigvalsh, solve_triangular
from scipy.optimize import lsq_linear, minimize_scalar

from .. import _core


class System:
    """The normal equations with their regularisation."""

    def __init__(self, h, b, dd, n, ltl, damp):
        self.h, self.b, self.dd, self.n = h, b, dd, n
        self.ltl = ltl  # (M, M), zero on the ramp parameters
        self.damp = damp  # (M,), 1 on the slip parameters, 0 on the ramps'
        self.m = h.shape[0]
        ms = int(damp.sum())
        hs, ls = np.trace(h[:ms, :ms]), np.trace(ltl[:ms, :ms])
        # The smoothing weight at which both terms of K weigh alike: the
        # centre of the searches.
        self.scale = hs / ls if ls > 0 and hs > 0 else 1.0
        self._eig = None

    def matrix(self, a2, b2):
        return self.h + a2 * self.ltl + np.diag(b2 * self.damp)

    def solve(self, a2, b2):
        """q, the Cholesky factor of K (cho_factor's form, lower) and log
        det K; the factor is korva's, on all cores."""
        u, bad = _core.cholesky_upper(self.matrix(a2, b2))
        if bad >= 0:
            raise ValueError(
                f"the normal equations are singular at smoothing {a2:.6g} and damping {b2:.6g}: "
                f"the data do not determine all {self.m} parameters (add smoothing, damping or data)"
            )
        cho = (u.T, True)
        q = cho_solve(cho, self.b)
        return q, cho, 2.0 * np.sum(np.log(np.diag(u)))

    def misfit(self, q):
        """||d - A q||²_E, from the normal equations."""
        return max(self.dd - 2.0 * q @ self.b + q @ (self.h @ q), 0.0)

    def roughness(self, q):
        return max(q @ (self.ltl @ q), 0.0)

    def prior_rank_and_logdet(self, a2, b2):
        """P = rank of a2 LᵀL + b2 D and the log of its product of nonzero
        eigenvalues (the parts that depend on a2)."""
        ms = int(self.damp.sum())
        if b2 == 0:
            if self._eig is None:
                if _core.cholesky_upper(self.ltl[:ms, :ms])[1] < 0:
                    self._eig = ("full", ms)
                else:
                    lam = eigvalsh(self.ltl[:ms, :ms])
                    self._eig = ("rank", int(np.sum(lam > 1e-12 * lam.max())))
            p = self._eig[1]
            return p, p * np.log(a2)
        if self._eig is None or self._eig[0] != "values":
            self._eig = ("values", eigvalsh(self.ltl[:ms, :ms]))
        lam = np.clip(self._eig[1], 0.0, None)
        return ms, float(np.sum(np.log(a2 * lam + b2)))

    def abic(self, a2, b2):
        """ABIC(a2) = (N + P - M) log s - log|a2 LᵀL + b2 D|₊ + log det K
        (Yabuki & Matsu'ura 1992; Fukahata & Wright 2008), s the minimum of
        the objective; with its s and q."""
        q, _, logdet = self.solve(a2, b2)
        s = self.misfit(q) + a2 * self.roughness(q) + b2 * float(np.sum(self.damp * q * q))
        p, logprior = self.prior_rank_and_logdet(a2, b2)
        dof = self.n + p - self.m
        if dof <= 0:
            raise ValueError(f"ABIC needs N + P - M > 0: {self.n} data, rank {p}, {self.m} parameters")
        return dof * np.log(s) - logprior + logdet, s, dof


def bounded(system, a2, b2, lower, upper):
    """The minimiser within the bounds, by lsq_linear on the M x M factor:
    ||R q - R^-T AᵀEd||² equals the objective up to a constant, R the
    Cholesky factor of K."""
    _, cho, _ = system.solve(a2, b2)
    # The factor is kept as cho_factor(lower=True) keeps it, L = Rᵀ below the diagonal.
    low = np.tril(cho[0])
    r = low.T
    rhs = solve_triangular(low, system.b, lower=True)
    method = "bvls" if system.m <= 2000 else "trf"
    res = lsq_linear(r, rhs, bounds=(lower, upper), method=method, tol=1e-12, lsmr_tol="auto", max_iter=None)
    return res.x


def search_abic(system, b2, max_evaluations=30):
    """The weight of minimum ABIC: a grid over twelve decades around the
    scale, extended while the minimum lies at an end, then Brent's method
    between the grid points beside the minimum."""
    curve = {}

    def value(t):
        if t not in curve:
            curve[t] = system.abic(system.scale * 10.0**t, b2)[0]
        return curve[t]

    grid = list(np.linspace(-8.0, 4.0, 13))
    for t in grid:
        value(t)
    for _ in range(4):
        ts = sorted(curve)
        best = min(ts, key=lambda t: curve[t])
        if best == ts[0]:
            for t in np.arange(ts[0] - 3.0, ts[0], 1.0):
                value(float(t))
        elif best == ts[-1]:
            for t in np.arange(ts[-1] + 1.0, ts[-1] + 4.0, 1.0):
                value(float(t))
        else:
            break
    ts = sorted(curve)
    k = min(range(len(ts)), key=lambda i: curve[ts[i]])
    if k == 0 or k == len(ts) - 1:
        raise ValueError(
            f"ABIC has no minimum between smoothing weights {system.scale * 10 ** ts[0]:.3g} and "
            f"{system.scale * 10 ** ts[-1]:.3g}: give the smoothing weight"
        )
    left, right = ts[k - 1], ts[k + 1]
    budget = max(3, max_evaluations - len(curve))
    res = minimize_scalar(value, bounds=(left, right), method="bounded", options={"xatol": 1e-3, "maxiter": budget})
    t = min(curve, key=curve.get) if curve.get(res.x, np.inf) > min(curve.values()) else res.x
    ts = np.array(sorted(curve))
    return system.scale * 10.0**t, system.scale * 10.0**ts, np.array([curve[x] for x in ts])


def l_curve(system, b2, solve, points=25):
    """The weight at the maximum curvature of (log ||r||_E, log ||L q||)
    over a grid of weights, refined on a finer grid around it; solve(a2)
    gives q (bounded or not)."""

    def curve(ts):
        rho, eta = [], []
        for t in ts:
            q = solve(system.scale * 10.0**t)
            rho.append(0.5 * np.log(max(system.misfit(q), 1e-300)))
            eta.append(0.5 * np.log(max(system.roughness(q), 1e-300)))
        return np.array(rho), np.array(eta)

    def curvature(ts, rho, eta):
        r1, e1 = np.gradient(rho, ts), np.gradient(eta, ts)
        r2, e2 = np.gradient(r1, ts), np.gradient(e1, ts)
        return (r1 * e2 - e1 * r2) / np.maximum((r1 * r1 + e1 * e1) ** 1.5, 1e-300)

    ts = np.linspace(-8.0, 4.0, points)
    rho, eta = curve(ts)
    kappa = curvature(ts, rho, eta)
    k = int(np.argmax(kappa[1:-1])) + 1
    fine = np.linspace(ts[k - 1], ts[k + 1], 9)
    frho, feta = curve(fine)
    # Curvature on the fine grid, its ends taken from the coarse neighbours.
    allt = np.concatenate([ts[: k - 1], fine, ts[k + 2 :]])
    allr = np.concatenate([rho[: k - 1], frho, rho[k + 2 :]])
    alle = np.concatenate([eta[: k - 1], feta, eta[k + 2 :]])
    kap = curvature(allt, allr, alle)
    inner = slice(k - 1, k - 1 + 9)
    j = int(np.argmax(kap[inner])) + k - 1
    if j in (0, len(allt) - 1):
        warnings.warn("the L-curve's curvature is largest at an end of the weights tried", RuntimeWarning, 2)
    return system.scale * 10.0 ** allt[j], system.scale * 10.0**allt, np.exp(allr), np.exp(alle)


def inverse(system, a2, b2):
    """K⁻¹ at the weights, from the Cholesky factor on all cores."""
    _, cho, _ = system.solve(a2, b2)
    return _core.inverse_from_cholesky(np.ascontiguousarray(cho[0].T))


def resolution(system, kinv, a2, b2):
    """R = K⁻¹AᵀEA = I - K⁻¹(a2 LᵀL + b2 D): LᵀL is sparse, so R costs O(M²)
    beside K⁻¹, where the product with AᵀEA would cost 2M³."""
    prior = sparse.csr_matrix(a2 * system.ltl + np.diag(b2 * system.damp))
    return np.eye(system.m) - (prior.T @ kinv.T).T

