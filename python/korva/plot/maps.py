"""Maps of grid runs and of scattered stations, seen from above with east to
the right and north up: one panel per component with its colour scale,
labelled contours, the fault traces, a north arrow and, for
displacements, arrows of the horizontal motion."""

import numpy as np

from . import arrows as arrow_field
from . import contours
from .faults import cut, outlines, trace
from .figures import HALO
from .scales import colour_scale
from .frame import axis_label, east_north
from .layout import Grid
from .panels import arrange

ROUND = [1, 2, 2.5, 5, 10]  # tick steps, times a power of ten


def panel_shape(n, width, height, aspect):
    """Rows and columns for n maps of height/width ratio `aspect` that make
    the maps largest in a figure of width x height inches. Each panel loses
    room to its axis labels, title and colour bar."""
    best, best_size = (1, n), 0.0
    for rows in range(1, n + 1):
        cols = -(-n // rows)
        if (rows - 1) * cols >= n:
            continue
        size = _map_width(width, height, rows, cols, aspect)
        if size > best_size:
            best, best_size = (rows, cols), size
    return best


def _map_width(width, height, rows, cols, aspect):
    map_w = width / cols - 1.9  # y label, ticks, colour bar and its label
    map_h = height / rows - 0.9  # title, x label, ticks; suptitle shared
    return min(map_w, map_h / aspect) if map_w > 0 and map_h > 0 else 0.0


class Frame:
    """The part of the map shown, in display units across (east) and up (north)."""

    def __init__(self, east0, east1, north0, north1):
        self.east0, self.east1, self.north0, self.north1 = east0, east1, north0, north1

    def aspect(self):
        return (self.north1 - self.north0) / (self.east1 - self.east0)

    def holds(self, e, n):
        return self.east0 <= e <= self.east1 and self.north0 <= n <= self.north1


def _fault_points(model, coords):
    """Every point of the fault traces (upper edges and projected outlines), map units."""
    points = []
    for rect in model.rectangles if model is not None else []:
        t = trace(rect)
        for p in t.upper + (t.outline or []):
            points.append(east_north(p[0] / coords.factor, p[1] / coords.factor))
    return np.array(points).reshape(-1, 2)


def find_frame(layout, table, model, coords):
    """The data's extent, widened where a fault's trace reaches beyond it: a
    map that cuts a fault off hides where the slip is."""
    east, north = east_north(table.x / coords.factor, table.y / coords.factor)
    faults = _fault_points(model, coords)
    if isinstance(layout, Grid):
        ec, nc = east_north(layout.xs / coords.factor, layout.ys / coords.factor)
        ee, ne = (ec, nc) if _smooth(layout, table, model) else (_edges(ec), _edges(nc))
        e0, e1, n0, n1 = ee[0], ee[-1], ne[0], ne[-1]
        if faults.size and not all(e0 <= e <= e1 and n0 <= n <= n1 for e, n in faults):
            pad = 0.03 * max(e1 - e0, n1 - n0)
            e0, e1 = min(e0, faults[:, 0].min() - pad), max(e1, faults[:, 0].max() + pad)
            n0, n1 = min(n0, faults[:, 1].min() - pad), max(n1, faults[:, 1].max() + pad)
        return Frame(e0, e1, n0, n1)
    es = np.concatenate([east, faults[:, 0]])
    ns = np.concatenate([north, faults[:, 1]])
    span = max(np.ptp(es), np.ptp(ns))
    pad = 0.08 * span if span > 0 else 0.5 * max(1.0, 0.1 * float(np.max(np.abs(np.concatenate([es, ns])))))
    return Frame(es.min() - pad, es.max() + pad, ns.min() - pad, ns.max() + pad)


def draw_maps(fig, layout, table, components, model, with_arrows, coords, top_band, bottom_band, opts):
    """One map per component, each with its own colour scale, all of the same
    region and in the same unit. Returns a note when the maps came out too
    small to read, else None."""
    frame = find_frame(layout, table, model, coords)
    width, height = fig.get_size_inches()
    rows, cols = panel_shape(len(components), width, height - 0.5 - (0.3 if bottom_band else 0), frame.aspect())
    small = len(components) > 1
    # An arrow about every 0.6 inch: long enough to read, far enough apart not to tangle.
    count = int(np.clip(round(_map_width(width, height, rows, cols, frame.aspect()) / 0.6), 8, 16))
    field = arrow_field.choose(layout, table, coords, count) if with_arrows else None
    blocks = []
    # The colour bar of a large map explains korva's sign of Uz; a small one has no room.
    long_label = _map_width(width, height, rows, cols, frame.aspect()) * frame.aspect() > 4.5
    for comp in components:
        ax = fig.add_axes([0, 0, 0.5, 0.5])
        cax = fig.add_axes([0.6, 0, 0.05, 0.5], gid="bar:" + comp.label)
        bar = _map(fig, ax, cax, layout, table, comp, model, field, coords, frame, small, long_label, opts)
        blocks.append((ax, bar))
    bar_width = 0.14 if small else 0.2
    # Tick labels about half an inch apart, so that small maps keep them apart.
    from matplotlib.ticker import MaxNLocator
    map_w = _map_width(width, height, rows, cols, frame.aspect())
    for ax, _ in blocks:
        ax.xaxis.set_major_locator(MaxNLocator(nbins=int(np.clip(map_w / 0.55, 2, 8)), steps=ROUND))
        ax.yaxis.set_major_locator(MaxNLocator(nbins=int(np.clip(map_w * frame.aspect() / 0.45, 2, 8)), steps=ROUND))
    map_w = arrange(fig, blocks, rows, cols, frame.aspect(), bar_width, top_band, bottom_band)
    for ax, _ in blocks:
        _size_north_arrow(ax, map_w * frame.aspect())
    small_note = None
    if map_w < 1.2:
        small_note = (f"the maps are only {map_w * fig.dpi:.0f} pixels wide: a larger --size or a smaller --dpi "
                      "gives them room")
    renderer = fig.canvas.get_renderer()
    if any([_title_above_key(ax, renderer) for ax, _ in blocks]):
        arrange(fig, blocks, rows, cols, frame.aspect(), bar_width, top_band, bottom_band)
    for ax, _ in blocks:
        contours.label(ax, renderer)
    return small_note


def _title_above_key(ax, renderer):
    """In a narrow map the title and the arrow key above it would run into
    each other: the title then moves up a line, above the key. True if moved."""
    keys = with_gid(ax, "arrow-key")
    if not keys:
        return False
    heading, = with_gid(ax, "map-title")
    title = heading.get_window_extent(renderer)
    key = keys[0].text.get_window_extent(renderer)
    arrow = keys[0].vector.get_window_extent(renderer) if keys[0].vector is not None else key
    x0 = min(key.x0, arrow.x0) - 6  # pixels of room between them
    if title.x1 < x0 or title.y0 > max(key.y1, arrow.y1):
        return False
    # Through set_title: a title position set on the text alone is reset when drawn.
    ax.set_title(heading.get_text(), loc="left", gid="map-title",
                 y=1.0 + (max(key.y1, arrow.y1) - ax.bbox.y1 + 4) / ax.bbox.height)
    return True


def with_gid(ax, gid):
    return [a for a in ax.get_children() if a.get_gid() == gid]


def _edges(centres):
    if len(centres) == 1:
        return np.array([centres[0] - 0.5, centres[0] + 0.5])
    mid = 0.5 * (centres[1:] + centres[:-1])
    return np.concatenate([[2 * centres[0] - mid[0]], mid, [2 * centres[-1] - mid[-1]]])


def _smooth(layout, table, model):
    """Values are point samples: on a regular grid with every value present,
    and no fault cutting the plane of the points, the colour is blended
    bilinearly between them, and the blend ends at the outer points.
    Elsewhere each point keeps its own cell: a blend across a fault's trace
    would draw a gradient where the field jumps. Without the input file the
    faults are not known, and the cells are kept."""
    if model is None or any(cut(r, _depth(model)) is not None for r in model.rectangles):
        return False
    return layout.regular() and min(len(layout.xs), len(layout.ys)) >= 4 and bool(np.all(np.isfinite(table.values)))


def _depth(model):
    return model.depth if model is not None and model.depth is not None else 0.0


def _map(fig, ax, cax, layout, table, comp, model, field, coords, frame, small, long_label, opts):
    """One panel. A component zero everywhere that is kept for its arrows
    gets no colours and no colour bar: only the arrows carry information."""
    coloured = not comp.all_zero()
    scale = colour_scale(comp, opts) if coloured else None
    if coloured:
        mesh = _colours(ax, layout, table, comp, coords, model, scale, opts)
    elif not isinstance(layout, Grid):
        east, north = east_north(table.x / coords.factor, table.y / coords.factor)
        ax.scatter(east, north, s=40, facecolors="white", edgecolors="0.2", linewidths=0.8, zorder=3)
    ax.set_xlim(frame.east0, frame.east1)
    ax.set_ylim(frame.north0, frame.north1)
    bar = None
    if coloured:
        bar = fig.colorbar(mesh, cax=cax, extend=scale.extend)
        if scale.ticks is not None:
            bar.set_ticks(scale.ticks)
        name = comp.bar_name if long_label and not small else comp.name
        bar.set_label(opts.label if opts.label is not None else comp.axis_label(name))
        if not comp.angle:
            bar.formatter.set_useOffset(False)
    else:
        fig.delaxes(cax)
    if model is not None:
        _faults(ax, model, coords, small, opts.outline)
    if field is not None:
        arrow_field.draw(ax, field, table.kind, small, frame.east1 - frame.east0)
    _north_arrow(ax)
    ax.set_aspect("equal", adjustable="box")
    ax.set_xlabel(axis_label("east", coords.unit))
    ax.set_ylabel(axis_label("north", coords.unit))
    ax.set_title((comp.name if small else comp.heading) if coloured else "Horizontal displacement", loc="left",
                 gid="map-title")
    ax.tick_params(direction="out")
    ax.ticklabel_format(useOffset=False)
    ax.set_gid("map:" + comp.label)
    return bar


def _colours(ax, layout, table, comp, coords, model, scale, opts):
    """The component on its colour scale: an image of a grid, or coloured
    markers at the stations."""
    shown = comp.values / comp.scale.factor
    if not isinstance(layout, Grid):
        east, north = east_north(table.x / coords.factor, table.y / coords.factor)
        return ax.scatter(east, north, c=np.ma.masked_invalid(shown), cmap=scale.cmap, norm=scale.norm,
                          s=60, edgecolors="0.2", linewidths=0.6, zorder=3, plotnonfinite=True)
    image = np.ma.masked_invalid(layout.as_map(shown))
    ec, nc = east_north(layout.xs / coords.factor, layout.ys / coords.factor)
    ee, ne = _edges(ec), _edges(nc)
    if layout.regular():
        smooth = _smooth(layout, table, model) and np.ma.count(image) == image.size
        mesh = ax.imshow(image, cmap=scale.cmap, norm=scale.norm, origin="lower", aspect="equal",
                         extent=(ee[0], ee[-1], ne[0], ne[-1]), interpolation="bilinear" if smooth else "nearest")
        if smooth:
            mesh.set_clip_path(_data_box(ax, ec[0], ec[-1], nc[0], nc[-1]))
    else:
        mesh = ax.pcolormesh(ee, ne, image, cmap=scale.cmap, norm=scale.norm, shading="flat", rasterized=True)
    if not comp.angle:  # contours of an angle would trace its wrap from 360 to 0
        contours.draw(ax, ec, nc, image, scale.contour_levels(opts.contours))
    ax.set_facecolor("0.93")  # beyond the grid, where a fault reaches out of it: no values
    return mesh


def _data_box(ax, e0, e1, n0, n1):
    from matplotlib.patches import Rectangle

    return Rectangle((e0, n0), e1 - e0, n1 - n0, transform=ax.transData, facecolor="none")


def _north_arrow(ax):
    """An arrow pointing north (up) with an N above it, in the upper right
    corner of the map."""
    arrow = ax.annotate("", xy=(0.955, 0.97), xytext=(0, -30), xycoords="axes fraction", textcoords="offset points",
                        arrowprops=dict(arrowstyle="-|>,head_width=0.35,head_length=0.7", color="black",
                                        linewidth=1.6, shrinkA=0, shrinkB=0),
                        zorder=8)
    arrow.set_gid("north-arrow")
    ax.annotate("N", xy=(0.955, 0.97), xytext=(0, -32), xycoords="axes fraction", textcoords="offset points",
                ha="center", va="top", fontsize=9, fontweight="bold", path_effects=HALO, zorder=8, gid="north-label")


def _size_north_arrow(ax, map_height):
    """The arrow is 30 points long, or a sixth of a small map's height."""
    length = float(np.clip(map_height * 72 / 6, 10, 30))
    for a in with_gid(ax, "north-arrow"):
        a.xyann = (0, -length)
    for a in with_gid(ax, "north-label"):
        a.xyann = (0, -length - 2)


def _faults(ax, model, coords, small, outline=False):
    """The rectangles: each upper edge and dashed surface projection, or with
    `outline` one outline per planar fault; and where the observation plane
    lies below an upper edge, the line where the fault cuts it."""
    def on_map(points):
        pts = [east_north(p[0] / coords.factor, p[1] / coords.factor) for p in points]
        return [p[0] for p in pts], [p[1] for p in pts]

    many = len(model.rectangles) > 12  # numbers would clutter the map
    # Many patches' outlines, drawn at full weight, would hide the field.
    weight, shade = (0.8, "black") if len(model.rectangles) <= 50 else (0.35, "0.3")
    if outline:
        for ring, top in outlines(model.rectangles):
            e, n = on_map(ring + ring[:1])
            ax.plot(e, n, color="black", linewidth=0.9, linestyle=(0, (4, 2)), zorder=4, gid="fault-outline")
            for a, b in top:
                e, n = on_map([a, b])
                ax.plot(e, n, color="black", linewidth=1.8 if small else 2.4, solid_capstyle="round",
                        path_effects=HALO, zorder=5, gid="fault-upper-edge")
    for n, rect in enumerate(model.rectangles, start=1):
        t = trace(rect)
        line = cut(rect, _depth(model))
        if line is not None and rect.zs < _depth(model):
            e, nn = on_map(line)
            ax.plot(e, nn, color="#5a1a78", linewidth=1.4, linestyle="-.", path_effects=HALO, zorder=5,
                    gid="fault-cut")
        if outline:
            continue
        if t.outline is not None:
            pts = list(t.outline) + ([t.outline[0]] if len(t.outline) == 4 else [])
            e, nn = on_map(pts)
            ax.plot(e, nn, color=shade, linewidth=weight, linestyle=(0, (4, 2)), zorder=4, gid="fault-outline")
        ue, un = on_map(t.upper)
        if len(t.upper) == 2:
            ax.plot(ue, un, color="black", linewidth=1.8 if small else 2.4, solid_capstyle="round",
                    path_effects=HALO, zorder=5, gid="fault-upper-edge")
        else:
            ax.plot(ue, un, marker="*", markersize=9 if small else 12, color="black", markeredgecolor="white",
                    linestyle="none", zorder=5, gid="fault-point")
        if not many and not small:
            ax.annotate(str(n), (ue[0], un[0]), xytext=(-4, 4), textcoords="offset points", ha="right",
                        fontsize=8, fontweight="bold", path_effects=HALO, zorder=7)
    if not small and model.rectangles:
        _fault_legend(ax, model, outline)


def _fault_legend(ax, model, outline=False):
    """A key to the kinds of trace the map shows, and only those."""
    from matplotlib.lines import Line2D

    traces = [trace(r) for r in model.rectangles]
    entries = []
    depth = _depth(model)
    if any(r.zs < depth and cut(r, depth) is not None for r in model.rectangles):
        at = f"{depth / 1000:g} km" if depth >= 1000 else f"{depth:g} m"
        entries.append((Line2D([], [], color="#5a1a78", linewidth=1.4, linestyle="-."),
                        f"fault cut by the plane at depth {at}"))
    if any(len(t.upper) == 2 for t in traces):
        entries.append((Line2D([], [], color="black", linewidth=2.4, path_effects=HALO), "upper edge of a rectangle"))
    if outline:
        entries.append((Line2D([], [], color="black", linewidth=0.9, linestyle=(0, (4, 2))),
                        "outline of a fault's patches"))
    elif any(t.outline is not None for t in traces):
        entries.append((Line2D([], [], color="black", linewidth=0.8, linestyle=(0, (4, 2))),
                        "surface projection (on the dip side)"))
    if any(len(t.upper) == 1 and t.outline is None for t in traces):
        entries.append((Line2D([], [], color="black", marker="*", markersize=9, markeredgecolor="white",
                               linestyle="none"), "point source"))
    if entries:
        legend = ax.legend(*zip(*entries), loc="lower left", fontsize=7, framealpha=0.9, edgecolor="0.6")
        legend.set_zorder(9)  # above the arrows
