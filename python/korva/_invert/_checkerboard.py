"""The checkerboard test: what the data and the regularisation can resolve."""

import numpy as np

from ._matrix import green_matrix


def checkerboard_slip(patches, size=(2, 2), amplitude=1.0, rake=90.0):
    """Slip (n_patches, 2): squares of size[0] x size[1] patches, alternately
    ``amplitude`` (m) in the direction ``rake`` and zero, on each fault's grid."""
    on = ((patches.along // int(size[0])) + (patches.down // int(size[1]))) % 2 == 0
    s = np.where(on, float(amplitude), 0.0)
    r = np.radians(rake)
    return np.column_stack([s * np.cos(r), s * np.sin(r)])


def _noise(ds, rng):
    if ds.covariance is None:
        return ds.sigma * rng.standard_normal(len(ds))
    from ._data import covariance_matrix

    return np.linalg.cholesky(covariance_matrix(ds)) @ rng.standard_normal(len(ds))


def checkerboard(datasets, patches, lam=None, mu=None, tables=None, size=(2, 2), amplitude=1.0, board_rake=90.0,
                 noise=True, seed=0, plot=True, **options):
    """Invert synthetic data of a checkerboard slip with the same stations,
    noise and regularisation (``options`` as for :func:`korva.invert`).

    Returns
    -------
    dict with ``board`` (n_patches, 2), ``result`` (the Inversion),
    ``recovered`` (its slip), ``resolved`` (R applied to the board, in
    slip), and ``figure`` (input, recovery and R·board side by side) when
    ``plot``.
    """
    from ._inversion import invert

    if not isinstance(datasets, (list, tuple)):
        datasets = [datasets]
    board = checkerboard_slip(patches, size, amplitude, board_rake)
    opening = bool(options.get("opening", False))
    ncu = 3 if opening else 2
    unit = np.zeros((len(patches), ncu))
    unit[:, :2] = board
    rng = np.random.default_rng(seed)
    synthetic = []
    for ds in datasets:
        g = green_matrix([ds], patches, lam, mu, tables, ncu, options.get("memory_limit"))
        d = np.asarray(g @ unit.ravel())
        if noise:
            d = d + _noise(ds, rng)
        synthetic.append(ds.copy_with(d))
    result = invert(synthetic, patches, lam=lam, mu=mu, tables=tables, **options)
    # The board in the model's components (least squares per patch: exact
    # for free components and for a board inside a rake window).
    t = result.transform
    qb, *_ = np.linalg.lstsq(t, unit.T, rcond=None)
    ms = qb.size
    q = np.zeros(result.resolution.shape[0])
    q[:ms] = qb.T.ravel()
    rq = result.resolution @ q
    resolved = (rq[:ms].reshape(len(patches), -1) @ t.T)[:, :2]
    out = {"board": board, "result": result, "recovered": result.slip, "resolved": resolved}
    if plot:
        from ._figures import slip_panels

        out["figure"] = slip_panels(
            patches, [board, result.slip, resolved], ["checkerboard", "recovered", "R · checkerboard"]
        )
    return out
