"""korva's coordinate frame as a map shows it.

korva computes in a right-handed frame with z positive down: x points north
and y east. A map seen from above therefore has y across (east to the right)
and x up (north up); drawing x across and y up would show the mirror image,
in which a right-lateral fault looks left-lateral. Every map goes through
`east_north`, so the exchange happens in one place. Azimuths are geographic:
clockwise from north, i.e. from x towards y.
"""

import math

EAST = "east (y)"
NORTH = "north (x)"

_POINTS = ["N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
           "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"]


def east_north(x, y):
    """Map coordinates (across, up) of korva's (x, y): (y, x)."""
    return y, x


def azimuth(dx, dy):
    """Geographic azimuth in degrees, 0 to 360, of the direction (dx, dy) in
    korva's frame (dx north, dy east)."""
    return math.degrees(math.atan2(dy, dx)) % 360.0


def compass(az):
    """The nearest of the 16 compass points to an azimuth in degrees."""
    return _POINTS[int(math.floor(((az % 360.0) + 11.25) / 22.5)) % 16]


def axis_label(which, unit):
    """'east (y) [km]' or 'north (x) [km]'."""
    return f"{EAST if which == 'east' else NORTH} [{unit}]"
