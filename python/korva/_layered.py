"""The layered half-space: tabulated point-source Green functions."""

import os

from . import _core
from ._fields import Result, matrix_view, rectangles, stations, warn_skipped

Tables = _core.Tables
Tables.__doc__ = """Green-function tables of a layered half-space, as the layered route uses them.

The responses at one observation depth to a strike-slip, a dip-slip and a
clvd point source of unit potency, on a regular grid of horizontal distances
and source depths (README: "Green-function tables: the exact definition").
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

Methods
-------
values(source) : ndarray (nzs, nr, columns), the values of source 'ss', 'ds'
    or 'cl' in file order (``Tables.columns(source)`` names them: uz ur ut
    ezz err ett ezr ert ezt duz/dr, the clvd source without ut, ert, ezt),
    after the zero-distance substitution the route makes.
"""


def _check_tables(tables):
    if not isinstance(tables, Tables):
        raise TypeError(
            f"tables must be korva.Tables (from read_green_tables, halfspace_tables or layered_tables), "
            f"not {type(tables).__name__}"
        )


def read_green_tables(directory, ss, ds, cl):
    """Reads the three Green-function tables of a layered half-space.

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
    return _core.read_green_tables(*paths)


def halfspace_tables(lam, mu, depth, r, zs):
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
    return _core.halfspace_tables(float(lam), float(mu), float(depth), *_grid(r, zs))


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


def layered_tables(model, depth, r, zs, accuracy=1e-7):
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
    return _core.layered_tables(model, float(depth), rmin, rmax, nr, zsmin, zsmax, nzs, float(accuracy))


def layered(x, y, rects, tables):
    """The fields of rectangular dislocations in a layered half-space.

    The layered route of the program (earth model 1): every rectangle cut
    into point sources about one table distance step apart (at most one
    depth step apart down dip), each weighted with its moment tensor, and
    their responses interpolated bilinearly from the tables and summed at
    every station, at the tables' observation depth.

    Parameters
    ----------
    x, y : array_like
        Station coordinates, m (x north, y east), broadcast together.
    rects : array_like, shape (n, 9) or (9,)
        As for :func:`korva.okada` (zs, length and width >= 0).
    tables : Tables
        From :func:`read_green_tables`, :func:`halfspace_tables` or
        :func:`layered_tables`.

    Returns
    -------
    Result
        As for :func:`korva.okada`, with ``depth``, ``lam`` and ``mu`` those
        of the tables. Point sources outside the tables' depths and pairs
        beyond their last distance are skipped: ``nwarn`` counts them,
        ``warnings`` has one entry per kind (count and line), and a
        :class:`TableWarning` is issued.
    """
    _check_tables(tables)
    shape, xs, ys = stations(x, y)
    fields = _core.layered(xs, ys, rectangles(rects), tables)
    warn_skipped("layered", fields["nwarn"], fields["warnings"])
    return Result(fields, shape)


def unit_responses_layered(x, y, rects, tables, out=None):
    """The displacements of unit strike-slip and unit dip-slip on every rectangle, layered model.

    As :func:`korva.unit_responses`, from the tables: each entry the bits
    :func:`layered` gives for that rectangle alone with slip 1 and rake 0 or
    90. Skipped sources and pairs are counted per rectangle and slip and
    reported in one :class:`TableWarning`.

    Parameters
    ----------
    x, y : array_like
        Station coordinates, m (x north, y east), broadcast together.
    rects : array_like, shape (nrect, 9) or (9,)
        As for :func:`layered`; the slip and rake of each row are not used.
    tables : Tables
    out : ndarray, optional
        As for :func:`korva.unit_responses`: a float64 array of shape
        ``x.shape + (nrect, 2, 3)`` to fill (a memory map filled in blocks of
        stations, a view of a larger array).

    Returns
    -------
    ndarray, shape (..., nrect, 2, 3)
        ``out`` when given, else a new array.
    """
    _check_tables(tables)
    shape, xs, ys = stations(x, y)
    r = rectangles(rects)
    view = matrix_view(out, shape, r.shape[0])
    matrix, nwarn, kinds = _core.unit_responses_layered(xs, ys, r, tables, view)
    warn_skipped("unit_responses_layered", nwarn, kinds)
    return out if out is not None else matrix.reshape(tuple(shape) + (r.shape[0], 2, 3))
