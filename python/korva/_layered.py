"""The layered half-space: tabulated point-source Green functions."""

import os
from collections.abc import Mapping

import numpy as np

from . import _core
from ._fields import field_out, placed_stations, result_of, stations, warn_skipped
from ._okada import _matrix_view, _rectangles

Tables = _core.Tables
Tables.__doc__ = """Green-function tables of a layered half-space, as the layered route uses them.

The responses at one observation depth to a strike-slip, a dip-slip and a
clvd point source of unit potency, and optionally to an explosion of unit
volume change, on a regular grid of horizontal distances and source depths
(the manual's docs/green-tables.md, "Green-function tables: the exact definition").
Made by :func:`read_green_tables`, :func:`halfspace_tables` or
:func:`layered_tables`; read-only, and
shared safely by calls on several threads.

Attributes
----------
nr, rmin, rmax, dr : the distances, m: nr of them from rmin to rmax, step dr
nzs, zsmin, zsmax, dzs : the source depths, m
r, zs : ndarray, the grid's distances and source depths
depth : the observation depth the tables hold, m (positive down)
lam, mu : the elastic constants at the observation depth, Pa
explosion : bool, whether the explosion table is there (openings, Mogi
    sources and moment tensors with a trace need it)
source_constants : bool, whether lambda and mu at the source depths are known
    (moment tensors and Mogi sources need them)

Methods
-------
values(source) : ndarray (nzs, nr, columns), the values of source 'ss', 'ds',
    'cl' or 'ex' in file order (``Tables.columns(source)`` names them: uz ur ut
    ezz err ett ezr ert ezt duz/dr, the clvd and explosion sources without
    ut, ert, ezt),
    after the zero-distance substitution the route makes.
"""


def _check_tables(tables):
    if not isinstance(tables, Tables):
        raise TypeError(
            f"tables must be korva.Tables (from read_green_tables, halfspace_tables or layered_tables), "
            f"not {type(tables).__name__}"
        )


def read_green_tables(directory, ss, ds, cl, ex=None):
    """Reads the Green-function tables of a layered half-space.

    The files the program's layered model reads (record 9 of an input file:
    the directory and the strike-slip, dip-slip and clvd tables), checked as
    the program checks them: their grids, elastic constants and observation
    depths must agree, within the capacities (10000 distances, 401 depths in
    the default build). Where the observation depth lies on a source depth of
    the grid and the grid starts at distance 0, the values of the second
    distance stand in for the singular ones at distance 0, as in a run.

    Parameters
    ----------
    directory : str or path
        The directory of the tables (joined with ``os.path.join``, unlike the
        input file's directory text, which is prefixed as written).
    ss, ds, cl : str or path
        The strike-slip, dip-slip and clvd table files in it.
    ex : str or path, optional
        The explosion table (``korva-grn --explosion``), its header checked
        against the strike-slip one like the others. The source constants
        ``sources.dat`` in the directory are read whenever the file is there.

    Returns
    -------
    Tables

    Raises
    ------
    OSError
        naming the file, the line and the value for a file that is missing
        or cannot be read.
    ValueError
        for tables that disagree or exceed the capacities (the program's
        message).
    """
    directory = os.fspath(directory)
    paths = [os.path.join(directory, os.fspath(name)) for name in (ss, ds, cl)]
    explosion = "" if ex is None else os.path.join(directory, os.fspath(ex))
    constants = os.path.join(directory, "sources.dat")
    return _core.read_green_tables(*paths, explosion, constants if os.path.isfile(constants) else "")


