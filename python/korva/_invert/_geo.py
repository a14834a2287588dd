"""Geographic positions of data into the problem's local frame (x north,
y east), through korva's projection (PROJ), as the problem file's stations:
the transverse Mercator centred on the origin with scale 1 by default, or
any PROJ definition."""

import numpy as np

from .. import _core


def positions(x, y, coordinates):
    """Positions in the local frame: as given (coordinates None or "local"),
    or x, y as lon, lat in degrees for coordinates = {"origin": (lon0, lat0)}
    (optionally with "projection", a PROJ definition; "tmerc" the default)."""
    if coordinates is None or (isinstance(coordinates, str) and coordinates == "local"):
        return np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64)
    if not (isinstance(coordinates, dict) and "origin" in coordinates):
        raise ValueError(
            f"coordinates must be None or 'local' (x north, y east in m), or {{'origin': (lon0, lat0)}} "
            f"(and optionally 'projection') for lon, lat in degrees, not {coordinates!r}"
        )
    lon0, lat0 = (float(v) for v in coordinates["origin"])
    definition = str(coordinates.get("projection", "tmerc"))
    lon = np.asarray(x, dtype=np.float64)
    lat = np.asarray(y, dtype=np.float64)
    shape = np.broadcast_shapes(lon.shape, lat.shape)
    lon, lat = (np.ascontiguousarray(np.broadcast_to(v, shape)).ravel() for v in (lon, lat))
    bad = ~(np.isfinite(lon) & np.isfinite(lat) & (np.abs(lat) <= 90) & (np.abs(lon) <= 180))
    if np.any(bad):
        i = int(np.flatnonzero(bad)[0])
        raise ValueError(f"position {i}: lon {lon[i]!r}, lat {lat[i]!r} is not a place on the earth")
    north, east = _core.to_local(lon, lat, lon0, lat0, definition)
    return north.reshape(shape), east.reshape(shape)
