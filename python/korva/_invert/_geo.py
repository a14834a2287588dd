"""Geographic positions into the problem's local frame (x north, y east).

The transverse Mercator projection of the WGS 84 ellipsoid centred on an
origin (scale 1 on the central meridian), by Krueger's series to the fourth
power of the third flattening n (Karney 2011, J. Geodesy 85, 475): better
than 0.1 mm within 1000 km of the meridian, the problem file's default
projection. x is the northing from the origin, y the easting.
"""

import numpy as np

_A = 6378137.0
_F = 1 / 298.257223563


def _series():
    n = _F / (2 - _F)
    alpha = [
        n / 2 - 2 * n**2 / 3 + 5 * n**3 / 16 + 41 * n**4 / 180,
        13 * n**2 / 48 - 3 * n**3 / 5 + 557 * n**4 / 1440,
        61 * n**3 / 240 - 103 * n**4 / 140,
        49561 * n**4 / 161280,
    ]
    big_a = _A / (1 + n) * (1 + n**2 / 4 + n**4 / 64)
    e = 2 * np.sqrt(n) / (1 + n)
    return alpha, big_a, e


def _tmerc(lon, lat, lon0):
    alpha, big_a, e = _series()
    phi = np.radians(lat)
    lam = np.radians(lon - lon0)
    t = np.sinh(np.arctanh(np.sin(phi)) - e * np.arctanh(e * np.sin(phi)))
    xi1 = np.arctan2(t, np.cos(lam))
    eta1 = np.arctanh(np.sin(lam) / np.sqrt(1 + t * t))
    xi, eta = xi1.copy(), eta1.copy()
    for j, a in enumerate(alpha, start=1):
        xi = xi + a * np.sin(2 * j * xi1) * np.cosh(2 * j * eta1)
        eta = eta + a * np.cos(2 * j * xi1) * np.sinh(2 * j * eta1)
    return big_a * xi, big_a * eta  # northing from the equator, easting


def local_xy(lon, lat, origin):
    """(x, y) in m of points (lon, lat) in degrees, for a frame at origin (lon0, lat0)."""
    lon0, lat0 = float(origin[0]), float(origin[1])
    lon = np.asarray(lon, dtype=np.float64)
    lat = np.asarray(lat, dtype=np.float64)
    bad = ~(np.isfinite(lon) & np.isfinite(lat) & (np.abs(lat) <= 90) & (np.abs(lon) <= 360))
    if np.any(bad):
        i = int(np.flatnonzero(bad.ravel())[0])
        raise ValueError(f"position {i}: lon {lon.ravel()[i]!r}, lat {lat.ravel()[i]!r} is not a place on the earth")
    north, east = _tmerc(lon, lat, lon0)
    north0, _ = _tmerc(np.array(lon0), np.array(lat0), lon0)
    return north - north0, east


def positions(x, y, coordinates):
    """Positions in the local frame: as given (coordinates None or "local"),
    or x, y as lon, lat for coordinates = {"origin": (lon0, lat0)} or
    ("geographic", lon0, lat0)."""
    if coordinates is None or (isinstance(coordinates, str) and coordinates == "local"):
        return np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    if isinstance(coordinates, dict) and "origin" in coordinates:
        origin = coordinates["origin"]
    elif isinstance(coordinates, (tuple, list)) and len(coordinates) == 3 and coordinates[0] == "geographic":
        origin = coordinates[1:]
    else:
        raise ValueError(
            f"coordinates must be None or 'local' (x north, y east in m), or {{'origin': (lon0, lat0)}} "
            f"for lon, lat in degrees, not {coordinates!r}"
        )
    return local_xy(x, y, origin)
