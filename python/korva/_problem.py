"""Problem files: korva.load, korva.solve and the results of a station set.

A problem file (TOML, ``format = 1``; docs/problem-file.md) is read by the
library's own reader, with the checks and messages of the ``korva``
program, into plain values: numpy arrays and lists of names that can be
looked at and changed before :func:`solve` computes them. The files a
result writes (:meth:`SetResult.to_csv`, :meth:`SetResult.to_netcdf`) are
written by the program's writers: byte for byte the files ``korva`` writes.
"""

import os
import warnings as _warnings
from collections.abc import Mapping

import numpy as np

from . import _core
from ._fields import Diagnostic, TableWarning

FLAG_WORDS = ("edge", "nan", "partial", "near_source", "near_interface")
_FIELD_GROUPS = ("displacement", "strain", "stress", "tilt")


class StationSet:
    """A named set of stations of a problem.

    Attributes
    ----------
    name : str
        the set's name (its CSV file is NAME.csv).
    form : str
        "list", "file", "grid" or "profile".
    names : list of str
        the stations' names, unique within the set ("1", "2", ... for lists,
        grids and profiles).
    x, y, depth : ndarray
        positions in korva's local frame, m (x north, y east, depth down).
    lon, lat : ndarray or None
        the positions as given, degrees (geographic runs).
    los : ndarray (n, 3) or None
        per station the unit vector (east, north, up) towards the satellite,
        NaN where a station has none.
    convergence : ndarray or None
        grid azimuth minus true azimuth at each station, degrees (geographic
        runs).
    grid_shape : tuple or None
        (n_y, n_x) for a grid: the stations reshape to it with x (north or
        lat) running fastest.
    """

    def __init__(self, d):
        self._d = d
        self.name = d["name"]
        self.form = d["form"]
        self.geographic = bool(d["geographic"])
        self.names = list(d["names"])
        self.x = d["x"]
        self.y = d["y"]
        self.depth = d["depth"]
        self.lon = d["lon"] if len(d["lon"]) else None
        self.lat = d["lat"] if len(d["lat"]) else None
        self.los = np.stack([d["los_e"], d["los_n"], d["los_u"]], axis=-1) if len(d["los_e"]) else None
        self.convergence = d["convergence"] if len(d["convergence"]) else None
        self.grid_shape = (int(d["n_y"]), int(d["n_x"])) if d["form"] == "grid" else None
        self.axis_x = d["axis_x"]
        self.axis_y = d["axis_y"]

    def __len__(self):
        return len(self.names)

    def __repr__(self):
        return f"<korva.StationSet {self.name!r}: {len(self)} stations, {self.form}>"

    def _values(self):
        """The set as the library takes it back, with any changes made."""
        d = dict(self._d)
        d["names"] = [str(n) for n in self.names]
        for key in ("x", "y", "depth"):
            d[key] = np.ascontiguousarray(getattr(self, key), dtype=float)
        d["lon"] = np.empty(0) if self.lon is None else np.ascontiguousarray(self.lon, dtype=float)
        d["lat"] = np.empty(0) if self.lat is None else np.ascontiguousarray(self.lat, dtype=float)
        if self.los is None:
            d["los_e"] = d["los_n"] = d["los_u"] = np.empty(0)
        else:
            los = np.asarray(self.los, dtype=float)
            d["los_e"], d["los_n"], d["los_u"] = (np.ascontiguousarray(los[:, k]) for k in range(3))
        d["convergence"] = (
            np.empty(0) if self.convergence is None else np.ascontiguousarray(self.convergence, dtype=float)
        )
        return d


