"""The homogeneous half-space: Okada's (1992) closed-form solutions."""

import numpy as np

from . import _core
from ._fields import field_out, placed_stations, rectangles, result_of


def _rectangles(rects):
    """rects as an (n, 9) or (n, 10) float64 array (the tenth column the
    opening); one row may be given alone."""
    r = np.asarray(rects, dtype=np.float64)
    if r.ndim == 1 and r.shape[0] == 10:
        return r.reshape(1, 10)
    if r.ndim == 2 and r.shape[1] == 10:
        return r
    return rectangles(r)


def _matrix_view(out, shape, nrect, nslip):
    """The caller's matrix of unit responses, shape shape + (nrect, nslip, 3),
    as the (n, nrect, nslip, 3) view the core fills, without a copy."""
    if out is None:
        return None
    if not isinstance(out, np.ndarray):
        raise ValueError("out must be a numpy array (or None)")
    wanted = tuple(shape) + (nrect, nslip, 3)
    what = "strike-slip and dip-slip" if nslip == 2 else "strike-slip, dip-slip and opening"
    if out.shape != wanted:
        raise ValueError(f"out must have the shape {wanted} (stations, rectangles, {what}, ux uy uz), not {out.shape}")
    if len(shape) == 1:
        return out
    view = out.view()
    try:
        view.shape = (-1, nrect, nslip, 3)
    except AttributeError:
        raise ValueError(
            f"out cannot be seen as (stations, rectangles, {nslip}, 3) without a copy: pass a contiguous array"
        ) from None
    return view


