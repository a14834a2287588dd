"""The figure of a result, from a table's path, a table read by the module or
a run in memory, and its file. The command line (cli.py) and Python call the
same two functions."""

import os

import numpy as np

from .errors import UnreadableFile
from .tables import RUN_FIELDS, from_fields, from_run, read_table


class Options:
    """What a figure may be told; None everywhere means the figure's own choice.

    component  labels to draw (a list, a comma list or 'all')
    vmin, vmax colour limits in the shown unit
    cmap       a matplotlib colour map name for the values (orientations keep their cyclic maps)
    contours   the contour interval in the shown unit; 0 for none
    label      the colour bar's (a profile's axis) label
    title      the figure's title; '' for none
    unit       the values' unit ('cm', 'MPa', 'µstrain', 'µrad', ...)
    outline    draw the outline of each planar fault instead of every rectangle
    size       (width, height) in pixels; dpi; coords 'auto', 'm' or 'km'; arrows
    """

    def __init__(self, component=None, vmin=None, vmax=None, cmap=None, contours=None, label=None, title=None,
                 unit=None, outline=False, size=None, dpi=160, coords="auto", arrows=True):
        self.component = component
        self.vmin, self.vmax = vmin, vmax
        self.cmap = cmap
        self.contours = contours
        self.label = label
        self.title = title
        self.unit = unit
        self.outline = outline
        self.size = size
        self.dpi = dpi
        self.coords = coords
        self.arrows = arrows


class BadOption(ValueError):
    """An option that does not fit the table (a component it lacks, a unit of another quantity)."""


def figure(source, component=None, *, table="disp", input=None, note=None, **options):
    """The figure of `source`: a result table's path, a :class:`korva.Table`
    or a :class:`korva.Run` (its `table`: 'disp', 'strn', 'strs' or 'tilt').

    `input` names the run's input file, for the fault traces (a Run carries
    its rectangles); `component` and the keyword options are those of
    :class:`Options`. Returns a matplotlib Figure; :func:`save` writes it.
    Raises ValueError for an option that does not fit the table (BadOption)
    and OSError naming the file and line for one that cannot be read.
    """
    opts = Options(component=component, **options)
    try:
        shown, model = _source(source, table, input)
        from .draw import draw
        return draw(shown, model, opts, note or (lambda text: None))
    except UnreadableFile as e:
        raise OSError(str(e)) from None


def save(fig, path):
    """Writes `fig` at `path` as PNG, PDF or SVG, as its extension says,
    replacing an earlier file only once the new one is complete."""
    from .figures import save as write

    write(fig, os.fspath(path))


def _source(source, key, input_file):
    from .inputfile import read_input

    model = read_input(os.fspath(input_file)) if input_file is not None else None
    if isinstance(source, (str, os.PathLike)):
        return read_table(os.fspath(source)), model
    if hasattr(source, "labels") and hasattr(source, "title"):  # korva.Table
        return from_fields(getattr(source, "path", "table"), source), model
    if all(hasattr(source, name) for name in ("x", "y", "rects")):  # korva.Run
        if key not in RUN_FIELDS:
            raise BadOption(f"a run has the tables {', '.join(RUN_FIELDS)}, not {key!r}")
        return from_run(source, key), model or model_of_run(source)
    raise TypeError(f"korva.plot: a table's path, a korva.Table or a korva.Run expected, not {type(source).__name__}")


def model_of_run(run):
    """The geometry a figure needs from a korva.Run: its rectangles and depth."""
    from .inputfile import Model, Rectangle

    rects = np.asarray(run.rects, dtype=float).reshape(-1, np.shape(run.rects)[-1] if np.size(run.rects) else 9)
    mode = {"list": 0, "profile": 1, "grid": 2}.get(getattr(run, "mode", "list"), 0)
    depth = getattr(run, "depth", None) if getattr(run, "model", "") == "homogeneous" else None
    return Model(getattr(run, "input_file", ""), mode, len(run.x), [Rectangle(r[:9]) for r in rects],
                 depth=depth)