def halfspace_tables(lam, mu, depth, r, zs, explosion=False):
    """Green-function tables of a homogeneous half-space, built in memory.

    What ``korva-hsgrn`` writes, from Okada's point source, without the
    files: the values unrounded (the files carry nine significant digits).
    The layered route on these tables is checkable against :func:`okada`.

    Parameters
    ----------
    lam, mu : float
        Elastic constants, Pa (mu > 0, 3 lam + 2 mu > 0).
    depth : float
        Observation depth, m (>= 0).
    r : (first, last, count)
        The distances, m, as ``numpy.linspace(first, last, count)``:
        0 <= first < last, 2 <= count <= 10000.
    zs : (first, last, count)
        The source depths, m: 0 <= first < last, 2 <= count <= 401.
    explosion : bool
        Also the explosion table (dc3d0's inflation source scaled to one
        unit of volume change). The tables always carry their source
        constants.

    Returns
    -------
    Tables

    Examples
    --------
    >>> import korva
    >>> t = korva.halfspace_tables(3e10, 3e10, 0.0, r=(0, 60e3, 121), zs=(0, 20e3, 41))
    >>> t.dr, t.dzs
    (500.0, 500.0)
    """
    return _core.halfspace_tables(float(lam), float(mu), float(depth), *_grid(r, zs), bool(explosion))


def _grid(r, zs):
    """(first, last, count) of the distances and of the source depths, as the core takes them."""
    try:
        rmin, rmax, nr = r
        zsmin, zsmax, nzs = zs
    except (TypeError, ValueError):
        raise ValueError("r and zs must each be (first, last, count)") from None
    for name, count in (("r", nr), ("zs", nzs)):
        if int(count) != count:
            raise ValueError(f"the count of {name} must be a whole number, not {count}")
    return float(rmin), float(rmax), int(nr), float(zsmin), float(zsmax), int(nzs)


def layered_tables(model, depth, r, zs, accuracy=1e-7, explosion=False):
    """Green-function tables of a layered half-space, computed in memory.

    What ``korva-grn`` writes, by wavenumber integration of the static
    point-source solution in a stack of homogeneous, isotropic, elastic layers
    over a half-space, without the files (the values unrounded; the files
    carry nine significant digits). A one-layer model gives the tables of
    :func:`halfspace_tables` to the accuracy of the integration.

    Parameters
    ----------
    model : str, path or array_like of shape (nlayers, 4)
        A korva-grn model file, or its rows: the depth of each layer's top
        (m, from 0, strictly increasing; the last row is the half-space),
        vp and vs (m/s) and the density (kg/m^3). lambda = rho (vp^2 -
        2 vs^2), mu = rho vs^2; vs > 0, rho > 0, vp > vs sqrt(4/3). A depth
        on an interface belongs to the layer below it.
    depth : float
        The observation depth, m (>= 0).
    r, zs : (first, last, count)
        Distances and source depths, m, as for :func:`halfspace_tables`.
    accuracy : float
        Relative accuracy of the wavenumber integration, 1e-12 to 1e-3.
    explosion : bool
        Also the explosion table (a few per cent more time). The tables
        always carry their source constants.

    Returns
    -------
    Tables
        ``lam`` and ``mu`` those of the layer at the observation depth; each
        source's response is per unit potency with the mu of its own layer.

    Raises
    ------
    OSError
        for a model file that is missing or not a model (naming the file and
        the line).
    ValueError
        for model rows no elastic stack has, a grid out of range, or a layer
        far thinner than the distances (more wavenumbers than a depth may
        use).

    Examples
    --------
    >>> import korva
    >>> crust = [[0, 3000, 1600, 2200], [2000, 5800, 3350, 2700], [15000, 6500, 3750, 2900],
    ...          [30000, 8000, 4500, 3300]]
    >>> t = korva.layered_tables(crust, 0.0, r=(0, 60e3, 121), zs=(0, 10e3, 21))
    >>> round(t.mu / 1e9, 3)   # the sediments at the surface
    5.632
    """
    if not isinstance(model, str):
        try:
            model = os.fspath(model)
        except TypeError:
            pass
    rmin, rmax, nr, zsmin, zsmax, nzs = _grid(r, zs)
    return _core.layered_tables(model, float(depth), rmin, rmax, nr, zsmin, zsmax, nzs, float(accuracy), bool(explosion))