class Problem:
    """A problem file as read by :func:`load`.

    Attributes
    ----------
    path : str
        the problem file.
    earth : dict
        ``model`` ("homogeneous" or "layered"), ``lam`` and ``mu`` (Pa, the
        homogeneous model's), ``tables`` and ``files`` (the layered model's
        directory and file names).
    coordinates : dict
        ``system`` ("local" or "geographic"), ``origin`` (lon, lat), ``projection``.
    rectangle_names : list of str
    rectangles : ndarray (n, 10)
        slip, xs, ys, zs, length, width, strike, dip, rake, opening per
        rectangle (korva's reference corner, grid azimuths; patches already
        cut, named NAME.i.j).
    points : list of dict
        the point sources (``kind``, ``position``, ``m``, ``strike``, ``dip``,
        ``rake``, ``moment``, ``dv``, ``potency``).
    station_sets : dict of StationSet
        by name, in the file's order.
    output : dict
        the [output] section as read.
    notes : list of str
        what the reader noted (e.g. the flat model's length error).
    """

    def __init__(self, d):
        self._d = d
        self.path = d["path"]
        self.earth = dict(d["earth"])
        self.coordinates = dict(d["coordinates"])
        self.rectangle_names = list(d["rectangles"]["names"])
        self.rectangles = d["rectangles"]["values"]
        self.points = [dict(p) for p in d["points"]]
        self.station_sets = {s["name"]: StationSet(s) for s in d["station_sets"]}
        self.output = dict(d["output"])
        self.notes = list(d.get("notes", []))

    def __repr__(self):
        sets = ", ".join(f"{name!r} ({len(s)})" for name, s in self.station_sets.items())
        return (
            f"<korva.Problem {self.path!r}: {self.earth['model']}, {len(self.rectangle_names)} rectangles, "
            f"{len(self.points)} point sources, station sets {sets}>"
        )

    def _values(self):
        d = dict(self._d)
        d["earth"] = self.earth
        d["coordinates"] = self.coordinates
        d["rectangles"] = {
            "names": [str(n) for n in self.rectangle_names],
            "values": np.ascontiguousarray(self.rectangles, dtype=float),
            "where": d["rectangles"]["where"],
        }
        d["points"] = self.points
        d["station_sets"] = [s._values() for s in self.station_sets.values()]
        d["output"] = self.output
        return d


class SetResult:
    """The results of one station set.

    Attributes
    ----------
    stations : StationSet
    disp : ndarray (n, 3)
        ux, uy, uz, m (korva's frame: x north, y east, uz positive **down**).
    enu : ndarray (n, 3)
        ue, un, uu: true east, north and up, m.
    strain : ndarray (n, 6)
        exx, eyy, ezz, exy, eyz, ezx.
    stress : ndarray (n, 6)
        Sxx ... Szx, Pa, tension positive.
    tilt : ndarray (n, 2)
        dux/dz, duy/dz.
    los : ndarray (n,) or None
        (ue, un, uu) . s, m, positive towards the satellite (a range
        decrease), where a line of sight is known.
    flags : ndarray (n,) of uint32
        bits of FLAG_WORDS (``edge``: in a rectangle's edge band, where the
        kernels give exact zeros; ``nan``: a value is not finite).
    nwarn, warnings
        as for :class:`korva.Result` (the whole problem's).
    """

    def __init__(self, stations, fields, which):
        self.stations = stations
        self._fields = fields
        self._which = list(which)
        self.disp = fields["disp"]
        self.enu = fields["enu"]
        self.strain = fields["strain"]
        self.stress = fields["stress"]
        self.tilt = fields["tilt"]
        self.los = fields["los"]
        self.skipped = fields["skipped"]
        self.flags = fields["flags"]
        self.nwarn = int(fields["nwarn"])
        self.warnings = [Diagnostic(*w) for w in fields["warnings"]]

    @property
    def names(self):
        return self.stations.names

    def flag_words(self, i):
        """The flag words of station i, e.g. ["edge"]."""
        bits = int(self.flags[i])
        return [w for k, w in enumerate(FLAG_WORDS) if bits & (1 << k)]

    def __len__(self):
        return len(self.stations)

    def __repr__(self):
        return f"<korva.SetResult {self.stations.name!r}: {len(self)} stations>"

    def _which_of(self, fields):
        if fields is None:
            return self._which
        unknown = [f for f in fields if f not in _FIELD_GROUPS]
        if unknown:
            raise ValueError(f"fields must be among {_FIELD_GROUPS}, not {unknown}")
        return [g in fields for g in _FIELD_GROUPS]

    def to_csv(self, path, fields=None):
        """Writes the set as korva writes NAME.csv (the same bytes): one row
        per station, every value the double computed in its shortest exact
        form. fields: the groups to write (default: the problem's)."""
        _core.write_station_set("csv", os.fspath(path), self.stations._values(), self._fields, self._which_of(fields))

    def to_netcdf(self, path, fields=None):
        """Writes the set as korva writes NAME.nc: a grid on its (north, east)
        or (lat, lon) axes, other sets along a station dimension."""
        _core.write_station_set(
            "netcdf", os.fspath(path), self.stations._values(), self._fields, self._which_of(fields)
        )

    def to_xarray(self):
        """The results as an xarray Dataset: indexed by station name, or by
        the grid's axes for a grid (north, east or lat, lon)."""
        import xarray as xr

        s = self.stations
        columns = {}
        labels = [
            ("ux", self.disp, 0, "m", "displacement north"),
            ("uy", self.disp, 1, "m", "displacement east"),
            ("uz", self.disp, 2, "m", "displacement down"),
            ("ue", self.enu, 0, "m", "displacement east (true)"),
            ("un", self.enu, 1, "m", "displacement north (true)"),
            ("uu", self.enu, 2, "m", "displacement up"),
        ]
        labels += [(n, self.strain, k, "1", "strain " + n[1:]) for k, n in enumerate(("exx", "eyy", "ezz", "exy", "eyz", "ezx"))]
        labels += [(n, self.stress, k, "Pa", "stress " + n[1:]) for k, n in enumerate(("sxx", "syy", "szz", "sxy", "syz", "szx"))]
        labels += [(n, self.tilt, k, "1", n) for k, n in enumerate(("duxdz", "duydz"))]
        for name, values, k, units, long_name in labels:
            columns[name] = (values[:, k], units, long_name)
        if self.los is not None:
            columns["los"] = (self.los, "m", "displacement towards the satellite")
        columns["flag"] = (self.flags, "1", "flags: " + " ".join(FLAG_WORDS))
        columns["depth"] = (s.depth, "m", "depth")

        if s.grid_shape is not None:
            ny, nx = s.grid_shape
            if s.geographic:
                dims, coords = ("lat", "lon"), {"lat": s.axis_x, "lon": s.axis_y}
            else:
                dims, coords = ("north", "east"), {"north": s.axis_x, "east": s.axis_y}
            # Stations run with x fastest: (ny, nx) then transposed to (x, y).
            data = {
                name: (dims, np.asarray(v).reshape(ny, nx).T, {"units": u, "long_name": ln})
                for name, (v, u, ln) in columns.items()
            }
            return xr.Dataset(data, coords=coords)
        data = {name: ("station", v, {"units": u, "long_name": ln}) for name, (v, u, ln) in columns.items()}
        coords = {"station": s.names, "x": ("station", s.x), "y": ("station", s.y)}
        if s.lon is not None:
            coords["lon"] = ("station", s.lon)
            coords["lat"] = ("station", s.lat)
        return xr.Dataset(data, coords=coords)


