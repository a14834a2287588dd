"""Maps of grid runs and of scattered stations: one panel per component
with a colour scale centred on zero, the fault traces and, for
displacements, arrows of the horizontal motion."""

import math

import numpy as np

from .faults import trace
from .figures import COLOURS, HALO, nice_step
from .layout import Grid
from .units import value_scale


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
    bars = [_map(fig, ax, layout, table, comp, model, arrows, coords, small=len(components) > 1)
            for ax, comp in zip(axes, components)]
    for ax in axes[len(components):]:
        ax.set_visible(False)
    _bars_beside_maps(fig, axes, bars, cols)


def _bars_beside_maps(fig, axes, bars, cols):
    """The layout leaves each colour bar the height of the map's cell, but an
    equal-aspect map fills only part of it. Once laid out, each map and its
    bar are set side by side, the bar as high as the map, and the pair is
    centred in the room the layout gave it, never closer to its left
    neighbour (or the figure edge) than its axis labels need."""
    fig.draw_without_rendering()  # lays the figure out; nothing is rasterised yet
    fig.set_layout_engine("none")
    renderer = fig.canvas.get_renderer()
    to_figure = fig.transFigure.inverted()
    width = fig.get_size_inches()[0]
    gap = 0.12 / width  # between map and bar, as a fraction of the figure width
    limit = 0.0
    for n, (ax, bar) in enumerate(zip(axes, bars)):
        if n % cols == 0:
            limit = 0.005
        box, cell, old = ax.get_position(), ax.get_position(original=True), bar.ax.get_position()
        labels = box.x0 - to_figure.transform(ax.get_tightbbox(renderer))[0][0]
        room_left, room_right = min(box.x0, cell.x0), old.x1
        block = box.width + gap + old.width
        left = max(room_left + max(0.0, (room_right - room_left - block) / 2), limit + labels)
        left = min(left, box.x0)  # never further right than the layout put it
        ax.set_position([left, box.y0, box.width, box.height])
        bar.ax.set_position([left + box.width + gap, box.y0, old.width, box.height])
        limit = to_figure.transform(bar.ax.get_tightbbox(renderer))[1][0] + 0.005


def _limits(comp):
    """Colour limits centred on zero. Strains, stresses and tilts grow without
    bound at fault edges, so their scale follows the 98th percentile of the
    magnitudes rather than the singular points next to an edge; the colour
    bar then shows arrow ends for the values beyond it."""
    mag = np.abs(comp.values[np.isfinite(comp.values)]) / comp.scale.factor
    if not mag.size:
        return 1.0, False
    peak = float(mag.max())
    lim = peak if comp.kind.quantity == "displacement" else float(np.percentile(mag, 98))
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
        if layout.regular():
            # Values are point samples: between them the colour is blended
            # bilinearly, except where a value is missing or the grid too
            # coarse, where each point keeps its own cell.
            smooth = np.ma.count(image) == image.size and min(image.shape) >= 4
            mesh = ax.imshow(image, cmap=COLOURS, vmin=-lim, vmax=lim, origin="lower",
                             extent=(xe[0], xe[-1], ye[0], ye[-1]), interpolation="bilinear" if smooth else "nearest")
            if smooth:
                xe, ye = xc, yc  # the blend ends at the outer points
        else:
            mesh = ax.pcolormesh(xe, ye, image, cmap=COLOURS, vmin=-lim, vmax=lim, shading="flat",
                                 rasterized=True)
        _contours(ax, layout, coords, image, lim)
        ax.set_xlim(xe[0], xe[-1])
        ax.set_ylim(ye[0], ye[-1])
    else:
        mesh = ax.scatter(x, y, c=np.ma.masked_invalid(shown), cmap=COLOURS, vmin=-lim, vmax=lim,
                          s=60, edgecolors="0.2", linewidths=0.6, zorder=3, plotnonfinite=True)
        _pad(ax, x, y)
    bar = fig.colorbar(mesh, ax=ax, extend="both" if clipped else "neither", fraction=0.05, pad=0.02,
                       aspect=30)
    bar.set_label(comp.axis_label(comp.name if small else comp.bar_name))
    bar.formatter.set_useOffset(False)
    if model is not None:
        _faults(ax, model, coords, small)
    if arrows is not None:
        _arrows(ax, layout, table, arrows, coords)
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel(f"x [{coords.unit}]")
    ax.set_ylabel(f"y [{coords.unit}]")
    title = comp.name if small else comp.heading
    if comp.all_zero():
        title += " (zero at every point)"
    ax.set_title(title, loc="left")
    ax.tick_params(direction="out")
    ax.ticklabel_format(useOffset=False)
    return bar


def _contours(ax, layout, coords, image, lim):
    if min(image.shape) < 3 or np.ma.count(image) < image.size:
        return
    low, high = float(image.min()), float(image.max())
    levels = [lv for lv in _nice_levels(lim) if lv != 0 and low < lv < high]
    xc, yc = layout.xs / coords.factor, layout.ys / coords.factor
    # No zero line: where a field is small it wanders through rounding noise.
    if levels:
        ax.contour(xc, yc, image, levels=levels, colors="0.25", linewidths=0.4, alpha=0.7)


def _nice_levels(lim):
    step = nice_step(lim, 5)
    n = int(lim / step)
    return [k * step for k in range(-n, n + 1)]


def _pad(ax, x, y):
    span = max(np.ptp(x), np.ptp(y))
    pad = 0.08 * span if span > 0 else 0.5 * max(1.0, 0.1 * float(np.max(np.abs([x, y]))))
    ax.set_xlim(x.min() - pad, x.max() + pad)
    ax.set_ylim(y.min() - pad, y.max() + pad)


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
    key = nice_step(peak / scale.factor, 1.6)  # a round length near the largest arrows
    # Length in map units: the largest arrow spans about one arrow spacing.
    per_map_unit = peak / spacing
    q = ax.quiver(x[pick][ok], y[pick][ok], ux[pick][ok], uy[pick][ok], angles="xy", scale_units="xy",
                  scale=per_map_unit, width=0.0022, headwidth=4, headlength=4.5, headaxislength=4,
                  color="black", zorder=6,
                  pivot="tail")
    key_text = f"{key:g} {scale.unit} horizontal"
    ax.quiverkey(q, 1.0, 1.02, key * scale.factor, key_text, labelpos="W", coordinates="axes",
                 fontproperties={"size": 8}, labelsep=0.06)