def layered(x, y, rects, tables, depth=None, near_field="sum", out=None):
    """The fields of rectangular dislocations in a layered half-space.

    The layered route of the program (earth model 1): every rectangle cut
    into point sources about one table distance step apart (at most one
    depth step apart down dip), each weighted with its moment tensor, and
    their responses interpolated bilinearly from the tables and summed at
    every station, at the tables' observation depth; or, from a
    Green-function store, at each station's own depth.

    Parameters
    ----------
    x, y : array_like
        Station coordinates, m (x north, y east), broadcast together.
    rects : array_like, shape (n, 9) or (n, 10), or one row
        As for :func:`korva.okada` (zs, length and width >= 0); the tenth
        column, the opening, needs tables with the explosion table
        (ValueError naming the rectangle otherwise).
    tables : Tables or GreenStore
        From :func:`read_green_tables`, :func:`halfspace_tables` or
        :func:`layered_tables` (one observation depth), or from
        :func:`read_green_store` (many).
    depth : float or array_like, optional
        With a store, required: the stations' depths, m (positive down), one
        for all or one per station broadcast with x and y. Each station takes
        the observation nodes of its own layer (a depth on an interface
        belongs to the layer below), interpolated to its depth by the cubic
        through the four nearest (never across an interface), and the
        stresses of that layer's constants; at a node's depth its values are
        those of that node's tables. With tables, None or their depth.
    near_field : "sum" or "exact"
        "sum" (the default): every point source from the tables, as above.
        "exact" (a store only): the parts of the rectangles in the station's
        layer (cut at the interfaces) in closed form with that layer's
        constants at the station's depth, plus their point sources from the
        store's remainder tables (layered less that homogeneous half-space);
        the parts in other layers summed as before. Near the fault this
        removes the point-source sum's errors (tens of per cent within one
        table step); within two steps of an interface of the station's layer
        the remainder is not smooth and the station is flagged.
    out : Result or mapping, optional
        The arrays to fill in place, as for :func:`korva.okada`.

    Returns
    -------
    Result
        As for :func:`korva.okada`, with ``depth``, ``lam`` and ``mu`` those
        of the tables (with a store: ``depth`` as given, ``lam`` and ``mu``
        arrays of each station's layer, and ``near_interface`` a boolean
        array of the stations within two table steps of an interface of
        their layer, themselves or a source of that layer near them, and
        ``edge`` those in a rectangle's edge band). Point sources outside the
        tables' depths and pairs beyond their last distance are skipped:
        ``nwarn`` counts them, ``warnings`` has one entry per kind (count and
        line), and a :class:`TableWarning` is issued, naming the station that
        misses the most. From tables: ``skipped``, per station the share of
        the sources skipped (the potency norms of its skipped pairs' sources
        over those of all sources; 0 where none is), and ``near_source``, a
        boolean array of the stations where a source within one depth step of
        the observation depth lay closer than one distance step, a pair that
        takes the first distance's values at the source's depth (the sum is
        not accurate there; the exact near field of a store is).
    """
    if near_field not in ("sum", "exact"):
        raise ValueError(f'near_field must be "sum" or "exact", not {near_field!r}')
    from ._store import GreenStore

    if isinstance(tables, GreenStore):
        return _layered_store(x, y, rects, tables, depth, near_field, out)
    _check_tables(tables)
    if near_field == "exact":
        raise ValueError('near_field="exact" needs a Green-function store (read_green_store): tables hold no remainder')
    if depth is not None and not (np.ndim(depth) == 0 and float(depth) == tables.depth):
        raise ValueError(
            f"these tables observe at depth {tables.depth:g} m only; stations at other depths need a "
            f"Green-function store (korva-grn --store, read_green_store)"
        )
    shape, xs, ys = stations(x, y)
    view = field_out(out, shape, (("x", xs), ("y", ys)))
    fields = _core.layered(xs, ys, _rectangles(rects), tables, view)
    return _with_shares("layered", fields, shape, out)


def _prepared(store):
    """The store's tables in the superposition's form, made once per store."""
    p = getattr(store, "_prepared", None)
    if p is None:
        p = _core.prepare_store(
            {"z": store.zrec.z, "layer": store.zrec.layer, "lam": store.zrec.lam, "mu": store.zrec.mu},
            {"z": store.zs.z, "layer": store.zs.layer, "lam": store.zs.lam, "mu": store.zs.mu},
            [float(v) for v in store.interfaces],
            float(store.r[0]),
            float(store.r[-1]),
            len(store.r),
            store.full,
            store.remainder,
        )
        store._prepared = p
    return p


