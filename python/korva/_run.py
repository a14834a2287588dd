"""Whole input files as the program runs them, and its result tables read back."""

import os

import numpy as np

from . import _core
from ._fields import Result, warn_skipped


class Run(Result):
    """A run of an input file: the fields of :class:`Result` at its points, and the problem.

    Attributes (beyond those of Result)
    ----------
    x, y : ndarray, shape (n,)
        The observation points the file gives or generates, m (a grid in the
        program's point order: row by row, x fastest).
    rects : ndarray, shape (nrect, 9)
        Its rectangles, in the file's order of values.
    model : str
        ``"homogeneous"`` or ``"layered"``.
    mode : str
        ``"list"``, ``"profile"`` or ``"grid"``.
    grid_shape : tuple or None
        (nx, ny) for a grid, else None: ``run.as_grid(run.disp)`` has the
        shape (nx, ny, 3), x (north) changing along the first axis and y
        (east) along the second, as ``okada(x[:, None], y[None, :], ...)``
        gives them.
    tables : list of str
        The tables written (with ``write_tables=True``), else empty.
    input_file : str
    """

    def __init__(self, fields, input_file):
        n = fields["x"].shape[0]
        super().__init__(fields, (n,))
        self.x = fields["x"]
        self.y = fields["y"]
        self.rects = fields["rects"]
        self.model = fields["model"]
        self.mode = fields["mode"]
        self.grid_shape = None
        if "grid_shape" in fields:
            # The extension gives the counts in the order of the input file's
            # loops, (ny, nx): rows of constant y, x running fastest.
            ny, nx = fields["grid_shape"]
            self.grid_shape = (int(nx), int(ny))
        self.tables = list(fields["tables"])
        self.input_file = input_file

    def as_grid(self, values):
        """Values of the grid's points as an array of shape (nx, ny, ...).

        ``values`` has the run's points along its first axis (``run.x``,
        ``run.disp``, ``run.stress[:, 0]``...). In the result ``[ix, iy]`` is
        the point of the ix-th x (north) and the iy-th y (east), the layout
        of ``korva.okada(x[:, None], y[None, :], ...)``; it is a view of
        ``values``, not a copy. A map with east across and north up::

            east, north = run.as_grid(run.y)[0], run.as_grid(run.x)[:, 0]
            uplift = -run.as_grid(run.disp)[..., 2]
            plt.pcolormesh(east, north, uplift)

        Raises
        ------
        ValueError
            for a run whose points are a list or a profile, or values that do
            not have one entry per point along the first axis.
        """
        if self.grid_shape is None:
            raise ValueError(f"as_grid: the run's points are a {self.mode}, not a grid")
        values = np.asarray(values)
        nx, ny = self.grid_shape
        if values.ndim == 0 or values.shape[0] != nx * ny:
            raise ValueError(f"as_grid: values of shape {values.shape} do not have the grid's "
                             f"{nx} x {ny} = {nx * ny} points along the first axis")
        # The points come row by row with x fastest, so in memory they are a
        # (ny, nx) array; the swap puts x first without copying.
        return values.reshape((ny, nx) + values.shape[1:]).swapaxes(0, 1)

    def __repr__(self):
        return (f"<korva.Run of {self.input_file!r}: {self.model}, {self.disp.shape[0]} points ({self.mode}), "
                f"{self.rects.shape[0]} rectangles, nwarn {self.nwarn}>")


def run(input_file, write_tables=False):
    """Runs an input file as the program does, and returns the fields.

    The file is read and checked as the program reads it, the route its
    earth model names runs over all of its points, and the results come back
    unrounded. Paths in the file (the output directory, the Green-function
    tables) are taken relative to the working directory, as by the program.

    ``lines`` holds, in order, the lines the program writes on standard
    output after its start-up banner and before its closing banner: the notes
    on degenerate rectangles, " ... input data successful ...", the layered
    route's lines, the warnings (ten of a kind, then a line that counts the
    rest) and the lines that announce the tables, the last of them " ...
    output ... components ...". They are the same with and without
    ``write_tables``: without it the tables are announced but not written.

    Parameters
    ----------
    input_file : str or path
    write_tables : bool
        Also write the tables the file selects, byte for byte as the program
        writes them (their places are checked before anything is computed).
        Without it the output directory is not looked at.

    Returns
    -------
    Run

    Raises
    ------
    ValueError
        for a file that fails one of the program's checks (its message, e.g.
        ``Error in input file: wrong input for ixyrec!``).
    OSError
        naming the file and the line for a file that cannot be read (the
        input file, a table) or a table that cannot be written.
    """
    path = os.fspath(input_file)
    fields = _core.run(path, bool(write_tables))
    warn_skipped("run", fields["nwarn"], fields["warnings"])
    return Run(fields, path)


class Table:
    """A result table of the program read back: named float64 columns.

    ``t["Uz_m"]`` is a column (as the label of the third header line
    names it), ``t.labels`` the labels in order, ``t.values`` the whole
    (rows, columns) array; ``t.title`` and ``t.input_line`` the first two
    header lines. The values are what the four printed digits say: a stress
    of 0.1235E+07 Pa may have been anything from 1 234 500 to 1 235 500 Pa.
    """

    def __init__(self, fields, path):
        self.path = path
        self.title = fields["title"]
        self.input_line = fields["input_line"]
        self.header = fields["header"]
        self.labels = list(fields["labels"])
        self.values = fields["values"]
        self.values.flags.writeable = False

    def __getitem__(self, label):
        try:
            return self.values[:, self.labels.index(label)]
        except ValueError:
            raise KeyError(f"{label!r}: the table's columns are {', '.join(self.labels)}") from None

    def __contains__(self, label):
        return label in self.labels

    def __len__(self):
        return self.values.shape[0]

    def keys(self):
        return list(self.labels)

    def __repr__(self):
        return f"<korva.Table {self.path!r}: {len(self)} rows, columns {' '.join(self.labels)}>"


def read_table(path):
    """Reads a result table that the program wrote (or ``korva-coulomb``).

    Parameters
    ----------
    path : str or path

    Returns
    -------
    Table
        Columns by label, e.g. ``t["X_m"]``, ``t["Ux_m"]``, ``t["Sxx_Pa"]``,
        ``t["dUx/dz"]``.

    Raises
    ------
    OSError
        naming the file and the line when it cannot be read or a line is not
        of the tables' form.
    """
    path = os.fspath(path)
    return Table(_core.read_table(path), path)