def okada(x, y, rects, lam, mu, depth=0.0, out=None, singular="zero"):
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
    rects : array_like, shape (n, 9) or (n, 10), or one row alone
        One rectangle per row: slip, xs, ys, zs, length, width, strike, dip,
        rake (m and degrees; see the package's documentation for the
        conventions), and optionally the opening (m, positive when the walls
        separate; negative closes; for a line opening times the thin extent,
        m^2, for a point the tensile potency, m^3). Nine columns mean no
        opening. Each must lie in the medium (zs >= 0, and a dip that turns
        the width upwards must not take it above the surface).
    lam, mu : float
        Lame's first parameter and the shear modulus, Pa (mu > 0,
        3 lam + 2 mu > 0).
    depth : float or array_like
        The observation depth, m, positive down (0: the free surface): one
        for all stations, or one per station, broadcast with x and y (the
        results then have the broadcast shape of all three). Each station's
        fields are bit for bit those of a call with its depth alone; the
        stresses of a station at depth 0 have Szz, Syz, Szx exactly 0. Every
        depth must be finite and not negative (ValueError naming the
        station, by its index in the flattened stations, otherwise).
    out : Result or mapping, optional
        Where to write the fields, so that repeated calls allocate no result
        arrays: the Result of an earlier call of the same shape (filled in
        place and returned), or a mapping with the arrays ``"disp"``,
        ``"strain"``, ``"stress"`` and ``"tilt"``, float64, C-contiguous,
        writeable, of shape ``(..., 3)``, ``(..., 6)``, ``(..., 6)`` and
        ``(..., 2)`` (the returned Result holds them). A wrong shape or dtype,
        a non-contiguous array, or arrays that share memory with one another
        or with x, y or depth are refused (ValueError).
    singular : {"zero", "nan"}
        What the stations in a rectangle's edge band (on the extension of an
        edge, where the solution is singular) get: the kernels' exact zeros
        (the program's values), or NaN.

    Returns
    -------
    Result
        ``disp`` (..., 3), ``strain`` (..., 6), ``stress`` (..., 6), ``tilt``
        (..., 2), unrounded (the kernels work through float32: about seven
        significant digits); ``nwarn`` is 0; ``edge`` (...), True at the
        stations in a rectangle's edge band.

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
    _check_singular(singular)
    shape, xs, ys, ds, depths = placed_stations(x, y, depth)
    view = field_out(out, shape, (("x", xs), ("y", ys), ("depth", ds)))
    fields = _core.okada(xs, ys, _rectangles(rects), float(lam), float(mu), ds, view)
    return _with_edge(result_of(fields, shape, out, depths), fields, shape, singular)


def _check_singular(singular):
    if singular not in ("zero", "nan"):
        raise ValueError(f'singular must be "zero" or "nan", not {singular!r}')


def _with_edge(r, fields, shape, singular):
    """r with ``edge``, the mask of the stations in a rectangle's edge band
    (where the kernels give exact zeros), and NaN there on request."""
    e = fields.get("edge")
    if e is None:
        r.edge = np.broadcast_to(np.zeros((), dtype=bool), shape)
        return r
    r.edge = e.reshape(shape)
    if singular == "nan":
        for a in (r.disp, r.strain, r.stress, r.tilt):
            a[r.edge] = np.nan
    return r


def _point_sources(x, y, sources, kind, ncol, lam, mu, depth, out, rtp=False):
    shape, xs, ys, ds, depths = placed_stations(x, y, depth)
    view = field_out(out, shape, (("x", xs), ("y", ys), ("depth", ds)))
    s = np.asarray(sources, dtype=np.float64)
    if s.ndim == 1 and s.shape[0] == ncol:
        s = s.reshape(1, ncol)
    s = np.ascontiguousarray(s)
    fields = _core.point_sources(xs, ys, s, kind, bool(rtp), float(lam), float(mu), ds, view)
    return _with_edge(result_of(fields, shape, out, depths), fields, shape, "zero")


def moment_tensors(x, y, sources, lam, mu, depth=0.0, m_order="xyz", out=None):
    """The fields of point sources of any moment tensor in a homogeneous half-space.

    Each tensor M (N m) is the sum of Okada's (1992) point sources: its
    off-diagonal part three double couples on the planes of the axes, its
    diagonal part three tensile sources (openings) on the planes normal to
    x, y and z, whose moment tensors P (lam I + 2 mu n n) add up to the
    diagonal (the isotropic part tr(M)/3 goes into the openings alone).

    Parameters
    ----------
    x, y : array_like
        Stations, m (x north, y east), as for :func:`okada`.
    sources : array_like, shape (n, 9) or (9,)
        x, y, depth (m, depth > 0) and Mxx, Myy, Mzz, Mxy, Myz, Mzx (N m;
        x north, y east, z down). With ``m_order="rtp"`` the six are the
        catalogue's Mrr, Mtt, Mpp, Mrt, Mrp, Mtp (r, theta, phi = up, south,
        east), turned by Mxx = Mtt, Myy = Mpp, Mzz = Mrr, Mxy = -Mtp,
        Mzx = Mrt, Myz = -Mrp (multiply dyne cm by 1e-7 first).
    lam, mu, depth, out
        As for :func:`okada` (depth one or one per station).

    Returns
    -------
    Result
        As :func:`okada`. A station at a source receives nothing from it.
    """
    if m_order not in ("xyz", "rtp"):
        raise ValueError(f'm_order must be "xyz" (Mxx, Myy, Mzz, Mxy, Myz, Mzx) or "rtp", not {m_order!r}')
    return _point_sources(x, y, sources, 0, 9, lam, mu, depth, out, m_order == "rtp")


def mogi(x, y, sources, lam, mu, depth=0.0, out=None):
    """The fields of Mogi sources (small spherical cavities) in a homogeneous half-space.

    A cavity whose volume changes by dV (m^3; negative: deflation) has the
    moment tensor (lam + 2 mu) dV I, Okada's inflation potency (lam + 2 mu)/mu
    dV. Valid while the cavity's radius is much smaller than its depth; at
    the surface ur = (1 - nu) dV r/(pi R^3) and uz = -(1 - nu) dV d/(pi R^3)
    (uz positive down: an inflation lifts the surface).

    Parameters
    ----------
    sources : array_like, shape (n, 4) or (4,)
        x, y, depth (m, depth > 0), dV (m^3).
    x, y, lam, mu, depth, out
        As for :func:`okada` (depth one or one per station).
    """
    return _point_sources(x, y, sources, 1, 4, lam, mu, depth, out)


def point_openings(x, y, sources, lam, mu, depth=0.0, out=None):
    """The fields of point openings (tensile point sources) in a homogeneous half-space.

    An opening of potency P = b A (opening times area, m^3; negative closes)
    on a plane of the given strike and dip, moment tensor P (lam I + 2 mu n n)
    with n the plane's normal: Okada's (1992) tensile point source.

    Parameters
    ----------
    sources : array_like, shape (n, 6) or (6,)
        x, y, depth (m, depth > 0), potency (m^3), strike, dip (degrees).
    x, y, lam, mu, depth, out
        As for :func:`okada` (depth one or one per station).
    """
    return _point_sources(x, y, sources, 2, 6, lam, mu, depth, out)


def unit_responses(x, y, rects, lam, mu, depth=0.0, out=None, opening=False):
    """The displacements of unit strike-slip and unit dip-slip (and opening) on every rectangle.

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
        As for :func:`okada` (a tenth column, the opening, is not used; the
        depth one or one per station, broadcast with x and y, each station's
        responses the bits of a call at its depth alone).
    opening : bool
        With True a third response per rectangle, k = 2: an opening of 1 m
        (1 m^2 for a line, 1 m^3 for a point) and no slip.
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
    ndarray, shape (..., nrect, 2, 3), or (..., nrect, 3, 3) with opening
        ``out`` when given, else a new array. The stations are computed in
        blocks of a few thousand per core, each block for every rectangle in
        turn, so that the part of ``out`` being written stays small.
    """
    shape, xs, ys, ds, _ = placed_stations(x, y, depth)
    r = _rectangles(rects)
    nslip = 3 if opening else 2
    view = _matrix_view(out, shape, r.shape[0], nslip)
    matrix = _core.unit_responses(xs, ys, r, float(lam), float(mu), ds, view, bool(opening))
    return out if out is not None else matrix.reshape(tuple(shape) + (r.shape[0], nslip, 3))


def _station_arrays(x, y, z):
    try:
        xb, yb, zb = np.broadcast_arrays(*(np.asarray(v, dtype=np.float64) for v in (x, y, z)))
    except ValueError:
        raise ValueError("x, y and z cannot be broadcast together") from None
    shape = xb.shape
    return shape, *(np.ascontiguousarray(v).reshape(-1) for v in (xb, yb, zb))


def dc3d(alpha, x, y, z, depth, dip, al1, al2, aw1, aw2, disl1, disl2, disl3=0.0):
    """Okada's (1992) finite rectangular source at many stations.

    The evaluation the homogeneous route makes for every pair of station and
    rectangle, bit for bit: the arguments are rounded to float32 as the route
    hands them over, the constants of alpha and dip formed once, and every
    station evaluated on its own (on all cores).

    Frame of the source: x along strike, y horizontal to the left of it, z
    **up** (the medium is z <= 0). The rectangle is the set of points
    (s, w cos(dip), -depth + w sin(dip)) with al1 <= s <= al2 and
    aw1 <= w <= aw2 (w up the dip).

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
    disl3 : float
        Tensile dislocation (the opening: the jump of the displacement along
        the plane's normal (0, -sin dip, cos dip), positive when the walls
        separate).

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
                         float(aw2), float(disl1), float(disl2), float(disl3))
    return u.reshape(shape + (12,)), iret.reshape(shape)


def dc3d0(alpha, x, y, z, depth, dip, pot1, pot2, pot3=0.0, pot4=0.0):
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
        Strike-slip and dip-slip potency (moment / mu, m^3).
    pot3 : float
        Tensile potency (opening times area, m^3: moment tensor
        pot3 (lam I + 2 mu n n), n the normal of the plane of the dip).
    pot4 : float
        Inflation potency (moment tensor mu pot4 I; a Mogi source of volume
        change dV is pot4 = (lam + 2 mu)/mu dV).

    Returns
    -------
    u : ndarray, shape (..., 12)
        As for :func:`dc3d`, per unit potency and length squared (cubed for
        the derivatives).
    iret : ndarray of int32, shape (...)
        1 at the source itself (u zero there), else 0.
    """
    shape, xs, ys, zs = _station_arrays(x, y, z)
    u, iret = _core.dc3d0(float(alpha), xs, ys, zs, float(depth), float(dip), float(pot1), float(pot2), float(pot3),
                          float(pot4))
    return u.reshape(shape + (12,)), iret.reshape(shape)