def _layered_store(x, y, rects, store, depth, near_field, out):
    if depth is None:
        raise ValueError("a Green-function store needs the stations' depth (depth=, m, a scalar or one per station)")
    shape, xs, ys, d, shown = placed_stations(x, y, depth)
    flat = np.full(xs.shape, d, dtype=np.float64) if np.ndim(d) == 0 else d
    view = field_out(out, shape, (("x", xs), ("y", ys), ("depth", flat)))
    fields = _core.layered_store(xs, ys, flat, _rectangles(rects), _prepared(store), near_field, view)
    fields["depth"] = float(d) if np.ndim(d) == 0 else shown
    fields["lam"] = fields["lam"].reshape(shape)
    fields["mu"] = fields["mu"].reshape(shape)
    skipped = fields["skipped"].reshape(shape)
    warn_skipped("layered", fields["nwarn"], fields["warnings"], skipped, shape)
    r = result_of(fields, shape, out)
    r.skipped = skipped
    r.near_interface = fields["near_interface"].reshape(shape)
    r.edge = fields["edge"].astype(bool).reshape(shape)
    return r


def _layered_sources(name, x, y, sources, kind, ncol, tables, out, rtp=False):
    _check_tables(tables)
    shape, xs, ys = stations(x, y)
    view = field_out(out, shape, (("x", xs), ("y", ys)))
    s = np.asarray(sources, dtype=np.float64)
    if s.ndim == 1 and s.shape[0] == ncol:
        s = s.reshape(1, ncol)
    fields = _core.layered_point_sources(xs, ys, np.ascontiguousarray(s), kind, bool(rtp), tables, view)
    return _with_shares(name, fields, shape, out)


def _with_shares(name, fields, shape, out):
    """The Result of a superposition from tables, with each station's share
    of the sources skipped (``skipped``) and the mask of stations where a
    pair closer than one table step took the first distance's values
    (``near_source``); the TableWarning names the station missing most."""
    skipped = _filled(out, "skipped", fields["skipped"], shape, np.float64)
    near = _filled(out, "near_source", fields["near_source"], shape, bool)
    warn_skipped(name, fields["nwarn"], fields["warnings"], skipped, shape, stacklevel=4)
    r = result_of(fields, shape, out)
    r.skipped = skipped
    r.near_source = near
    return r


def _filled(out, name, values, shape, dtype):
    """values (None: all zero) as an array of the stations' shape, in out's
    writable array of that name when it has one of that shape, so that
    repeated calls with out= allocate none; all zero and nowhere to put them,
    a read-only view of one zero."""
    a = getattr(out, name, None) if out is not None and not isinstance(out, Mapping) else None
    if a is None and isinstance(out, Mapping):
        a = out.get(name)
    usable = isinstance(a, np.ndarray) and a.shape == shape and a.dtype == dtype and a.flags.writeable
    if values is None:
        if not usable:  # all zero: a read-only view of one zero, no memory per station
            return np.broadcast_to(np.zeros((), dtype=dtype), shape)
        a.fill(0)
        return a
    if not usable:
        a = np.empty(shape, dtype=dtype)
    a[...] = np.asarray(values).reshape(shape)
    return a


