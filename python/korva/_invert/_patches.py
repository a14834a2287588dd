"""Faults cut into patches, with the grid neighbours the smoothing needs."""

import numpy as np

from .. import _core


class Patches:
    """Rectangles of one or more faults cut into patches.

    Attributes
    ----------
    rects : ndarray (n, 10)
        One patch per row in the rectangles' order (slip, xs, ys, zs, length,
        width, strike, dip, rake, opening); patch (i, j) of fault f, i along
        strike from the reference corner and j down dip, is row
        ``offset[f] + j * n_along[f] + i``.
    fault, along, down : ndarray of int (n,)
        Each patch's fault and grid place.
    n_along, n_down : list of int, per fault
    neighbours : ndarray of int (k, 2)
        Pairs of patches (p, q), p < q, that share an edge on the grid.
    centres : ndarray (n, 3)
        Centre of each patch (x north, y east, depth), m.
    areas : ndarray (n,), m^2
    at_surface : ndarray of bool (n,)
        Whether the patch's upper edge lies on the free surface.
    names : list of str
        ``FAULT.i.j`` as the problem file names patches, counted from 1
        (``along + 1``, ``down + 1``).
    """

    def __init__(self, parts):
        # parts: (name, rects (n, 10), n_along, n_down) per fault.
        self.fault_names = [p[0] for p in parts]
        self.rects = np.concatenate([p[1] for p in parts]) if parts else np.zeros((0, 10))
        self.n_along = [p[2] for p in parts]
        self.n_down = [p[3] for p in parts]
        self.offset = np.cumsum([0] + [a * d for _, _, a, d in parts])[:-1].tolist()
        fault, along, down, names, pairs = [], [], [], [], []
        for f, (name, _, na, nd) in enumerate(parts):
            base = self.offset[f]
            for j in range(nd):
                for i in range(na):
                    fault.append(f)
                    along.append(i)
                    down.append(j)
                    names.append(f"{name}.{i + 1}.{j + 1}")
                    p = base + j * na + i
                    if i + 1 < na:
                        pairs.append((p, p + 1))
                    if j + 1 < nd:
                        pairs.append((p, p + na))
        self.fault = np.array(fault, dtype=np.int64)
        self.along = np.array(along, dtype=np.int64)
        self.down = np.array(down, dtype=np.int64)
        self.names = names
        self.neighbours = np.array(pairs, dtype=np.int64).reshape(-1, 2)
        r = self.rects
        phi, delta = np.radians(r[:, 6]), np.radians(r[:, 7])
        half_l, half_w = r[:, 4] / 2, r[:, 5] / 2
        # The fault dips to the right of its strike: down dip is
        # (-sin(strike) cos(dip), cos(strike) cos(dip), sin(dip)) in
        # (north, east, depth).
        self.centres = np.column_stack(
            [
                r[:, 1] + half_l * np.cos(phi) - half_w * np.cos(delta) * np.sin(phi),
                r[:, 2] + half_l * np.sin(phi) + half_w * np.cos(delta) * np.cos(phi),
                r[:, 3] + half_w * np.sin(delta),
            ]
        )
        self.areas = r[:, 4] * r[:, 5]
        self.at_surface = r[:, 3] <= 1e-6 * np.maximum(r[:, 5], 1.0)

    def __len__(self):
        return self.rects.shape[0]

    def __add__(self, other):
        return Patches(self._parts() + other._parts())

    def _parts(self):
        return [
            (name, self.rects[o : o + a * d], a, d)
            for name, o, a, d in zip(self.fault_names, self.offset, self.n_along, self.n_down)
        ]

    def __repr__(self):
        return f"Patches({len(self)} patches on {len(self.fault_names)} fault(s))"


def patches(fault, n_along, n_down, growth=1.0, name="fault"):
    """A rectangle cut into n_along x n_down patches, rows growing down dip.

    Parameters
    ----------
    fault : array_like (9,) or (10,)
        One rectangle in the rectangles' order (slip, xs, ys, zs, length,
        width, strike, dip, rake, optionally opening); x north, y east, the
        fault dipping to the right of its strike. Its slip, rake and opening
        are copied to every patch.
    n_along, n_down : int >= 1
        Patches along strike (each length / n_along long) and rows down dip.
    growth : float > 0
        Each row's down-dip width is ``growth`` times the row above it
        (the rows together as wide as the fault): 1.2 for patches that grow
        with depth as the resolution falls.
    name : str
        The fault's name: patches are named ``name.i.j``, i and j counted
        from 1 as in the problem file.

    Returns
    -------
    Patches
        ``rects``, the grid ``neighbours``, ``centres``, ``areas``; ``+``
        joins the patches of several faults.
    """
    rect = np.asarray(fault, dtype=np.float64)
    if rect.ndim == 2 and rect.shape[0] == 1:
        rect = rect[0]
    for what, v in (("n_along", n_along), ("n_down", n_down)):
        if int(v) != v or v < 1:
            raise ValueError(f"patches: {what} must be a whole number >= 1, not {v!r}")
    rects = _core.patches(rect, int(n_along), int(n_down), float(growth))
    return Patches([(str(name), rects, int(n_along), int(n_down))])
