"""The homogeneous half-space: Okada's (1992) closed-form solutions."""

import numpy as np

from . import _core
from ._fields import Result, matrix_view, rectangles, stations


def okada(x, y, rects, lam, mu, depth=0.0):
    """The fields of rectangular dislocations in a homogeneous half-space.

    The homogeneous route of the program (earth model 0): every rectangle
    evaluated with Okada's finite source (``dc3d``; lines as thin rectangles)
    or point source (``dc3d0``) in its own frame and summed at every station.

    Parameters
    ----------
    x, y : array_like
        Station coordinates, m: x north, y east. Broadcast together, so
        ``x[:, None]`` and ``y[None, :]`` give a grid; the results have their
        shape plus the components.
    rects : array_like, shape (n, 9) or (9,)
        One rectangle per row: slip, xs, ys, zs, length, width, strike, dip,
        rake (m and degrees; see the package's documentation for the
        conventions). Each must lie in the medium (zs >= 0, and a dip that
        turns the width upwards must not take it above the surface).
    lam, mu : float
        Lame's first parameter and the shear modulus, Pa (mu > 0,
        3 lam + 2 mu > 0).
    depth : float
        The observation depth, m, positive down (0: the free surface).

    Returns
    -------
    Result
        ``disp`` (..., 3), ``strain`` (..., 6), ``stress`` (..., 6), ``tilt``
        (..., 2), unrounded (the kernels work through float32: about seven
        significant digits); ``nwarn`` is 0.

    Examples
    --------
    A thrust 10 km long and 12 km wide dipping 30 degrees east, seen on a
    grid at the surface; uplift is -uz:

    >>> import numpy as np, korva
    >>> x = np.linspace(-25e3, 25e3, 101)          # north
    >>> y = np.linspace(-25e3, 25e3, 101)          # east
    >>> r = korva.okada(x[:, None], y[None, :], [2.0, -5e3, -3e3, 1e3, 1e4, 1.2e4, 0, 30, 90], 3e10, 3e10)
    >>> r.disp.shape
    (101, 101, 3)
    """
    shape, xs, ys = stations(x, y)
    fields = _core.okada(xs, ys, rectangles(rects), float(lam), float(mu), float(depth))
    return Result(fields, shape)


def unit_responses(x, y, rects, lam, mu, depth=0.0, out=None):
    """The displacements of unit strike-slip and unit dip-slip on every rectangle.

    The matrix slip inversions are built from: ``G[i, j, k, c]`` is component
    c (ux, uy, uz, m per m of slip) at station i of a slip of 1 m on
    rectangle j alone with rake 0 (k = 0, strike-slip) or rake 90 (k = 1,
    dip-slip); each row's own slip and rake are not used. Each entry is the
    bits ``okada`` gives for that rectangle alone with slip 1 and that rake,
    so ``sum_j s_j (cos r_j G[..., j, 0, :] + sin r_j G[..., j, 1, :])`` is
    ``okada(...).disp`` for slips s_j and rakes r_j to the kernels' float32
    rounding. The rake 90 is turned into a direction with the program's
    single-precision degree factor, so the dip-slip column carries 1.2e-8 of
    the strike-slip one, as every rectangle of rake 90 does in the program.

    Parameters
    ----------
    x, y, rects, lam, mu, depth
        As for :func:`okada`.
    out : ndarray, optional
        A float64 array of shape ``x.shape + (nrect, 2, 3)`` (broadcast shape
        of x and y) to fill: preallocated, a ``numpy.memmap``, or a view of a
        larger array (any strides). 10^6 stations and 1000 rectangles make
        48 GB: fill a memory map in blocks of stations, e.g.
        ``unit_responses(x[i:j], y[i:j], rects, lam, mu, out=G[i:j])``.
        x and y that share memory with out are read from a copy made first;
        an out whose values overlap one another is refused (ValueError).

    Returns
    -------
    ndarray, shape (..., nrect, 2, 3)
        ``out`` when given, else a new array. The stations are computed in
        blocks of a few thousand per core, each block for every rectangle in
        turn, so that the part of ``out`` being written stays small.
    """
    shape, xs, ys = stations(x, y)
    r = rectangles(rects)
    view = matrix_view(out, shape, r.shape[0])
    matrix = _core.unit_responses(xs, ys, r, float(lam), float(mu), float(depth), view)
    return out if out is not None else matrix.reshape(tuple(shape) + (r.shape[0], 2, 3))


