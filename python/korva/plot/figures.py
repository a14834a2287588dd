"""What every figure shares: the look, the components as shown, the file."""

import math
import os

import matplotlib

matplotlib.use("Agg")  # files only; no display is needed or wanted

import matplotlib.patheffects as effects  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from .tables import ANGLES  # noqa: E402
from .units import Scale, parse_unit, value_scale  # noqa: E402

# Diverging: red for positive (uplift, tension), blue for negative, white at
# zero; points without a finite value show grey, unlike any value.
COLOURS = matplotlib.colormaps["RdBu_r"].copy()
COLOURS.set_bad("0.55")
HALO = [effects.withStroke(linewidth=4.5, foreground="white")]
HALO_THIN = [effects.withStroke(linewidth=2.5, foreground="white")]  # for small labels on a map

plt.rcParams.update({
    "font.size": 9,
    "axes.titlesize": 10,
    "axes.labelsize": 9,
    "axes.grid": False,
    "figure.facecolor": "white",
    "savefig.facecolor": "white",
})


class Component:
    """One column as shown: label, values in SI, and its physical meaning.

    `scale` is the unit the figure shows it in; the panels of one figure
    share it, so that equal numbers on two panels mean equal values."""

    def __init__(self, table, label, scale=None):
        self.label = label
        self.kind = table.kind
        values = table.column(label)
        if label == "Uz":
            # korva's z axis points down; a map reads naturally with uplift positive.
            self.values = -values
            self.name = "Uplift (−Uz)"
            self.short = "Uz"
            self.meaning = "Vertical displacement, up positive (−Uz; korva's Uz is positive down)"
            self.heading = "Vertical displacement, up positive"
            self.bar_name = "Uplift = −Uz (korva's Uz is positive down)"
        else:
            self.values = values
            self.name = self.short = label
            self.meaning = self.heading = _MEANING[label]
            self.bar_name = label
        self.angle = label in ANGLES
        self.scale = Scale(1.0, "°") if self.angle else (scale or value_scale(self.kind, self.values))
        self._zero = None if self.angle else _zero_everywhere(self.values, largest(table)[1])

    def all_zero(self):
        """Zero at every point, or below ZERO_FRACTION of the table's largest
        value: a panel of it would show nothing or rounding noise."""
        return self._zero is not None

    def exactly_zero(self):
        return self._zero == "exact"

    def not_finite(self):
        return int(np.count_nonzero(~np.isfinite(self.values)))

    def axis_label(self, name=None):
        name = name or self.name
        unit = self.scale.unit
        return f"{name} [{unit}]" if unit else name


# Below this fraction of the largest value of its table a component is not
# drawn: the kernels carry about seven significant digits (single-precision
# arguments), so a component a millionth of another is, at a point, partly
# or wholly rounding, and a full panel of it would show its noise as a field.
ZERO_FRACTION = 1e-6


def largest(table):
    """The component of the table with the largest magnitude (orientations,
    in degrees, apart), as a figure names it, and that magnitude."""
    best, peak = None, 0.0
    for label in table.kind.labels:
        if label in ANGLES:
            continue
        column = np.abs(table.column(label))
        column = column[np.isfinite(column)]
        if column.size and float(column.max()) > peak:
            best, peak = label, float(column.max())
    return best, peak


def _zero_everywhere(values, reference):
    finite = values[np.isfinite(values)]
    if not finite.size:
        return None
    if not np.any(finite):
        return "exact"
    if np.max(np.abs(finite)) < ZERO_FRACTION * reference:
        return "rounding"
    return None


def shared_scale(table, labels, unit=None):
    """One unit for all the components a figure shows (orientations, in
    degrees, apart): `unit` when given, else one that suits their values."""
    if unit:
        return parse_unit(table.kind.quantity, unit)
    values = [table.column(label) for label in labels if label not in ANGLES]
    return value_scale(table.kind, np.concatenate(values) if values else np.zeros(0))


def split_zero(components):
    """The components worth a panel, and those zero everywhere."""
    return [c for c in components if not c.all_zero()], [c for c in components if c.all_zero()]


# At the free surface korva writes the three traction components as exact
# zeros; the note says why the panels are missing.
_TRACTION = {"Szz", "Syz", "Szx"}


def zero_note(zero, table):
    """One line naming the components not drawn: those zero at every point,
    and those below ZERO_FRACTION of the table's largest, which it names
    ("Uy: below 1e-06 of Uz")."""
    if not zero:
        return None
    exact = [c.short for c in zero if c.exactly_zero()]
    small = [c.short for c in zero if not c.exactly_zero()]
    parts = []
    if exact:
        verb = "is" if len(exact) == 1 else "are"
        if {c.label for c in zero} == _TRACTION and not small:
            return (f"Not drawn: {_listed(exact)} are zero at every point, as on the free surface, which carries "
                    "no traction.")
        parts.append(f"{_listed(exact)} {verb} zero at every point")
    if small:
        fraction = f"{ZERO_FRACTION:.0e}".replace("e-0", "e-")  # 1e-6
        parts.append(f"{', '.join(small)}: below {fraction} of {largest(table)[0]}")
    return "Not drawn: " + "; ".join(parts) + "."


def _listed(names):
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


