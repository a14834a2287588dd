"""Whole input files as the program runs them, and its result tables read back."""

import os

from . import _core
from ._fields import Result, warn_skipped


class Run(Result):
    """A run of an input file: the fields of :class:`Result` at its points, and the problem.

    Attributes (beyond those of Result)
    ----------
    x, y : ndarray, shape (n,)
        The observation points the file gives or generates, m (a grid row by
        row, x fastest).
    rects : ndarray, shape (nrect, 9)
        Its rectangles, in the file's order of values.
    model : str
        ``"homogeneous"`` or ``"layered"``.
    mode : str
        ``"list"``, ``"profile"`` or ``"grid"``.
    grid_shape : tuple or None
        (ny, nx) for a grid: ``run.as_grid(run.disp)`` has the shape
        (ny, nx, 3), y changing along the first axis and x along the second.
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
        self.grid_shape = tuple(fields["grid_shape"]) if "grid_shape" in fields else None
        self.tables = list(fields["tables"])
        self.input_file = input_file

    def as_grid(self, values):
        """values of the grid's points (along the first axis) as (ny, nx, ...):
        ``[iy, ix]`` is the point of the iy-th y and the ix-th x."""
        if self.grid_shape is None:
            raise ValueError(f"the run's points are a {self.mode}, not a grid")
        return values.reshape(self.grid_shape + values.shape[1:])

    def __repr__(self):
        return (f"<korva.Run of {self.input_file!r}: {self.model}, {self.disp.shape[0]} points ({self.mode}), "
                f"{self.rects.shape[0]} rectangles, nwarn {self.nwarn}>")


def run(input_file, write_tables=False):
    """Runs an input file as the program does, and returns the fields.

    The file is read and checked as the program reads it (the notes on
    degenerate rectangles go to ``lines``), the route its earth model names
    runs over all of its points, and the results come back unrounded. Paths
    in the file (the output directory, the Green-function tables) are taken
    relative to the working directory, as by the program.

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
