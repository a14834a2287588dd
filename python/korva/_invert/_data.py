"""Geodetic data sets: GNSS displacements and InSAR line-of-sight changes.

Every data set is a list of scalar observations d_i = p_i . u(station_i),
p_i a unit projection in korva's frame (ux north, uy east, uz down), with a
standard deviation sigma_i and one relative weight per set. A GNSS station
gives up to three rows (east, north, up; a NaN component is not observed),
an InSAR point one (the line of sight, positive towards the satellite).
"""

import csv

import numpy as np

from ._geo import positions

# The covariance of one InSAR set is a dense matrix factorised once:
# 20 000 points make 3.2 GB.
MAX_COVARIANCE_POINTS = 20000


class Dataset:
    """One data set as the inversion uses it.

    Attributes
    ----------
    kind : "gnss" or "insar"
    name : str
    x, y : ndarray (n_stations,), m, the points at which the model is
        evaluated (x north, y east)
    station, row : ndarray of int (n_terms,), each term's point and observation
    projection : ndarray (n_terms, 3), each term's direction in (ux, uy, uz):
        observation i is the sum over its terms of projection . u(station);
        one term per observation, or for a downsampled cell the mean over
        its pixels (a few sample points with their shares)
    ox, oy : ndarray (n,), m, each observation's position
    d, sigma : ndarray (n,), m
    weight : float, multiplies the set's inverse covariance
    ramp : "none", "offset" or "plane"
    covariance : None or (sill m^2, range m)
    labels : list of str, each observation's station and component
    grid : None, or the full grid of a gridded InSAR set (for quadtree)
    """

    def __init__(self, kind, name, x, y, station, projection, d, sigma, weight, ramp, covariance, labels, grid=None,
                 row=None, ox=None, oy=None):
        self.kind, self.name = kind, name
        self.x, self.y = x, y
        self.station, self.projection = station, projection
        self.row = np.arange(len(d)) if row is None else row
        self.ox = x[station] if ox is None else ox
        self.oy = y[station] if oy is None else oy
        self.d, self.sigma = d, sigma
        self.weight, self.ramp, self.covariance = weight, ramp, covariance
        self.labels = labels
        self.grid = grid
        _check(self)

    def __len__(self):
        return self.d.shape[0]

    def __repr__(self):
        return f"Dataset({self.kind} {self.name!r}: {len(self)} observations at {self.x.shape[0]} stations)"

    def copy_with(self, d):
        """The same set with other observations (synthetic data)."""
        return Dataset(
            self.kind, self.name, self.x, self.y, self.station, self.projection, np.asarray(d, dtype=np.float64),
            self.sigma, self.weight, self.ramp, self.covariance, self.labels, None, self.row, self.ox, self.oy,
        )

    def inverse_sqrt(self):
        """A function that applies E^(1/2) (E the set's weight times its
        inverse covariance) to a block of rows of this set: the whitening of
        the data and of the Green matrix."""
        w = np.sqrt(self.weight)
        if self.covariance is None:
            scale = w / self.sigma
            return lambda a, rows=slice(None): (a.T * scale[rows]).T
        from scipy.linalg import cholesky, solve_triangular

        chol = cholesky(covariance_matrix(self), lower=True)
        return lambda a, rows=slice(None): w * solve_triangular(chol, a, lower=True)


def covariance_matrix(ds):
    """diag(sigma^2) + sill exp(-r/range) over the set's observations."""
    sill, length = ds.covariance
    xs, ys = ds.ox, ds.oy
    r = np.hypot(xs[:, None] - xs[None, :], ys[:, None] - ys[None, :])
    return np.diag(ds.sigma**2) + sill * np.exp(-r / length)


