"""Figures of korva's results: maps for grid runs and stations, curves for profiles.

Imported on first use (``korva.plot``), so that ``import korva`` needs no
matplotlib. The functions take a result table's path, a table read with
:func:`korva.read_table` or a :class:`korva.Run` in memory, and return
matplotlib figures; :func:`save` writes one as PNG, PDF or SVG, as the file's
extension says. ``korva-plot`` is the command line over the same functions.

    import korva, korva.plot
    r = korva.run("examples/grid.inp")
    fig = korva.plot.figure(r, "Uz", unit="cm", title="")
    korva.plot.save(fig, "uplift.pdf")
"""

try:
    import matplotlib  # noqa: F401
except ImportError as missing:
    raise ImportError(f"korva.plot needs matplotlib: install python3-matplotlib ({missing})") from missing

from .api import figure, save  # noqa: E402

__all__ = ["figure", "save"]
