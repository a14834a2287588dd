"""Arrows of the horizontal displacement on a map, east to the right and
north up, with a key of a round length."""

import math

import numpy as np

from .frame import east_north
from .layout import Grid
from .units import value_scale

# The arrow at the 90th percentile of the lengths spans this many arrow
# spacings, and no arrow more than LONGEST: scaled by the largest arrow alone,
# as next to the trace of a fault that breaks the surface, all others would
# shrink to dots.
TYPICAL = 0.7
LONGEST = 2.0


class Arrows:
    """Where the arrows stand and how long they are drawn, in map units."""

    def __init__(self, east, north, u_east, u_north, per_map_unit, spacing):
        self.east, self.north = east, north
        self.u_east, self.u_north = u_east, u_north
        self.per_map_unit = per_map_unit  # metres of displacement per map unit of arrow length
        self.spacing = spacing  # between neighbouring arrows, map units


def choose(layout, table, coords, count):
    """About `count` arrows along the longer side of a grid, or one per
    station; None when nothing moves horizontally."""
    ux, uy = table.column("Ux"), table.column("Uy")
    x, y = table.x / coords.factor, table.y / coords.factor
    if isinstance(layout, Grid):
        n = max(len(layout.xs), len(layout.ys))
        step = max(1, int(math.ceil((n - 1) / count)))
        rows, cols = (_centred(len(v), step) for v in (layout.ys, layout.xs))
        pick = layout.index[rows::step, cols::step].ravel()
        # The nearer of the two neighbours, along x or along y, sets the room.
        spacing = step * min(np.ptp(v) / (len(v) - 1) for v in (layout.xs, layout.ys)) / coords.factor
    else:
        pick = np.arange(len(x))
        # Stations stand irregularly: keep arrows shorter than a typical gap.
        spacing = 0.6 * max(np.ptp(x), np.ptp(y), 1e-30) / max(4.0, math.sqrt(len(x)))
    h = np.hypot(ux[pick], uy[pick])
    ok = np.isfinite(h)
    pick, h = pick[ok], h[ok]
    if not h.size or np.max(h) == 0:
        return None
    typical = float(np.percentile(h[h > 0], 90))
    per_map_unit = max(typical / (TYPICAL * spacing), float(np.max(h)) / (LONGEST * spacing))
    east, north = east_north(x[pick], y[pick])
    u_east, u_north = east_north(ux[pick], uy[pick])
    return Arrows(east, north, u_east, u_north, per_map_unit, spacing)


def _centred(n, step):
    """First of every step-th of n points, chosen so that the arrows keep the
    same distance from both ends of the grid line, at least half a step
    where there is room for that: arrows on the edge are cut off."""
    count = max(1, (n - 1) // step) if n > step else 1
    return (n - 1 - step * (count - 1)) // 2


def round_length(value):
    """The round number (1, 2 or 5 times a power of ten) at or just below `value`."""
    power = 10.0 ** math.floor(math.log10(value))
    return max(m * power for m in (1, 2, 5) if m * power <= value * (1 + 1e-12))


def draw(ax, arrows, kind, small, east_span):
    """The arrows and, above the map's right end, a key of a round length
    near that of the typical arrow."""
    width = 0.016 if small else 0.022  # inches: a shaft of 2.5 to 3.5 pixels at 160 dpi
    q = ax.quiver(arrows.east, arrows.north, arrows.u_east, arrows.u_north, angles="xy", scale_units="xy",
                  scale=arrows.per_map_unit, units="inches", width=width, headwidth=3.6, headlength=4.2,
                  headaxislength=3.8, color="black", zorder=6, pivot="tail")
    q.set_gid("arrows")
    key = round_length(TYPICAL * arrows.spacing * arrows.per_map_unit)
    scale = value_scale(kind, np.array([key]))
    fraction = key / arrows.per_map_unit / east_span  # of the map's width
    # The key's tail stands so that its tip ends at the map's right edge.
    k = ax.quiverkey(q, 1.0 - fraction, 1.025, key, f"horizontal {key / scale.factor:g} {scale.unit}",
                     labelpos="W", coordinates="axes", fontproperties={"size": 8}, labelsep=0.06)
    k.set_gid("arrow-key")
    return q
