"""Contour lines of a map at round values of the shown unit, each labelled,
upright, with its value where the label stands free of the fault traces, the
map's edge and the other labels."""

import numpy as np

from .figures import HALO_THIN

# Pixels between a label's centre and a fault trace or the map's edge: more
# than half the width of a label of four characters at 7 points (about 40
# pixels at 160 dpi), so that no label covers a trace.
CLEAR = 24.0
APART = 60.0  # pixels between the centres of two labels
SHORTEST = 80.0  # pixels: a contour piece shorter than this gets no label


def draw(ax, east, north, image, levels):
    """The contour lines at `levels` (scales.ColourScale.contour_levels);
    labels come once the map is laid out (label). A grid with gaps gets none:
    the lines would end at every missing value."""
    if min(image.shape) < 3 or np.ma.count(image) < image.size:
        return
    low, high = float(image.min()), float(image.max())
    levels = [lv for lv in levels if low < lv < high]
    if not levels:
        return
    lines = ax.contour(east, north, image, levels=levels, colors="0.2", linewidths=0.5, alpha=0.8)
    for line in lines.collections:
        line.set_gid("contour")
    ax._korva_contours = lines


def _fault_pixels(ax):
    """Points every two pixels along the fault traces, in display coordinates."""
    out = []
    for line in ax.lines:
        if line.get_gid() in ("fault-upper-edge", "fault-outline", "fault-point", "fault-cut"):
            xy = ax.transData.transform(line.get_xydata())
            for a, b in zip(xy[:-1], xy[1:]) if len(xy) > 1 else [(xy[0], xy[0])]:
                steps = max(2, int(np.hypot(*(b - a)) / 2))
                out.append(a + np.linspace(0, 1, steps)[:, None] * (b - a))
    if not out:
        return np.zeros((0, 2))
    # Many rectangles trace the same pixels: one point per 2-pixel square is enough.
    return np.unique(np.round(np.concatenate(out) / 2.0), axis=0) * 2.0


def _boxes(ax, renderer):
    """What labels must not cover: the north arrow, its letter, the legend."""
    boxes = [a.get_window_extent(renderer) for a in ax.get_children()
             if a.get_gid() in ("north-arrow", "north-label")]
    legend = ax.get_legend()
    if legend is not None:
        boxes.append(legend.get_window_extent(renderer))
    return boxes


def label(ax, renderer):
    """One label on each contour piece long enough, at the point of the
    piece farthest from the faults, the edge and the labels placed so far."""
    lines = getattr(ax, "_korva_contours", None)
    if lines is None:
        return
    faults = _fault_pixels(ax)
    frame = ax.get_window_extent(renderer)
    boxes = _boxes(ax, renderer)
    placed = []
    for pieces in lines.allsegs:
        for piece in pieces:
            if len(piece) < 2:
                continue
            pixels = ax.transData.transform(piece)
            if np.sum(np.hypot(*np.diff(pixels, axis=0).T)) < SHORTEST:
                continue
            pixels = pixels[::max(1, len(pixels) // 60)]  # candidates enough to choose from
            room = np.minimum.reduce([pixels[:, 0] - frame.x0, frame.x1 - pixels[:, 0],
                                      pixels[:, 1] - frame.y0, frame.y1 - pixels[:, 1]])
            for others in (faults, np.array(placed).reshape(-1, 2)):
                if others.size:
                    near = np.min(np.hypot(pixels[:, None, 0] - others[None, :, 0],
                                           pixels[:, None, 1] - others[None, :, 1]), axis=1)
                    room = np.minimum(room, near if others is faults else near - (APART - CLEAR))
            for box in boxes:
                inside = (pixels[:, 0] > box.x0 - CLEAR) & (pixels[:, 0] < box.x1 + CLEAR) & \
                         (pixels[:, 1] > box.y0 - CLEAR) & (pixels[:, 1] < box.y1 + CLEAR)
                room[inside] = -1.0
            best = int(np.argmax(room))
            if room[best] >= CLEAR:
                placed.append(pixels[best])
    if not placed:
        return
    at = ax.transData.inverted().transform(np.array(placed))
    # Upright: a label turned along its line reads upside down on half of a
    # closed contour.
    for text in ax.clabel(lines, manual=[tuple(p) for p in at], inline=False, fontsize=7, fmt=lambda v: f"{v:g}"):
        text.set_rotation(0)
        text.set_path_effects(HALO_THIN)
        text.set_gid("contour-label")
        text.set_zorder(7)  # above the arrows