def _check(ds):
    where = f"{ds.kind} set {ds.name!r}"
    if ds.x.shape[0] == 0 or len(ds) == 0:
        raise ValueError(f"{where}: no observations")
    for axis, v in (("x", ds.x), ("y", ds.y)):
        bad = ~np.isfinite(v)
        if np.any(bad):
            i = int(np.flatnonzero(bad)[0])
            raise ValueError(f"{where}: station {i} ({_label(ds, i)}) has no position: {axis} = {v[i]!r}")
    bad = ~(np.isfinite(ds.sigma) & (ds.sigma > 0))
    if np.any(bad):
        i = int(np.flatnonzero(bad)[0])
        raise ValueError(f"{where}: observation {i} ({ds.labels[i]}): sigma must be > 0, not {ds.sigma[i]!r}")
    bad = ~np.isfinite(ds.d)
    if np.any(bad):
        i = int(np.flatnonzero(bad)[0])
        raise ValueError(f"{where}: observation {i} ({ds.labels[i]}) is not finite: {ds.d[i]!r}")
    if not (np.isfinite(ds.weight) and ds.weight >= 0):
        raise ValueError(f"{where}: the weight must be >= 0, not {ds.weight!r}")
    if ds.ramp not in ("none", "offset", "plane"):
        raise ValueError(f"{where}: ramp must be 'none', 'offset' or 'plane', not {ds.ramp!r}")
    if ds.covariance is not None:
        sill, length = (float(v) for v in ds.covariance)
        if not (np.isfinite(sill) and sill >= 0 and np.isfinite(length) and length > 0):
            raise ValueError(f"{where}: the covariance needs a sill >= 0 (m^2) and a range > 0 (m), not {ds.covariance!r}")
        if len(ds) > MAX_COVARIANCE_POINTS:
            raise ValueError(
                f"{where}: {len(ds)} points is more than the {MAX_COVARIANCE_POINTS} a full covariance "
                f"is built for: downsample it first (korva.quadtree)"
            )
        ds.covariance = (sill, length)


def _label(ds, station):
    for r, s in zip(ds.row, ds.station):
        if s == station:
            return ds.labels[r].split(":")[0]
    return str(station)


def _column(v, n, what):
    a = np.asarray(v, dtype=np.float64).ravel()
    if a.size == 1:
        return np.full(n, a[0])
    if a.size != n:
        raise ValueError(f"{what} has {a.size} values for {n} stations")
    return a


def gnss(names, x, y, ue, un, uu, se, sn, su, weight=1.0, coordinates=None, name="gnss"):
    """GNSS displacements (m, east, north, up) with their standard deviations.

    A NaN component is not observed (its sigma is then not used); every
    other component is fitted. Positions in the problem's frame (x north,
    y east, m) or, with ``coordinates={'origin': (lon0, lat0)}``, x, y as
    lon, lat in degrees.
    """
    names = [str(s) for s in np.atleast_1d(names)]
    n = len(names)
    x, y = positions(np.atleast_1d(x), np.atleast_1d(y), coordinates)
    x, y = _column(x, n, "x"), _column(y, n, "y")
    comps = [(_column(ue, n, "ue"), _column(se, n, "se"), (0.0, 1.0, 0.0), "e"),
             (_column(un, n, "un"), _column(sn, n, "sn"), (1.0, 0.0, 0.0), "n"),
             (_column(uu, n, "uu"), _column(su, n, "su"), (0.0, 0.0, -1.0), "u")]
    station, proj, d, sigma, labels = [], [], [], [], []
    for i in range(n):
        for value, sd, p, c in comps:
            if np.isnan(value[i]):
                continue
            station.append(i)
            proj.append(p)
            d.append(value[i])
            sigma.append(sd[i])
            labels.append(f"{names[i]}:{c}")
    return Dataset(
        "gnss", name, x, y, np.array(station, dtype=np.int64), np.array(proj, dtype=np.float64).reshape(-1, 3),
        np.array(d), np.array(sigma), float(weight), "none", None, labels,
    )