def moment_tensors_layered(x, y, sources, tables, m_order="xyz", out=None):
    """The fields of point sources of any moment tensor in a layered half-space.

    Each tensor M (N m) becomes the tables' weights with lambda and mu of
    the layer at its depth (the tables' source constants, those of the
    nearest source depth of the grid): the deviatoric potency
    W = (M - tr(M)/3 I)/mu gives w1 = Wxy, w2 = Wxz, w3 = Wzz,
    w4 = (Wxx - Wyy)/2, w5 = Wyz, and the isotropic part the explosion weight
    tr(M)/(3 Ks), Ks = lam + 2 mu/3. A trace within 1e-3 of the tensor's
    Frobenius norm counts as rounding (catalogues print such traces): it is
    dropped, with a note in ``lines`` naming the source; a larger one needs
    the explosion table.

    Parameters
    ----------
    x, y : array_like
        Stations, m (x north, y east).
    sources : array_like, shape (n, 9) or (9,)
        As for :func:`korva.moment_tensors` (``m_order="rtp"`` for the
        catalogue order).
    tables : Tables
        With source constants (from :func:`halfspace_tables`,
        :func:`layered_tables`, or files written with ``--explosion``).
    out : Result or mapping, optional
        The arrays to fill in place, as for :func:`korva.okada`.

    Returns
    -------
    Result
        As :func:`layered`.
    """
    if m_order not in ("xyz", "rtp"):
        raise ValueError(f'm_order must be "xyz" (Mxx, Myy, Mzz, Mxy, Myz, Mzx) or "rtp", not {m_order!r}')
    return _layered_sources("moment_tensors_layered", x, y, sources, 0, 9, tables, out, m_order == "rtp")


def mogi_layered(x, y, sources, tables, out=None):
    """The fields of Mogi sources in a layered half-space.

    A small cavity of volume change dV (m^3), moment tensor (lam + 2 mu) dV I
    with the constants of its layer: the explosion weight (lam + 2 mu) dV/Ks.
    Needs the explosion table and the source constants.

    Parameters
    ----------
    sources : array_like, shape (n, 4) or (4,)
        x, y, depth (m, depth > 0), dV (m^3).
    x, y, tables, out
        As for :func:`moment_tensors_layered`.
    """
    return _layered_sources("mogi_layered", x, y, sources, 1, 4, tables, out)


def point_openings_layered(x, y, sources, tables, out=None):
    """The fields of point openings (tensile point sources) in a layered half-space.

    An opening of potency P = b A on a plane of normal n, moment tensor
    P (lam I + 2 mu n n) = P Ks I + mu 2 P (n n - I/3): explosion weight P
    and deviatoric potency 2 P (n n - I/3), no elastic constant needed. Needs
    the explosion table.

    Parameters
    ----------
    sources : array_like, shape (n, 6) or (6,)
        x, y, depth (m, depth > 0), potency (m^3), strike, dip (degrees).
    x, y, tables, out
        As for :func:`moment_tensors_layered`.
    """
    return _layered_sources("point_openings_layered", x, y, sources, 2, 6, tables, out)


def unit_responses_layered(x, y, rects, tables, out=None, opening=False):
    """The displacements of unit strike-slip and unit dip-slip on every rectangle, layered model.

    As :func:`korva.unit_responses`, from the tables: each entry the bits
    :func:`layered` gives for that rectangle alone with slip 1 and rake 0 or
    90. Skipped sources and pairs are counted per rectangle and slip and
    reported in one :class:`TableWarning`.

    Parameters
    ----------
    x, y : array_like
        Station coordinates, m (x north, y east), broadcast together.
    rects : array_like, shape (nrect, 9) or (nrect, 10), or one row
        As for :func:`layered`; the slip, rake and opening of each row are
        not used.
    tables : Tables
    opening : bool
        With True a third response per rectangle, k = 2: an opening of 1 m
        (1 m^2 for a line, 1 m^3 for a point) and no slip; needs the
        explosion table.
    out : ndarray, optional
        As for :func:`korva.unit_responses`: a float64 array of shape
        ``x.shape + (nrect, 2, 3)`` to fill (a memory map filled in blocks of
        stations, a view of a larger array).

    Returns
    -------
    ndarray, shape (..., nrect, 2, 3), or (..., nrect, 3, 3) with opening
        ``out`` when given, else a new array.
    """
    _check_tables(tables)
    shape, xs, ys = stations(x, y)
    r = _rectangles(rects)
    nslip = 3 if opening else 2
    view = _matrix_view(out, shape, r.shape[0], nslip)
    matrix, nwarn, kinds = _core.unit_responses_layered(xs, ys, r, tables, view, bool(opening))
    warn_skipped("unit_responses_layered", nwarn, kinds)
    return out if out is not None else matrix.reshape(tuple(shape) + (r.shape[0], nslip, 3))