def _station_arrays(x, y, z):
    try:
        xb, yb, zb = np.broadcast_arrays(*(np.asarray(v, dtype=np.float64) for v in (x, y, z)))
    except ValueError:
        raise ValueError("x, y and z cannot be broadcast together") from None
    shape = xb.shape
    return shape, *(np.ascontiguousarray(v).reshape(-1) for v in (xb, yb, zb))


def dc3d(alpha, x, y, z, depth, dip, al1, al2, aw1, aw2, disl1, disl2):
    """Okada's (1992) finite rectangular source at many stations.

    The evaluation the homogeneous route makes for every pair of station and
    rectangle, bit for bit: the arguments are rounded to float32 as the route
    hands them over, the constants of alpha and dip formed once, and every
    station evaluated on its own (on all cores).

    Frame of the source: x along strike, y horizontal to the left of it, z
    **up** (the medium is z <= 0). The rectangle is the set of points
    (s, w cos(dip), -depth + w sin(dip)) with al1 <= s <= al2 and
    aw1 <= w <= aw2 (w up the dip). The tensile dislocation is not
    supported.

    Parameters
    ----------
    alpha : float
        (lambda + mu)/(lambda + 2 mu), in (1/4, 1] for an elastic solid.
    x, y, z : array_like
        Stations in the source frame, broadcast together; z <= 0.
    depth : float
        Depth of the frame's origin, >= 0; the whole rectangle must lie in
        the medium.
    dip : float
        Degrees.
    al1, al2, aw1, aw2 : float
        The extents along strike and up dip, al1 <= al2, aw1 <= aw2.
    disl1, disl2 : float
        Strike-slip and dip-slip dislocation.

    Returns
    -------
    u : ndarray, shape (..., 12)
        ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz (uyx =
        duy/dx): float32 values held in float64, in the unit of the
        dislocation (per unit length for the derivatives).
    iret : ndarray of int32, shape (...)
        1 where the station is singular (on an edge or a corner of the
        rectangle: u is then zero), else 0.
    """
    shape, xs, ys, zs = _station_arrays(x, y, z)
    u, iret = _core.dc3d(float(alpha), xs, ys, zs, float(depth), float(dip), float(al1), float(al2), float(aw1),
                         float(aw2), float(disl1), float(disl2))
    return u.reshape(shape + (12,)), iret.reshape(shape)


def dc3d0(alpha, x, y, z, depth, dip, pot1, pot2):
    """Okada's (1992) point source at many stations.

    As :func:`dc3d`, for a point source at (0, 0, -depth) in the source frame
    (x along strike, z up, the medium z <= 0), bit for bit the evaluation of
    the homogeneous route for a rectangle of zero length and width.

    Parameters
    ----------
    alpha : float
        (lambda + mu)/(lambda + 2 mu), in (1/4, 1].
    x, y, z : array_like
        Stations in the source frame, broadcast together; z <= 0.
    depth : float
        Depth of the source, >= 0.
    dip : float
        Degrees.
    pot1, pot2 : float
        Strike-slip and dip-slip potency (moment / mu, m^3); the tensile and
        inflation potencies are not supported.

    Returns
    -------
    u : ndarray, shape (..., 12)
        As for :func:`dc3d`, per unit potency and length squared (cubed for
        the derivatives).
    iret : ndarray of int32, shape (...)
        1 at the source itself (u zero there), else 0.
    """
    shape, xs, ys, zs = _station_arrays(x, y, z)
    u, iret = _core.dc3d0(float(alpha), xs, ys, zs, float(depth), float(dip), float(pot1), float(pot2))
    return u.reshape(shape + (12,)), iret.reshape(shape)
