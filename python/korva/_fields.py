"""The result objects and the argument handling shared by the routes."""

import warnings as _warnings
from collections import namedtuple
from collections.abc import Mapping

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
    depth : float or ndarray, shape (...)
        the observation depth (m) used, or each station's own depth when the
        call was given an array of them; in the layered model the tables'.
    lam, mu : float
        the elastic constants (Pa) used; in the layered model the tables'.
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
    shape of x and y (and of the depths, when given per station).

    A Result may be handed back to a later call of the same shape as
    ``out=``: its arrays are filled again in place, its other attributes
    replaced, and the same object returned.
    """

    def __init__(self, fields, shape, depth=None):
        self.disp = fields["disp"].reshape(shape + (3,))
        self.strain = fields["strain"].reshape(shape + (6,))
        self.stress = fields["stress"].reshape(shape + (6,))
        self.tilt = fields["tilt"].reshape(shape + (2,))
        self._describe(fields, depth)

    def _describe(self, fields, depth):
        """Everything but the field arrays, from a call's fields."""
        self.depth = fields["depth"] if depth is None else depth
        self.lam = fields["lam"]
        self.mu = fields["mu"]
        self.nwarn = fields["nwarn"]
        self.warnings = [Diagnostic(*w) for w in fields["warnings"]]
        self.lines = list(fields["lines"])

    def __repr__(self):
        stations = self.disp.shape[:-1]
        if np.ndim(self.depth) == 0:
            depth = f"depth {self.depth:g} m"
        elif np.size(self.depth) == 0:
            depth = "no depths"
        else:
            depth = f"depths {np.min(self.depth):g} to {np.max(self.depth):g} m"
        return f"<korva.{type(self).__name__}: stations {stations}, {depth}, nwarn {self.nwarn}>"


# The field arrays of a Result, with their number of components.
FIELDS = (("disp", 3), ("strain", 6), ("stress", 6), ("tilt", 2))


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


def placed_stations(x, y, depth):
    """The stations and their observation depth: the shape and flat x and y
    (as :func:`stations`), and the depth as the core takes it (a float, or a
    flat float64 array when given per station, broadcast with x and y),
    with the depths in the stations' shape for the Result (None for one
    depth)."""
    if np.ndim(depth) == 0:
        return (*stations(x, y), float(depth), None)
    x = np.asarray(x, dtype=np.float64)
    y = np.asarray(y, dtype=np.float64)
    d = np.asarray(depth, dtype=np.float64)
    if x.ndim == 1 and x.shape == y.shape == d.shape:
        return x.shape, x, y, d, d
    try:
        xb, yb, db = np.broadcast_arrays(x, y, d)
    except ValueError:
        raise ValueError(
            f"x, y and depth cannot be broadcast together: shapes {x.shape}, {y.shape} and {d.shape}"
        ) from None
    shape = xb.shape
    flat = [np.ascontiguousarray(v).reshape(-1) for v in (xb, yb, db)]
    return shape, flat[0], flat[1], flat[2], flat[2].reshape(shape)


def field_out(out, shape, inputs):
    """The caller's arrays for ``out=``: None, or the dict of (n, K) views of
    them that the core fills. out is a Result of an earlier call of the same
    shape or a mapping with the arrays "disp", "strain", "stress" and "tilt"
    (float64, C-contiguous, writeable, of shape shape + (3,), (6,), (6,),
    (2,)), none sharing memory with another or with an array the core reads
    (inputs: name and array pairs)."""
    if out is None:
        return None
    names = [name for name, _ in FIELDS]
    if isinstance(out, Result):
        arrays = {name: getattr(out, name) for name in names}
        label = "out.{}".format
    elif isinstance(out, Mapping):
        keys = set(out)
        if keys != set(names):
            missing = [n for n in names if n not in keys]
            unknown = sorted(str(k) for k in keys if k not in names)
            raise ValueError(
                f"out must map exactly {', '.join(names)} to arrays"
                + (f"; missing {', '.join(missing)}" if missing else "")
                + (f"; unknown {', '.join(unknown)}" if unknown else "")
            )
        arrays = {name: out[name] for name in names}
        label = 'out["{}"]'.format
    else:
        raise ValueError(
            f"out must be a Result of an earlier call or a mapping of the field arrays, not {type(out).__name__}"
        )
    n = int(np.prod(shape, dtype=np.int64))
    flat = {}
    for name, k in FIELDS:
        a, where = arrays[name], label(name)
        wanted = tuple(shape) + (k,)
        if not isinstance(a, np.ndarray):
            raise ValueError(f"{where} must be a numpy array, not {type(a).__name__}")
        if a.dtype != np.float64:
            raise ValueError(f"{where} must hold float64 values in the machine's byte order, not {a.dtype}")
        if a.shape != wanted:
            raise ValueError(f"{where} must have the shape {wanted}, not {a.shape}")
        if not a.flags.c_contiguous:
            raise ValueError(f"{where} must be C-contiguous (the fields are written in place)")
        if not a.flags.writeable:
            raise ValueError(f"{where} is not writeable")
        flat[name] = a.reshape(n, k)
    for i, name in enumerate(names):
        for other in names[i + 1:]:
            if np.may_share_memory(arrays[name], arrays[other]):
                raise ValueError(f"{label(name)} and {label(other)} share memory: each field needs its own array")
        for what, b in inputs:
            if isinstance(b, np.ndarray) and np.may_share_memory(arrays[name], b):
                raise ValueError(f"{label(name)} shares memory with {what}, which the computation reads")
    return flat


def result_of(fields, shape, out, depth=None):
    """The Result of a call: out itself when it is one (its arrays filled in
    place), else a new one, over the caller's arrays when out maps them."""
    if isinstance(out, Result):
        out._describe(fields, depth)
        return out
    r = Result(fields, shape, depth)
    if out is not None:
        for name, _ in FIELDS:
            setattr(r, name, out[name])
    return r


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


def warn_skipped(function, nwarn, kinds, skipped=None, shape=None, stacklevel=3):
    """One TableWarning per call that skipped sources or pairs; given each
    station's share of the sources skipped (and the stations' shape), it
    names the station that misses the most and its share."""
    if nwarn:
        parts = "; ".join(f"{count} x {text}" for _, count, text, counted in kinds if counted)
        worst = ""
        if skipped is not None and np.size(skipped) and np.max(skipped) > 0:
            k = int(np.argmax(skipped))
            at = np.unravel_index(k, shape) if shape else (k,)
            index = at[0] if len(at) == 1 else tuple(int(i) for i in at)
            worst = f"; station {index} misses the most, {float(np.ravel(skipped)[k]):.3g} of the sources (skipped)"
        _warnings.warn(f"korva.{function}: {nwarn} warnings ({parts}){worst}: results may be inaccurate",
                       TableWarning, stacklevel=stacklevel)