_MEANING = {
    "Ux": "Ux, displacement towards north",
    "Uy": "Uy, displacement towards east",
    "Exx": "Strain Exx (north–south; extension positive)",
    "Eyy": "Strain Eyy (east–west; extension positive)",
    "Ezz": "Strain Ezz (vertical; extension positive)",
    "Exy": "Shear strain Exy (north–east; tensor component)",
    "Eyz": "Shear strain Eyz (east–down; tensor component)",
    "Ezx": "Shear strain Ezx (down–north; tensor component)",
    "Sxx": "Normal stress Sxx (north–south; tension positive)",
    "Syy": "Normal stress Syy (east–west; tension positive)",
    "Szz": "Normal stress Szz (vertical; tension positive)",
    "Sxy": "Shear stress Sxy (north–east)",
    "Syz": "Shear stress Syz (east–down)",
    "Szx": "Shear stress Szx (down–north)",
    "dUx/dz": "Tilt dUx/dz (at the free surface > 0 where the ground rises towards north)",
    "dUy/dz": "Tilt dUy/dz (at the free surface > 0 where the ground rises towards east)",
    "Shear": "Shear stress change in the receivers' slip direction",
    "Normal": "Normal stress change (tension, unclamping, positive)",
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


def natural_size(count, dpi, note=False, aspect=None, width=1600, lines=1):
    """A height that suits the figure at the given width: maps keep the
    shape of the region (`aspect`, its height over its width), profile panels
    (aspect None) get a fixed height each; a caption takes its lines more, and a
    figure of nothing but a note stays low."""
    extra = 0.3 * dpi * max(1, lines) if note else 0.0
    if count == 0:
        return width, 400
    if aspect is None:
        return width, int(min(2400, max(700, 300 * count + 200 + extra)))
    cols = math.ceil(math.sqrt(count))
    rows = math.ceil(count / cols)
    map_w = width / cols - 1.9 * dpi
    height = rows * (map_w * aspect + 0.9 * dpi) + 0.6 * dpi + extra
    return width, int(min(2400, max(600, round(height / 2) * 2)))


EDGE = 0.06  # inches between the figure's edge and its title or note


def new_figure(width_px, height_px, dpi, constrained=True):
    """A figure of exactly this size. Curves are laid out by matplotlib's
    constrained layout; maps place themselves (panels.py)."""
    return plt.figure(figsize=(width_px / dpi, height_px / dpi), dpi=dpi,
                      layout="constrained" if constrained else None)


def fit_width(fig, text, smallest=7, room=None):
    """Keep a line of text (a title, a note) inside a narrow figure, or
    within `room` inches: break its lines after a colon or a comma or before
    a parenthesis, then make the font smaller."""
    renderer = fig.canvas.get_renderer()
    room = (fig.bbox.width - 2 * EDGE * fig.dpi) if room is None else room * fig.dpi

    def width():
        return text.get_window_extent(renderer).width

    # Break the widest line that can be broken, until the text fits.
    while width() > room:
        lines = text.get_text().split("\n")
        order = sorted(range(len(lines)), key=lambda i: -len(lines[i]))
        for i in order:
            mark = next((m for m in (": ", " · ", ", ", " (") if m in lines[i]), None)
            if mark is not None:
                head, tail = lines[i].split(mark, 1)
                lines[i:i + 1] = [head + mark.rstrip(), tail] if mark != " (" else [head, "(" + tail]
                break
        else:
            break
        text.set_text("\n".join(lines))
    size = text.get_fontsize()
    while width() > room and size > smallest:
        size -= 0.5
        text.set_fontsize(size)


def add_note(fig, note, centred):
    """The line that names the components not drawn: below the panels, or in
    the middle of a figure that has none."""
    if note is None:
        return None
    if centred:
        text = fig.text(0.5, 0.5, note, ha="center", va="center", fontsize=10, gid="zero-note")
    elif fig.get_layout_engine() is not None:
        text = fig.supxlabel(note, fontsize=9, gid="zero-note")
    else:
        text = fig.text(0.5, EDGE / fig.get_size_inches()[1], note, ha="center", va="bottom", fontsize=9,
                        gid="zero-note")
    fit_width(fig, text)
    return text


FORMATS = {".png": "png", ".pdf": "pdf", ".svg": "svg"}


def file_format(path):
    """The format a figure's file name asks for: its extension's, or PNG for
    a name without one (a device such as /dev/stdout); None for another."""
    ext = os.path.splitext(path)[1].lower()
    return FORMATS.get(ext) if ext else "png"


def save(fig, path):
    """Writes the figure at `path` in the format of its extension (PNG, PDF,
    SVG), replacing an earlier file only once complete (output.write_replacing)."""
    from .output import write_replacing
    kind = file_format(path)
    if kind is None:
        raise ValueError(f"cannot write '{path}': a figure's file name ends in {', '.join(FORMATS)}")
    # SVG and PDF carry no date, so that a figure drawn twice is the same file.
    metadata = {"Date": None} if kind == "svg" else {"CreationDate": None} if kind == "pdf" else None
    try:
        # No tight bounding box: the image keeps exactly the size asked for.
        write_replacing(path, lambda f: fig.savefig(f, format=kind, dpi=fig.dpi, metadata=metadata))
    finally:
        plt.close(fig)


def nice_step(span, count):
    """A round step (1, 2, 2.5 or 5 times a power of ten) that cuts `span` into about `count` parts."""
    raw = span / count
    power = 10.0 ** math.floor(math.log10(raw))
    return next(m * power for m in (1, 2, 2.5, 5, 10) if m * power >= raw)
