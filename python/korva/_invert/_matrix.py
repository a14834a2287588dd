"""The Green matrix of an inversion: unit responses projected onto each data
set's observations, built block by block of stations so that the full
(stations, patches, components, 3) array is never held, and the normal
equations formed from it block by block of rows."""

import tempfile

import numpy as np

from .. import _core
from .._layered import unit_responses_layered
from .._okada import unit_responses

# The working blocks' size when no memory limit is given.
DEFAULT_BLOCK_BYTES = 256 << 20


def _block_bytes(memory_limit):
    if memory_limit is None:
        return DEFAULT_BLOCK_BYTES
    return max(1 << 20, int(memory_limit) // 8)


class Frame:
    """The centre and half-width of the scene (all data sets' stations):
    ramp columns use coordinates scaled by it, so that their values are of
    order one beside the slips'."""

    def __init__(self, datasets):
        xs = np.concatenate([d.x for d in datasets])
        ys = np.concatenate([d.y for d in datasets])
        self.cx = 0.5 * (xs.min() + xs.max())
        self.cy = 0.5 * (ys.min() + ys.max())
        self.half = max(0.5 * max(xs.max() - xs.min(), ys.max() - ys.min()), 1.0)


def ramp_columns(ds, frame):
    """The set's ramp columns for its observations: none, the offset, or the
    offset and the scaled x and y of a plane."""
    n = len(ds)
    if ds.ramp == "none":
        return np.zeros((n, 0))
    one = np.ones((n, 1))
    if ds.ramp == "offset":
        return one
    x = (ds.ox - frame.cx) / frame.half
    y = (ds.oy - frame.cy) / frame.half
    return np.column_stack([one[:, 0], x, y])


def green_matrix(datasets, patches, lam, mu, tables, ncomp, memory_limit):
    """G (n_observations, n_patches * ncomp), column j * ncomp + k the
    response of observation i to a unit slip k (0 strike-slip, 1 dip-slip,
    2 opening) on patch j; the rows data set after data set. A numpy memory
    map on a temporary file when it exceeds memory_limit bytes."""
    npatch = len(patches)
    m = npatch * ncomp
    nrows = sum(len(d) for d in datasets)
    total = nrows * m * 8
    if memory_limit is not None and total > memory_limit:
        store = tempfile.TemporaryFile(prefix="korva-green-")
        g = np.memmap(store, dtype=np.float64, mode="w+", shape=(nrows, m))
        g[:] = 0.0
    else:
        g = np.zeros((nrows, m))
    per_station = npatch * ncomp * 3 * 8
    block = max(1, _block_bytes(memory_limit) // per_station)
    rects = patches.rects[:, :9]
    row0 = 0
    for ds in datasets:
        nst = ds.x.shape[0]
        # The terms of each block of stations, each added to its
        # observation's row.
        order = np.argsort(ds.station, kind="stable")
        sorted_station = ds.station[order]
        buf = np.empty((min(block, nst), npatch, ncomp, 3))
        for s0 in range(0, nst, block):
            s1 = min(s0 + block, nst)
            u = buf[: s1 - s0]
            if tables is None:
                unit_responses(ds.x[s0:s1], ds.y[s0:s1], rects, lam, mu, out=u, opening=ncomp == 3)
            else:
                unit_responses_layered(ds.x[s0:s1], ds.y[s0:s1], rects, tables, out=u, opening=ncomp == 3)
            a, b = np.searchsorted(sorted_station, [s0, s1])
            terms = order[a:b]
            local = ds.station[terms] - s0
            values = np.einsum("rc,rjkc->rjk", ds.projection[terms], u[local]).reshape(len(terms), m)
            rows = row0 + ds.row[terms]
            if np.unique(rows).size == rows.size:
                g[rows] += values
            else:
                np.add.at(g, rows, values)
        row0 += len(ds)
    return g


def normal_equations(datasets, g, ramps, memory_limit):
    """H = Aᵀ E A, b = Aᵀ E d and dᵀ E d over all sets, A = [G | ramps] and E
    each set's weight times its inverse covariance; also N, the count of
    observations of sets with weight > 0.

    The products are korva's own (_core.add_normal_equations), added chunk of
    rows after chunk on all cores, every element summed in the order of the
    rows: a set of independent observations with the weights w/σ², a set
    with a full covariance whitened whole and added with unit weights."""
    ms = g.shape[1]
    mr = sum(r.shape[1] for r in ramps)
    m = ms + mr
    chunk = max(1, _block_bytes(memory_limit) // (8 * m))
    h = np.zeros((m, m))
    b = np.zeros(m)
    dd = 0.0
    n = 0
    row0, col0 = 0, ms
    for ds, ramp in zip(datasets, ramps):
        nd = len(ds)
        kr = ramp.shape[1]
        if ds.weight > 0:
            n += nd
        if ds.covariance is None:
            w = ds.weight / ds.sigma**2
            for r0 in range(0, nd, chunk):
                r1 = min(r0 + chunk, nd)
                rows = g[row0 + r0 : row0 + r1]
                if mr:
                    a = np.zeros((r1 - r0, m))
                    a[:, :ms] = rows
                    a[:, col0 : col0 + kr] = ramp[r0:r1]
                    rows = a
                _core.add_normal_equations(h, b, rows, w[r0:r1], ds.d[r0:r1])
                dd += float(np.sum(w[r0:r1] * ds.d[r0:r1] ** 2))
        else:
            whiten = ds.inverse_sqrt()
            a = np.zeros((nd, m))
            a[:, :ms] = g[row0 : row0 + nd]
            a[:, col0 : col0 + kr] = ramp
            aw, dw = whiten(a), whiten(ds.d)
            _core.add_normal_equations(h, b, aw, np.ones(nd), dw)
            dd += float(dw @ dw)
        row0 += nd
        col0 += kr
    return h, b, dd, n