def look_vector(heading, incidence, look="right"):
    """The unit vector from the ground to a radar, (east, north, up), for a
    flight azimuth ``heading`` (degrees clockwise from north) and an
    incidence angle from the vertical: (-sin I cos H, sin I sin H, cos I)
    for a right-looking radar, the horizontal part flipped for a left-looking
    one."""
    h, i = np.radians(heading), np.radians(incidence)
    side = {"right": 1.0, "left": -1.0}[look]
    return side * -np.sin(i) * np.cos(h), side * np.sin(i) * np.sin(h), np.cos(i)


def insar(x, y, los, look_e, look_n, look_u, sigma, weight=1.0, ramp="none", sign=1, covariance=None,
          coordinates=None, name="insar"):
    """InSAR line-of-sight displacements (m, positive towards the satellite).

    ``los = ue look_e + un look_n + uu look_u``; ``sign=-1`` turns a product
    in which range increase is positive. x, y, los (and the look vector and
    sigma) may be grids of the same shape: the set then keeps its grid for
    :func:`quadtree`. NaN pixels are no data. ``ramp`` adds an offset or a
    plane in x and y to the set's model; ``covariance=(sill, range)`` an
    exponential covariance sill exp(-r/range) (m^2, m) to its sigmas.
    """
    x, y = positions(x, y, coordinates)
    los = sign * np.asarray(los, dtype=np.float64)
    shape = np.broadcast_shapes(np.shape(x), np.shape(y), los.shape)
    full = [np.broadcast_to(np.asarray(v, dtype=np.float64), shape) for v in (x, y, los, look_e, look_n, look_u, sigma)]
    gx, gy, glos, ge, gn, gu, gs = full
    valid = np.isfinite(glos)
    grid = None
    if len(shape) == 2:
        grid = {"x": gx, "y": gy, "los": glos, "look": np.stack([ge, gn, gu], axis=-1), "sigma": gs}
    xs, ys = gx[valid], gy[valid]
    proj = np.column_stack([gn[valid], ge[valid], -gu[valid]])
    n = xs.shape[0]
    labels = [f"{name}[{k}]:los" for k in range(n)]
    return Dataset(
        "insar", name, np.ascontiguousarray(xs), np.ascontiguousarray(ys), np.arange(n), proj,
        np.ascontiguousarray(glos[valid]), np.ascontiguousarray(gs[valid]), float(weight), ramp, covariance,
        labels, grid,
    )


