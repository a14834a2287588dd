"""Placing map panels and their colour bars in a figure.

Each panel is a block: the map's axis labels and ticks on the left, the map,
a small gap, the colour bar and its ticks and label on the right, the title
(and arrow key) above, the ticks and axis label below. The blocks are
measured once drawn, every block gets the room of the largest, and the maps
are made as large as the cells allow at their true shape (one metre east as
long as one metre north). Nothing of one block can then reach into another,
and nothing leaves the figure.
"""

MARGIN = 0.06  # inches around the figure's edge
GAP = 0.10  # between a map and its colour bar
PAD = 0.14  # between neighbouring blocks
MIN_MAP = 0.3  # a map is never drawn smaller than this, whatever the figure


def _inches(fig, bbox):
    return bbox.x0 / fig.dpi, bbox.y0 / fig.dpi, bbox.x1 / fig.dpi, bbox.y1 / fig.dpi


class Decorations:
    """How far the drawn parts of a block reach beyond its map, in inches."""

    def __init__(self, left, right, top, bottom):
        self.left, self.right, self.top, self.bottom = left, right, top, bottom


def _measure(fig, renderer, ax, bar):
    mx0, my0, mx1, my1 = _inches(fig, ax.get_window_extent(renderer))
    parts = [_inches(fig, ax.get_tightbbox(renderer))]
    bx1 = mx1
    if bar is not None:
        parts.append(_inches(fig, bar.ax.get_tightbbox(renderer)))
        bx1 = _inches(fig, bar.ax.get_window_extent(renderer))[2]
    return Decorations(left=mx0 - min(p[0] for p in parts), right=max(p[2] for p in parts) - bx1,
                       top=max(p[3] for p in parts) - my1, bottom=my0 - min(p[1] for p in parts))


def band_height(fig, renderer, text):
    """Height of a line of figure text (suptitle, note), inches."""
    if text is None or not text.get_text():
        return 0.0
    e = text.get_window_extent(renderer)
    return e.height / fig.dpi


def arrange(fig, blocks, rows, cols, aspect, bar_width, top_band, bottom_band):
    """Place `blocks`, a list of (map axes, colour bar or None), row by row in
    a rows x cols grid. `aspect` is the maps' height over width;
    `top_band` and `bottom_band` are the texts above and below the panels."""
    width, height = fig.get_size_inches()
    renderer = fig.canvas.get_renderer()
    # Tick labels follow the size of the axes; two rounds settle them.
    for _ in range(3):
        fig.draw_without_rendering()
        decor = [_measure(fig, renderer, ax, bar) for ax, bar in blocks]
        left = max(d.left for d in decor)
        right = max(d.right for d in decor)
        top = max(d.top for d in decor)
        bottom = max(d.bottom for d in decor)
        above = band_height(fig, renderer, top_band) + (0.08 if top_band is not None else 0.0)
        below = band_height(fig, renderer, bottom_band) + (0.08 if bottom_band is not None else 0.0)
        cell_w = (width - 2 * MARGIN) / cols
        cell_h = (height - 2 * MARGIN - above - below) / rows
        room_w = cell_w - left - GAP - bar_width - right - PAD
        room_h = cell_h - top - bottom - PAD
        map_w = max(MIN_MAP, min(room_w, room_h / aspect))
        map_h = map_w * aspect
        block_w = left + map_w + GAP + bar_width + right
        block_h = top + map_h + bottom
        # Spare width is shared out evenly between the blocks and the edges,
        # so that maps limited by the height stand together, not apart.
        spare = (width - 2 * MARGIN - cols * block_w) / (cols + 1)
        for n, (ax, bar) in enumerate(blocks):
            r, c = divmod(n, cols)
            x = MARGIN + spare * (c + 1) + c * block_w + left
            y = height - MARGIN - above - r * cell_h - (cell_h - block_h) / 2 - top - map_h
            ax.set_position([x / width, y / height, map_w / width, map_h / height])
            if bar is not None:
                bar.ax.set_position([(x + map_w + GAP) / width, y / height, bar_width / width, map_h / height])
    return map_w
