"""Drawing: maps for grids and stations, curves for profiles."""

import math

import matplotlib

matplotlib.use("Agg")  # files only; no display is needed or wanted

import matplotlib.patheffects as effects  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from .faults import trace  # noqa: E402
from .layout import Grid, Profile  # noqa: E402
from .units import coordinate_scale, value_scale  # noqa: E402

COLOURS = "RdBu_r"  # diverging: red for positive (uplift), blue for negative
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
        else:
            self.values = values
            self.name = label
            self.meaning = _MEANING[label]
        self.scale = value_scale(self.kind, self.values)

    def not_finite(self):
        return int(np.count_nonzero(~np.isfinite(self.values)))

    def axis_label(self):
        unit = self.scale.unit
        return f"{self.name} [{unit}]" if unit else self.name


_MEANING = {
    "Ux": "Displacement along x", "Uy": "Displacement along y",
    "Exx": "Strain Exx", "Eyy": "Strain Eyy", "Ezz": "Strain Ezz",
    "Exy": "Strain Exy (tensor)", "Eyz": "Strain Eyz (tensor)", "Ezx": "Strain Ezx (tensor)",
    "Sxx": "Stress Sxx (tension positive)", "Syy": "Stress Syy (tension positive)",
    "Szz": "Stress Szz (tension positive)", "Sxy": "Shear stress Sxy",
    "Syz": "Shear stress Syz", "Szx": "Shear stress Szx",
    "dUx/dz": "Tilt dUx/dz", "dUy/dz": "Tilt dUy/dz",
}


def new_figure(width_px, height_px, dpi):
    return plt.figure(figsize=(width_px / dpi, height_px / dpi), dpi=dpi, layout="constrained")


def save(fig, path):
    # No tight bounding box: the image keeps exactly the size asked for.
    fig.savefig(path, format="png", dpi=fig.dpi)
    plt.close(fig)