def quadtree(dataset, threshold, min_size, max_size, samples=4):
    """A gridded InSAR set downsampled by variance.

    The grid is tiled by square cells of ``max_size`` (m); a cell is split
    into four while the standard deviation of its line-of-sight values
    exceeds ``threshold`` (m) and its halves are at least ``min_size`` (m)
    wide. Each cell with data becomes one point: the mean position, line of
    sight and look vector of its pixels, with sigma the pixels' sigma over
    the square root of their count (independent pixel noise). The model
    of a cell is the mean of the model over its pixels, evaluated at the
    mean points of at most ``samples`` x ``samples`` sub-blocks (each pixel
    of a smaller cell): the model at the cell's mean point alone
    (``samples=1``) misses the curvature of the signal within it, which is
    larger than the averaged noise of a large cell.
    """
    g = dataset.grid
    if g is None:
        raise ValueError(f"quadtree: the set {dataset.name!r} is not a grid (give x, y and los as 2-D arrays)")
    if not (0 < min_size <= max_size) or not threshold >= 0:
        raise ValueError(
            f"quadtree: needs 0 < min_size <= max_size and threshold >= 0, not "
            f"min_size {min_size!r}, max_size {max_size!r}, threshold {threshold!r}"
        )
    ny, nx = g["los"].shape
    step = max(abs(g["x"][1, 0] - g["x"][0, 0]) if ny > 1 else 0, abs(g["y"][0, 1] - g["y"][0, 0]) if nx > 1 else 0,
               abs(g["x"][0, 1] - g["x"][0, 0]) if nx > 1 else 0, abs(g["y"][1, 0] - g["y"][0, 0]) if ny > 1 else 0)
    if step == 0:
        raise ValueError(f"quadtree: the grid of {dataset.name!r} has no spacing")
    big = max(1, int(round(max_size / step)))
    small = max(1, int(round(min_size / step)))
    valid = np.isfinite(g["los"])
    leaves = []

    def visit(i0, i1, j0, j1):
        block = (slice(i0, i1), slice(j0, j1))
        ok = valid[block]
        if not ok.any():
            return
        size = max(i1 - i0, j1 - j0)
        if size > 1 and size // 2 >= small and g["los"][block][ok].std() > threshold:
            im, jm = (i0 + i1 + 1) // 2, (j0 + j1 + 1) // 2
            for a, b in ((i0, im), (im, i1)):
                for c, e in ((j0, jm), (jm, j1)):
                    if a < b and c < e:
                        visit(a, b, c, e)
            return
        leaves.append(block)

    for i0 in range(0, ny, big):
        for j0 in range(0, nx, big):
            visit(i0, min(i0 + big, ny), j0, min(j0 + big, nx))
    px, py, proj, station, row, ox, oy, los, sig = [], [], [], [], [], [], [], [], []
    for k, (rows, cols) in enumerate(leaves):
        ok = valid[rows, cols]
        count = ok.sum()
        ox.append(g["x"][rows, cols][ok].mean())
        oy.append(g["y"][rows, cols][ok].mean())
        los.append(g["los"][rows, cols][ok].mean())
        sig.append(np.sqrt(np.mean(g["sigma"][rows, cols][ok] ** 2) / count))
        # The cell's model: the mean over its pixels, by the mean over up to
        # samples x samples sub-blocks of each one's mean point with its
        # share of the pixels (every pixel of a cell of at most that many).
        r_idx = np.arange(rows.start, rows.stop)
        c_idx = np.arange(cols.start, cols.stop)
        for rs in np.array_split(r_idx, min(samples, r_idx.size)):
            for cs in np.array_split(c_idx, min(samples, c_idx.size)):
                sub = (slice(rs[0], rs[-1] + 1), slice(cs[0], cs[-1] + 1))
                okk = valid[sub]
                m = okk.sum()
                if m == 0:
                    continue
                look = g["look"][sub][okk].mean(axis=0)
                px.append(g["x"][sub][okk].mean())
                py.append(g["y"][sub][okk].mean())
                proj.append(np.array([look[1], look[0], -look[2]]) * (m / count))
                station.append(len(px) - 1)
                row.append(k)
    n = len(los)
    return Dataset(
        "insar", dataset.name, np.array(px), np.array(py), np.array(station, dtype=np.int64), np.array(proj),
        np.array(los), np.array(sig), dataset.weight, dataset.ramp, dataset.covariance,
        [f"{dataset.name}[{k}]:los" for k in range(n)], None, np.array(row, dtype=np.int64), np.array(ox),
        np.array(oy),
    )


def _read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = [r for r in csv.reader(f) if r and not r[0].lstrip().startswith("#")]
    if not rows:
        raise ValueError(f"{path}: no header row")
    header = [h.strip() for h in rows[0]]
    table = {h: [] for h in header}
    for line, r in enumerate(rows[1:], start=2):
        if len(r) != len(header):
            raise ValueError(f"{path}, row {line}: {len(r)} values for {len(header)} columns")
        for h, v in zip(header, r):
            table[h].append(v.strip())
    return table


def _numbers(path, table, key):
    out = []
    for k, v in enumerate(table[key]):
        try:
            out.append(float(v) if v != "" else np.nan)
        except ValueError:
            raise ValueError(f"{path}, row {k + 2}, column {key}: {v!r} is not a number") from None
    return np.array(out)


def _position_columns(path, table, coordinates):
    if "x" in table and "y" in table:
        return _numbers(path, table, "x"), _numbers(path, table, "y"), coordinates
    if "lon" in table and "lat" in table:
        if coordinates is None:
            raise ValueError(f"{path}: lon, lat positions need coordinates={{'origin': (lon0, lat0)}}")
        return _numbers(path, table, "lon"), _numbers(path, table, "lat"), coordinates
    raise ValueError(f"{path}: the positions need columns x, y or lon, lat")


