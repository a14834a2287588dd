"""The result of an inversion: the slip model, its fit to each data set, its
resolution and covariance, its moment, and the problem file that runs it."""

import numpy as np



class Fit:
    """One data set's fit: ``predicted`` (slip and ramp), ``slip_part`` and
    ``ramp_part`` of it, ``residual`` = d - predicted, ``misfit`` (the
    weighted ||r||²_E), ``vr`` = 1 - rᵀEr / dᵀEd."""

    def __init__(self, ds, slip_part, ramp_part):
        self.dataset = ds
        self.slip_part = slip_part
        self.ramp_part = ramp_part
        self.predicted = slip_part + ramp_part
        self.residual = ds.d - self.predicted
        w = ds.inverse_sqrt()
        rw, dw = w(self.residual), w(ds.d)
        self.misfit = float(rw @ rw)
        self.data_norm = float(dw @ dw)
        self.vr = 1.0 - self.misfit / self.data_norm if self.data_norm > 0 else np.nan


class Inversion:
    """A slip model and everything known about it.

    Attributes
    ----------
    slip : ndarray (n_patches, 2), strike-slip and dip-slip, m
    rake : ndarray (n_patches,), degrees
    opening : ndarray (n_patches,) or None, m
    parameters : ndarray, the solved parameters (model components per patch,
        then the ramps' coefficients), with ``parameter_names``
    fits : dict name -> Fit; ``vr`` and ``misfit`` overall
    smoothing, damping : the weights used
    curves : {"abic": (weights, values)} or {"lcurve": (weights, ||r||_E, ||Lm||)}
    noise_variance : s(a2) / (N + P - M), ABIC's estimate of sigma² for
        relative sigmas
    resolution : (M, M) R = K⁻¹ AᵀEA, ``resolution_diag`` its diagonal
    covariance : (M, M) sigma² K⁻¹; for a bounded problem both are those of
        the unbounded problem at the same weights (``covariance_label``)
    ramps : dict name -> coefficients in the problem's frame (offset m; and
        for a plane, m per m along x and y)
    moment, mw : the geodetic moment sum mu_j |s_j| A_j (N m) and
        (2/3)(log10 M0 - 9.1); opening_volume sum b_j A_j (m^3)
    """

    def __init__(self, datasets, patches, g, ramps, frame, t, names, q, smoothing, damping, curves, noise_variance,
                 resolution, covariance, bounded, lam, mu, tables, opening, sigmas):
        self.datasets, self.patches = datasets, patches
        self.smoothing, self.damping = smoothing, damping
        self.curves = curves
        self.noise_variance = noise_variance
        self.resolution = resolution
        self.resolution_diag = np.diag(resolution).copy()
        self.covariance = covariance
        self.bounded = bounded
        self.covariance_label = (
            "the unbounded problem's at the same weights" if bounded else "the problem's own (unbounded)"
        )
        self.sigmas = sigmas
        self.lam, self.mu, self.tables = lam, mu, tables
        npatch = len(patches)
        ncu, ncq = t.shape
        self.transform = t
        self.component_names = names
        self.parameters = q
        self.parameter_names = [f"{patches.names[j]}:{c}" for j in range(npatch) for c in names]
        unit = (q[: npatch * ncq].reshape(npatch, ncq) @ t.T)  # (npatch, ncu)
        self.unit_components = unit
        self.slip = unit[:, :2].copy()
        self.rake = np.degrees(np.arctan2(self.slip[:, 1], self.slip[:, 0]))
        self.opening = unit[:, 2].copy() if opening else None
        # The ramps, converted back from the scaled coordinates.
        self.ramps = {}
        self.fits = {}
        col = npatch * ncq
        row = 0
        mvec = unit.ravel()
        for ds, ramp in zip(datasets, ramps):
            k = ramp.shape[1]
            c = q[col : col + k]
            slip_part = np.asarray(g[row : row + len(ds)] @ mvec)
            self.fits[ds.name] = Fit(ds, slip_part, ramp @ c)
            if k == 1:
                self.ramps[ds.name] = {"offset": float(c[0])}
            elif k == 3:
                sx, sy = c[1] / frame.half, c[2] / frame.half
                self.ramps[ds.name] = {
                    "offset": float(c[0] - sx * frame.cx - sy * frame.cy),
                    "slope_x": float(sx),
                    "slope_y": float(sy),
                }
            col += k
            row += len(ds)
        self.misfit = sum(f.misfit for f in self.fits.values())
        total = sum(f.data_norm for f in self.fits.values())
        self.vr = 1.0 - self.misfit / total if total > 0 else np.nan
        self.opening_volume = float(np.sum(self.opening * patches.areas)) if opening else None
        # The model's standard deviations per unit component.
        m = npatch * ncq
        c = covariance[:m, :m]
        std = np.empty((npatch, ncu))
        for j in range(npatch):
            block = c[j * ncq : (j + 1) * ncq, j * ncq : (j + 1) * ncq]
            std[j] = np.sqrt(np.clip(np.diag(t @ block @ t.T), 0, None))
        self.slip_std = std[:, :2]

    def rigidity(self):
        """mu at each patch centre: the half-space's, or the tables' source
        constants at the nearest grid depth."""
        z = self.patches.centres[:, 2]
        if self.tables is None:
            return np.full(z.shape, float(self.mu))
        from .. import _core

        zs, _, mu = _core.source_moduli(self.tables)
        if zs.size == 0:
            raise ValueError(
                "the moment needs mu at the source depths: these tables came without source constants "
                "(korva-grn writes them beside the tables)"
            )
        k = np.abs(z[:, None] - zs[None, :]).argmin(axis=1)
        return mu[k]

    @property
    def moment(self):
        return float(np.sum(self.rigidity() * np.hypot(self.slip[:, 0], self.slip[:, 1]) * self.patches.areas))

    @property
    def mw(self):
        m0 = self.moment
        return (2.0 / 3.0) * (np.log10(m0) - 9.1) if m0 > 0 else -np.inf

    def predict(self, ds):
        """The model's prediction (slip part) of another data set's observations."""
        from ._matrix import green_matrix

        ncu = self.unit_components.shape[1]
        g = green_matrix([ds], self.patches, self.lam, self.mu, self.tables, ncu, None)
        return g @ self.unit_components.ravel()

    def to_problem(self, path, output_directory="out", tables_directory=None):
        """Write the slip model as a problem file that korva runs: the earth,
        one rectangle per patch (strike_slip, dip_slip, opening), the data
        sets' stations as station lists and a CSV output of displacements.
        Ramps and offsets are left as comments (korva computes slip only)."""
        from ._problem import write_problem

        write_problem(self, path, output_directory, tables_directory)
