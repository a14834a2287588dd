"""What every figure shares: the look, the components as shown, the file."""

import math

import matplotlib

matplotlib.use("Agg")  # files only; no display is needed or wanted

import matplotlib.patheffects as effects  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from .layout import Profile  # noqa: E402
from .tables import ANGLES  # noqa: E402
from .units import Scale, value_scale  # noqa: E402

# Diverging: red for positive (uplift, tension), blue for negative, white at
# zero; points without a finite value show grey, unlike any value.
COLOURS = matplotlib.colormaps["RdBu_r"].copy()
COLOURS.set_bad("0.55")
HALO = [effects.withStroke(linewidth=4.5, foreground="white")]

plt.rcParams.update({
    "font.size": 9,
    "axes.titlesize": 10,
    "axes.labelsize": 9,
    "axes.grid": False,
    "figure.facecolor": "white",
    "savefig.facecolor": "white",
})


class Component:
    """One column as shown: label, values in SI, and its physical meaning."""

    def __init__(self, table, label):
        self.label = label
        self.kind = table.kind
        values = table.column(label)
        if label == "Uz":
            # korva's z axis points down; a map reads naturally with uplift positive.
            self.values = -values
            self.name = "Uplift (−Uz)"
            self.meaning = "Vertical displacement, up positive (−Uz; korva's Uz is positive down)"
            self.heading = "Vertical displacement, up positive"
            self.bar_name = "Uplift = −Uz (korva's Uz is positive down)"
        else:
            self.values = values
            self.name = label
            self.meaning = self.heading = _MEANING[label]
            self.bar_name = label
        self.scale = Scale(1.0, "°") if label in ANGLES else value_scale(self.kind, self.values)

    def all_zero(self):
        finite = self.values[np.isfinite(self.values)]
        return finite.size > 0 and not np.any(finite)

    def not_finite(self):
        return int(np.count_nonzero(~np.isfinite(self.values)))

    def axis_label(self, name=None):
        name = name or self.name
        unit = self.scale.unit
        return f"{name} [{unit}]" if unit else name


_MEANING = {
    "Ux": "Displacement along x", "Uy": "Displacement along y",
    "Exx": "Strain Exx", "Eyy": "Strain Eyy", "Ezz": "Strain Ezz",
    "Exy": "Strain Exy (tensor)", "Eyz": "Strain Eyz (tensor)", "Ezx": "Strain Ezx (tensor)",
    "Sxx": "Stress Sxx (tension positive)", "Syy": "Stress Syy (tension positive)",
    "Szz": "Stress Szz (tension positive)", "Sxy": "Shear stress Sxy",
    "Syz": "Shear stress Syz", "Szx": "Shear stress Szx",
    "dUx/dz": "Tilt dUx/dz", "dUy/dz": "Tilt dUy/dz",
    "Shear": "Shear stress change in the receivers' slip direction",
    "Normal": "Normal stress change (unclamping positive)",
    "CFS": "Coulomb stress change",
}
for _plane in "12":
    _MEANING.update({
        f"Strike{_plane}": f"Strike of optimal plane {_plane}", f"Dip{_plane}": f"Dip of optimal plane {_plane}",
        f"Rake{_plane}": f"Rake of optimal plane {_plane}",
        f"Shear{_plane}": f"Shear stress change on optimal plane {_plane}",
        f"Normal{_plane}": f"Normal stress change on optimal plane {_plane} (unclamping positive)",
        f"CFS{_plane}": f"Coulomb stress change on optimal plane {_plane}",
    })


def natural_size(layout, table, count, dpi, width=1600):
    """A height that suits the figure at the given width: maps keep the
    region's shape, profile panels get a fixed height each."""
    if isinstance(layout, Profile):
        return width, int(min(2400, max(700, 300 * count + 200)))
    span_x, span_y = np.ptp(table.x), np.ptp(table.y)
    aspect = span_y / span_x if span_x > 0 and span_y > 0 else 1.0
    cols = math.ceil(math.sqrt(count))
    rows = math.ceil(count / cols)
    map_w = width / cols - 1.9 * dpi
    height = rows * (map_w * aspect + 0.9 * dpi) + 0.6 * dpi
    return width, int(min(2400, max(600, round(height / 2) * 2)))


def new_figure(width_px, height_px, dpi):
    return plt.figure(figsize=(width_px / dpi, height_px / dpi), dpi=dpi, layout="constrained")


def save(fig, path):
    # No tight bounding box: the image keeps exactly the size asked for.
    fig.savefig(path, format="png", dpi=fig.dpi)
    plt.close(fig)


def nice_step(span, count):
    """A round step (1, 2, 2.5 or 5 times a power of ten) that cuts `span` into about `count` parts."""
    raw = span / count
    power = 10.0 ** math.floor(math.log10(raw))
    return next(m * power for m in (1, 2, 2.5, 5, 10) if m * power >= raw)