def _need(path, table, keys):
    missing = [k for k in keys if k not in table]
    if missing:
        raise ValueError(f"{path}: missing column(s) {', '.join(missing)}")


def read_gnss(path, weight=1.0, coordinates=None, name=None):
    """A GNSS CSV file: name, x, y (or lon, lat), ue, un, uu, se, sn, su
    (m); an empty component is not observed."""
    t = _read_csv(path)
    _need(path, t, ["name", "ue", "un", "uu", "se", "sn", "su"])
    x, y, coords = _position_columns(path, t, coordinates)
    v = {k: _numbers(path, t, k) for k in ("ue", "un", "uu", "se", "sn", "su")}
    return gnss(t["name"], x, y, v["ue"], v["un"], v["uu"], v["se"], v["sn"], v["su"], weight=weight,
                coordinates=coords, name=name or str(path))


def read_insar(path, weight=1.0, ramp="none", sign=1, sigma=None, covariance=None, coordinates=None, name=None):
    """An InSAR file: CSV with x, y (or lon, lat), los, sigma, los_e, los_n,
    los_u, or NetCDF (.nc) with variables los, los_e, los_n, los_u (and
    optionally sigma) on a (north, east) or (lat, lon) grid."""
    path = str(path)
    if path.endswith(".nc"):
        return _read_insar_netcdf(path, weight, ramp, sign, sigma, covariance, coordinates, name)
    t = _read_csv(path)
    _need(path, t, ["los", "los_e", "los_n", "los_u"] + ([] if sigma is not None else ["sigma"]))
    x, y, coords = _position_columns(path, t, coordinates)
    s = _numbers(path, t, "sigma") if "sigma" in t else sigma
    return insar(x, y, _numbers(path, t, "los"), _numbers(path, t, "los_e"), _numbers(path, t, "los_n"),
                 _numbers(path, t, "los_u"), s, weight=weight, ramp=ramp, sign=sign, covariance=covariance,
                 coordinates=coords, name=name or path)


def _read_insar_netcdf(path, weight, ramp, sign, sigma, covariance, coordinates, name):
    try:
        import netCDF4
    except ImportError:  # pragma: no cover - the classic format through SciPy
        netCDF4 = None
    if netCDF4 is not None:
        f = netCDF4.Dataset(path)
        var = lambda k: np.ma.filled(f.variables[k][:].astype(np.float64), np.nan)  # noqa: E731
        names = set(f.variables)
    else:
        from scipy.io import netcdf_file

        f = netcdf_file(path, "r", mmap=False)
        var = lambda k: np.array(f.variables[k][:], dtype=np.float64)  # noqa: E731
        names = set(f.variables)
    try:
        missing = [k for k in ("los", "los_e", "los_n", "los_u") if k not in names]
        if missing:
            raise ValueError(f"{path}: missing variable(s) {', '.join(missing)}")
        if "north" in names and "east" in names:
            north, east = var("north"), var("east")
        elif "lat" in names and "lon" in names:
            if coordinates is None:
                raise ValueError(f"{path}: a (lat, lon) grid needs coordinates={{'origin': (lon0, lat0)}}")
            north, east = var("lat"), var("lon")
        else:
            raise ValueError(f"{path}: the grid needs coordinate variables north, east or lat, lon")
        gy, gx = np.meshgrid(east, north)
        if "sigma" in names:
            sigma = var("sigma")
        elif sigma is None:
            raise ValueError(f"{path}: no sigma variable: give sigma=")
        values = [var(k) for k in ("los", "los_e", "los_n", "los_u")]
    finally:
        f.close()
    if "lat" in names and "north" not in names:
        gx, gy = positions(gy, gx, coordinates)
        coordinates = None
    return insar(gx, gy, values[0], values[1], values[2], values[3], sigma, weight=weight, ramp=ramp, sign=sign,
                 covariance=covariance, coordinates=coordinates, name=name or path)