class Solution(Mapping):
    """The results of a problem: a SetResult per station set, by name, in the
    problem's order."""

    def __init__(self, problem, sets):
        self.problem = problem
        self._sets = sets

    def __getitem__(self, name):
        return self._sets[name]

    def __iter__(self):
        return iter(self._sets)

    def __len__(self):
        return len(self._sets)

    def __repr__(self):
        return f"<korva.Solution of {self.problem.path!r}: {', '.join(self._sets)}>"


def load(path):
    """Reads a problem file (TOML) through korva's own reader.

    Returns
    -------
    Problem
        its earth model, frame, rectangles (patches cut), point sources,
        station sets and outputs, positions in korva's local frame.

    Raises
    ------
    OSError
        what cannot be read as a problem: the file, TOML syntax, an unknown
        key (with the nearest known one), a missing or contradictory key, a
        bad station file; the message names the file, the line and the
        column, as korva's.
    ValueError
        a value no physical problem has (moduli in GPa, a longitude beyond
        ±180, a source above the surface...), named as korva names it.
    """
    return Problem(_core.load_problem(os.fspath(path)))


def solve(problem):
    """Computes every station set of a problem (a :class:`Problem` from
    :func:`load`, possibly changed, or the path of a problem file).

    Returns
    -------
    Solution
        a :class:`SetResult` per station set, by name. The values are those
        korva writes in its CSV files, to the bit.
    """
    if not isinstance(problem, Problem):
        problem = load(problem)
    values = problem._values()
    results = _core.solve_problem(values)
    which = list(problem.output["fields"])
    sets = {}
    for s, f in zip(problem.station_sets.values(), results):
        sets[s.name] = SetResult(s, f, which)
    if results and results[0]["nwarn"]:
        _warnings.warn(
            f"korva.solve: {results[0]['nwarn']} pairs or point sources outside the tables were skipped",
            TableWarning,
            stacklevel=2,
        )
    return Solution(problem, sets)
