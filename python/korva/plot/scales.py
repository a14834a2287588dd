"""The colour scale of one map: its colour map, its limits, the ticks of an
orientation and the contour levels, from the values and the options."""

import matplotlib
import numpy as np
from matplotlib.colors import Normalize, TwoSlopeNorm

from .figures import COLOURS, nice_step

# Orientations in degrees: strike and rake wrap around (359 lies beside 0,
# -180 beside 180), so they take cyclic colour maps over the whole circle;
# dip runs from 0 to 90 and takes a sequential one.
ANGLE_SCALES = {"Strike": ("twilight", 0.0, 360.0, 90.0), "Rake": ("twilight_shifted", -180.0, 180.0, 90.0),
                "Dip": ("viridis", 0.0, 90.0, 30.0)}

# Where one sign reaches less than this fraction of the other, each gets its
# own half of the colours: on one scale for both a subsidence lobe a tenth of
# the uplift would be drawn in a blue too pale to see.
LOPSIDED = 0.5


class ColourScale:
    """Colour map, normalisation (limits in the shown unit), colour bar ends
    and ticks of one map."""

    def __init__(self, cmap, low, high, two_slope, extend, ticks=None):
        self.cmap = cmap
        self.low, self.high = low, high
        self.norm = TwoSlopeNorm(vmin=low, vcenter=0.0, vmax=high) if two_slope else Normalize(low, high)
        self.extend = extend
        self.ticks = ticks

    def contour_levels(self, step=None):
        """Round levels inside the limits, zero left out (where a field is small
        it wanders through rounding noise): `step` apart, or by default about
        five on the wider side and at least two on a narrower one."""
        if step == 0:
            return []
        if step is None:
            wide, narrow = max(-self.low, self.high), min(-self.low, self.high)
            step = nice_step(wide, 5)
            if narrow > 0 and narrow < 2 * step:
                step = max(nice_step(narrow, 2), nice_step(wide, 25))
        first, last = int(np.ceil(self.low / step)), int(np.floor(self.high / step))
        if last - first > 400:  # an interval too fine to draw: no contours rather than a black map
            return []
        return [round(k * step, 12) for k in range(first, last + 1) if k != 0]


def _colour_map(name):
    if name is None:
        return COLOURS
    cmap = matplotlib.colormaps[name].copy()
    cmap.set_bad("0.55")
    return cmap


def colour_scale(comp, opts):
    """The scale of component `comp` (figures.Component) under `opts`
    (api.Options: vmin, vmax, cmap). ValueError for limits that leave no range."""
    if comp.angle:
        name, low, high, tick = ANGLE_SCALES[comp.label[:-1]]
        low = opts.vmin if opts.vmin is not None else low
        high = opts.vmax if opts.vmax is not None else high
        _check(low, high)
        return ColourScale(_colour_map(opts.cmap or name), low, high, False, "neither",
                           np.arange(np.ceil(low / tick), np.floor(high / tick) + 1) * tick)
    values = comp.values[np.isfinite(comp.values)] / comp.scale.factor
    pos, neg = _reach(values, comp.kind.quantity)
    wide = max(pos, neg) or 1.0
    lopsided = 0 < min(pos, neg) < LOPSIDED * wide
    low = opts.vmin if opts.vmin is not None else (-neg if lopsided else -wide)
    high = opts.vmax if opts.vmax is not None else (pos if lopsided else wide)
    _check(low, high)
    two_slope = low < 0 < high and not np.isclose(-low, high, rtol=1e-9)
    below = values.size and float(values.min()) < low * (1 + 1e-9) - 1e-300
    above = values.size and float(values.max()) > high * (1 + 1e-9) + 1e-300
    extend = {(True, True): "both", (True, False): "min", (False, True): "max"}.get((bool(below), bool(above)),
                                                                                   "neither")
    return ColourScale(_colour_map(opts.cmap), low, high, two_slope, extend,
                       _two_sided_ticks(low, high) if two_slope else None)


def _two_sided_ticks(low, high):
    """Ticks of a scale whose two signs have their own colour ranges: round
    steps of each side's own size, so that the narrower side is labelled too."""
    ticks = [0.0]
    for end in (low, high):
        step = nice_step(abs(end), 4)
        ticks += [np.copysign(k * step, end) for k in range(1, int(abs(end) / step * (1 + 1e-9)) + 1)]
    return np.array(sorted(ticks))


def _reach(values, quantity):
    """How far the positive and the negative values reach. Strains, stresses
    and tilts grow without bound at fault edges, so theirs follows the 98th
    percentile of the magnitudes rather than the singular points next to an
    edge (the colour bar then shows arrow ends for the values beyond)."""
    if not values.size:
        return 0.0, 0.0
    pos, neg = max(float(values.max()), 0.0), max(-float(values.min()), 0.0)
    if quantity != "displacement":
        robust = float(np.percentile(np.abs(values), 98))
        if robust > 0:
            pos, neg = min(pos, robust), min(neg, robust)
    return pos, neg


def _check(low, high):
    if not low < high:
        raise ValueError(f"the colour scale's lower end {low:g} is not below its upper end {high:g}")
