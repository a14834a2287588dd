"""The result objects and the argument handling shared by the routes."""

import warnings as _warnings
from collections import namedtuple

import numpy as np

Diagnostic = namedtuple("Diagnostic", "kind count text warning")
Diagnostic.__doc__ = """One kind of diagnostic of a computation, with how often it arose.

kind
    a short name: ``too_far`` (a point source beyond the tables' last
    distance), ``too_shallow`` / ``too_deep`` (a point source outside their
    depths), ``shallower_sources`` / ``deeper_sources`` (a discretised source
    more than a depth step beyond them), ``positive_z_dc3d`` / ``positive_z_dc3d0`` (an evaluation at a
    station above the surface, in a run of an input file that asks for one).
count
    how many times (the program prints the first ten and counts the rest).
text
    the line the program prints for it, e.g.
    ``"Warning: too large distances ignored!"``.
warning
    True when the program counts it as a warning in its closing banner.
"""


class TableWarning(UserWarning):
    """The layered route skipped point sources or pairs outside its tables:
    the results lack their contributions and may be inaccurate."""


class Result:
    """The fields at the observation points.

    Attributes
    ----------
    disp : ndarray, shape (..., 3)
        ux, uy, uz in m (x north, y east, uz positive **down**).
    strain : ndarray, shape (..., 6)
        exx, eyy, ezz, exy, eyz, ezx (tensor components, dimensionless).
    stress : ndarray, shape (..., 6)
        Sxx, Syy, Szz, Sxy, Syz, Szx in Pa, tension positive; Szz, Syz, Szx
        exactly 0 at observation depth 0 (the free surface).
    tilt : ndarray, shape (..., 2)
        dux/dz, duy/dz.
    depth, lam, mu : float
        the observation depth (m) and the elastic constants (Pa) used; in the
        layered model those of the tables.
    nwarn : int
        the number of warnings (skipped sources and pairs), as the program's
        closing banner counts them.
    warnings : list of Diagnostic
        per kind of diagnostic its count and line, in the order the kinds
        first arose.
    lines : list of str
        the lines the computation reported (the discretisation's counts of
        point sources, the tables read), as the program prints them; for
        ``korva.run`` every line the program prints between its banners.

    The leading dimensions ``...`` are those of the stations: the broadcast
    shape of x and y.
    """

    def __init__(self, fields, shape):
        self.disp = fields["disp"].reshape(shape + (3,))
        self.strain = fields["strain"].reshape(shape + (6,))
        self.stress = fields["stress"].reshape(shape + (6,))
        self.tilt = fields["tilt"].reshape(shape + (2,))
        self.depth = fields["depth"]
        self.lam = fields["lam"]
        self.mu = fields["mu"]
        self.nwarn = fields["nwarn"]
        self.warnings = [Diagnostic(*w) for w in fields["warnings"]]
        self.lines = list(fields["lines"])

    def __repr__(self):
        stations = self.disp.shape[:-1]
        return f"<korva.{type(self).__name__}: stations {stations}, depth {self.depth:g} m, nwarn {self.nwarn}>"


def stations(x, y):
    """x and y broadcast together: their shape and the flat arrays the core
    takes (a one-dimensional float64 array is passed as it is, strides and
    all)."""
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    try:
        xb, yb = np.broadcast_arrays(x, y)
    except ValueError:
        raise ValueError(f"x and y cannot be broadcast together: shapes {x.shape} and {y.shape}") from None
    shape = xb.shape
    if xb.ndim != 1 or x.shape != y.shape:
        xb = np.ascontiguousarray(xb).reshape(-1)
        yb = np.ascontiguousarray(yb).reshape(-1)
    return shape, xb, yb


def rectangles(rects):
    """rects as an (n, 9) float64 array; one row of nine may be given alone."""
    r = np.asarray(rects, dtype=np.float64)
    if r.ndim == 1 and r.shape[0] in (0, 9):
        r = r.reshape(-1, 9)
    if r.ndim != 2 or r.shape[1] != 9:
        raise ValueError(
            f"rects must have the shape (n, 9): slip, xs, ys, zs, length, width, strike, dip, rake per row, "
            f"not {r.shape}"
        )
    return r


def matrix_view(out, shape, nrect):
    """The caller's matrix of unit responses, shape shape + (nrect, 2, 3), as
    the (n, nrect, 2, 3) view the core fills, without a copy."""
    if out is None:
        return None
    if not isinstance(out, np.ndarray):
        raise ValueError("out must be a numpy array (or None)")
    wanted = tuple(shape) + (nrect, 2, 3)
    if out.shape != wanted:
        raise ValueError(
            f"out must have the shape {wanted} (stations, rectangles, strike-slip and dip-slip, ux uy uz), "
            f"not {out.shape}"
        )
    if len(shape) == 1:
        return out
    view = out.view()
    try:
        view.shape = (-1, nrect, 2, 3)
    except AttributeError:
        raise ValueError("out cannot be seen as (stations, rectangles, 2, 3) without a copy: pass a contiguous array") from None
    return view


def warn_skipped(function, nwarn, kinds):
    """One TableWarning per call that skipped sources or pairs."""
    if nwarn:
        parts = "; ".join(f"{count} x {text}" for _, count, text, counted in kinds if counted)
        _warnings.warn(f"korva.{function}: {nwarn} warnings ({parts}): results may be inaccurate", TableWarning,
                       stacklevel=3)