def _panel_shape(n, width, height, aspect):
    """Rows and columns for n maps of height/width ratio `aspect` that make
    the maps largest in a figure of width x height inches. Each panel loses
    room to its axis labels, title and colour bar."""
    best, best_size = (1, n), 0.0
    for rows in range(1, n + 1):
        cols = -(-n // rows)
        if (rows - 1) * cols >= n:
            continue
        map_w = width / cols - 1.9  # y label, ticks, colour bar and its label
        map_h = height / rows - 0.9  # title, x label, ticks; suptitle shared
        size = min(map_w, map_h / aspect) if map_w > 0 and map_h > 0 else 0.0
        if size > best_size:
            best, best_size = (rows, cols), size
    return best


def draw_maps(fig, layout, table, components, model, arrows, coords):
    """One map per component, each with its own symmetric colour scale."""
    width, height = fig.get_size_inches()
    span_x, span_y = np.ptp(table.x), np.ptp(table.y)
    aspect = span_y / span_x if span_x > 0 and span_y > 0 else 1.0
    rows, cols = _panel_shape(len(components), width, height - 0.5, aspect)
    axes = fig.subplots(rows, cols, squeeze=False).ravel()
    for ax, comp in zip(axes, components):
        _map(fig, ax, layout, table, comp, model, arrows, coords, small=len(components) > 1)
    for ax in axes[len(components):]:
        ax.set_visible(False)


def _limits(comp):
    """Colour limits centred on zero. Strains and stresses grow without bound
    at fault edges, so their scale follows the 99.5th percentile of the
    magnitudes rather than a few singular points."""
    mag = np.abs(comp.values[np.isfinite(comp.values)]) / comp.scale.factor
    if not mag.size:
        return 1.0, False
    peak = float(mag.max())
    lim = peak if comp.kind.quantity == "displacement" else float(np.percentile(mag, 99.5))
    if lim <= 0:
        lim = peak if peak > 0 else 1.0
    return lim, peak > lim * (1 + 1e-9)


def _edges(centres):
    if len(centres) == 1:
        return np.array([centres[0] - 0.5, centres[0] + 0.5])
    mid = 0.5 * (centres[1:] + centres[:-1])
    return np.concatenate([[2 * centres[0] - mid[0]], mid, [2 * centres[-1] - mid[-1]]])


def _map(fig, ax, layout, table, comp, model, arrows, coords, small):
    lim, clipped = _limits(comp)
    shown = comp.values / comp.scale.factor
    x = table.x / coords.factor
    y = table.y / coords.factor
    if isinstance(layout, Grid):
        image = layout.arrange(np.ma.masked_invalid(shown))
        xc, yc = layout.xs / coords.factor, layout.ys / coords.factor
        xe, ye = _edges(xc), _edges(yc)
        if layout.regular() and np.ma.count(image) == image.size and min(image.shape) >= 2:
            # Values are point samples: shade smoothly between them.
            mesh = ax.pcolormesh(xc, yc, image.filled(), cmap=COLOURS, vmin=-lim, vmax=lim, shading="gouraud",
                                 rasterized=True)
            xe, ye = xc, yc
        else:
            mesh = ax.pcolormesh(xe, ye, image, cmap=COLOURS, vmin=-lim, vmax=lim, shading="flat",
                                 rasterized=True)
        _contours(ax, layout, coords, image, lim)
        ax.set_xlim(xe[0], xe[-1])
        ax.set_ylim(ye[0], ye[-1])
    else:
        mesh = ax.scatter(x, y, c=np.ma.masked_invalid(shown), cmap=COLOURS, vmin=-lim, vmax=lim,
                          s=60, edgecolors="0.2", linewidths=0.6, zorder=3, plotnonfinite=True)
        mesh.cmap.set_bad("0.6")  # stations without a finite value show grey
        _pad(ax, x, y)
    # The colour bar hangs on the map's own box, so it keeps the map's height
    # whatever the aspect ratio of the region.
    cax = ax.inset_axes([1.03, 0.0, 0.035 if small else 0.03, 1.0])
    bar = fig.colorbar(mesh, cax=cax, extend="both" if clipped else "neither")
    bar.set_label(comp.axis_label())
    bar.formatter.set_useOffset(False)
    if model is not None:
        _faults(ax, model, coords, small)
    if arrows is not None:
        _arrows(ax, layout, table, arrows, coords)
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel(f"x [{coords.unit}]")
    ax.set_ylabel(f"y [{coords.unit}]")
    ax.set_title(comp.name if small else comp.meaning)
    ax.tick_params(direction="out")


def _contours(ax, layout, coords, image, lim):
    if min(image.shape) < 3 or np.ma.count(image) < image.size:
        return
    levels = _nice_levels(lim)
    xc, yc = layout.xs / coords.factor, layout.ys / coords.factor
    ax.contour(xc, yc, image, levels=[lv for lv in levels if lv != 0], colors="0.25", linewidths=0.4, alpha=0.7)
    if np.nanmin(image) < 0 < np.nanmax(image):
        ax.contour(xc, yc, image, levels=[0], colors="0.1", linewidths=0.8)


def _nice_step(span, count):
    raw = span / count
    power = 10.0 ** math.floor(math.log10(raw))
    return next(m * power for m in (1, 2, 2.5, 5, 10) if m * power >= raw)


def _nice_levels(lim):
    step = _nice_step(lim, 5)
    n = int(lim / step)
    return [k * step for k in range(-n, n + 1)]


def _pad(ax, x, y):
    span = max(np.ptp(x), np.ptp(y)) or 1.0
    ax.set_xlim(x.min() - 0.08 * span, x.max() + 0.08 * span)
    ax.set_ylim(y.min() - 0.08 * span, y.max() + 0.08 * span)


def _faults(ax, model, coords, small):
    many = len(model.rectangles) > 12  # numbers would clutter the map
    for n, rect in enumerate(model.rectangles, start=1):
        t = trace(rect)
        if t.outline is not None:
            xs = [p[0] / coords.factor for p in t.outline]
            ys = [p[1] / coords.factor for p in t.outline]
            if len(t.outline) == 4:
                xs.append(xs[0])
                ys.append(ys[0])
            ax.plot(xs, ys, color="black", linewidth=0.8, linestyle=(0, (4, 2)), zorder=4)
        ux = [p[0] / coords.factor for p in t.upper]
        uy = [p[1] / coords.factor for p in t.upper]
        if len(t.upper) == 2:
            ax.plot(ux, uy, color="black", linewidth=1.8 if small else 2.4, solid_capstyle="round",
                    path_effects=HALO, zorder=5)
        else:
            ax.plot(ux, uy, marker="*", markersize=9 if small else 12, color="black", markeredgecolor="white",
                    linestyle="none", zorder=5)
        if not many and not small:
            ax.annotate(str(n), (ux[0], uy[0]), xytext=(-4, 4), textcoords="offset points", ha="right",
                        fontsize=8, fontweight="bold", path_effects=HALO, zorder=7)
    if not small and model.rectangles:
        _fault_legend(ax, model)


def _fault_legend(ax, model):
    from matplotlib.lines import Line2D

    handles = [Line2D([], [], color="black", linewidth=2.4, path_effects=HALO),
               Line2D([], [], color="black", linewidth=0.8, linestyle=(0, (4, 2)))]
    labels = ["upper edge of a rectangle", "surface projection"]
    if any(trace(r).outline is None and len(trace(r).upper) == 1 for r in model.rectangles):
        handles.append(Line2D([], [], color="black", marker="*", markersize=9, markeredgecolor="white",
                              linestyle="none"))
        labels.append("point source")
    ax.legend(handles, labels, loc="lower left", fontsize=7, framealpha=0.85, edgecolor="0.6")


def _arrows(ax, layout, table, arrows, coords):
    ux, uy = arrows
    x, y = table.x / coords.factor, table.y / coords.factor
    if isinstance(layout, Grid):
        # About 16 arrows along the longer side keep the map legible.
        step = max(1, int(math.ceil(max(len(layout.xs), len(layout.ys)) / 16)))
        pick = layout.index[step // 2::step, step // 2::step].ravel()
        spacing = step * max(np.ptp(layout.xs), np.ptp(layout.ys)) / max(len(layout.xs), len(layout.ys)) \
            / coords.factor
    else:
        pick = np.arange(len(x))
        # Stations stand irregularly: keep arrows shorter than a typical gap.
        spacing = 0.6 * max(np.ptp(x), np.ptp(y), 1e-30) / max(4.0, math.sqrt(len(x)))
    h = np.hypot(ux[pick], uy[pick])
    ok = np.isfinite(h)
    if not np.any(ok) or np.max(h[ok]) == 0:
        return
    peak = float(np.max(h[ok]))
    scale = value_scale(table.kind, np.array([peak]))
    key = _nice_step(peak / scale.factor, 1.6)  # a round length near the largest arrows
    # Length in map units: the largest arrow spans about one arrow spacing.
    per_map_unit = peak / spacing
    q = ax.quiver(x[pick][ok], y[pick][ok], ux[pick][ok], uy[pick][ok], angles="xy", scale_units="xy",
                  scale=per_map_unit, width=0.0022, headwidth=4, headlength=4.5, headaxislength=4,
                  color="black", zorder=6,
                  pivot="tail")
    key_text = f"{key:g} {scale.unit} horizontal"
    ax.quiverkey(q, 1.0, 1.02, key * scale.factor, key_text, labelpos="W", coordinates="axes",
                 fontproperties={"size": 8}, labelsep=0.06)


def draw_profiles(fig, layout, table, components, model, coords):
    """One panel per component against the distance along the profile."""
    axes = fig.subplots(len(components), 1, sharex=True, squeeze=False).ravel()
    d = layout.distance / coords.factor
    crossings = _crossings(layout, model) if model is not None else []
    for ax, comp in zip(axes, components):
        ax.axhline(0, color="0.6", linewidth=0.8)
        for n, at in crossings:
            ax.axvline(at / coords.factor, color="0.35", linewidth=1.0, linestyle=(0, (4, 2)))
        ax.plot(d, comp.values / comp.scale.factor, color="C0", linewidth=1.6,
                marker="o" if len(d) <= 40 else None, markersize=3)
        ax.set_ylabel(comp.axis_label())
        ax.set_title(comp.meaning, loc="left")
        ax.grid(True, color="0.9", linewidth=0.6)
        ax.yaxis.get_major_formatter().set_useOffset(False)
        ax.set_xlim(d.min(), d.max() if d.max() > d.min() else d.min() + 1)
    if crossings:
        top = axes[0]
        for n, at in crossings:
            top.annotate(f"fault {n}", xy=(at / coords.factor, 1), xycoords=("data", "axes fraction"),
                         xytext=(2, -2), textcoords="offset points", va="top", fontsize=7, color="0.25")
    s, e = layout.start / coords.factor, layout.end / coords.factor
    axes[-1].set_xlabel(f"Distance along the profile from ({s[0]:g}, {s[1]:g}) towards "
                        f"({e[0]:g}, {e[1]:g}) [{coords.unit}]")


def _crossings(layout, model):
    """Distances at which the profile crosses the upper edge of a rectangle."""
    p, r = layout.start, layout.end - layout.start
    length = float(np.hypot(*r))
    if length == 0:
        return []
    out = []
    for n, rect in enumerate(model.rectangles, start=1):
        t = trace(rect)
        if len(t.upper) != 2:
            continue
        q = np.array(t.upper[0])
        s = np.array(t.upper[1]) - q
        denom = r[0] * s[1] - r[1] * s[0]
        if denom == 0:
            continue
        w = q - p
        a = (w[0] * s[1] - w[1] * s[0]) / denom  # along the profile, 0..1
        b = (w[0] * r[1] - w[1] * r[0]) / denom  # along the edge, 0..1
        if 0 <= a <= 1 and 0 <= b <= 1:
            out.append((n, a * length))
    return out


def coordinates(table, layout, choice):
    if choice == "m":
        from .units import Scale
        return Scale(1.0, "m")
    if choice == "km":
        from .units import Scale
        return Scale(1000.0, "km")
    return coordinate_scale(table.x, table.y)
