"""korva's four result tables and the tables of korva-coulomb as figures
read them: which table it is, its points and its component columns.

The fields are read by the module's reader (korva.read_table), the one that
reads every table the programs write; what a figure needs beyond it is
checked here: a title and column header of one of the known tables, at least
one point, finite coordinates. In memory a run's fields become the same
tables (from_run).
"""

import numpy as np

from .errors import UnreadableFile, quote_found

INPUT_PREFIX = "# The input data file is "

class Kind:
    """One of the tables: its title, column header and components."""

    def __init__(self, key, title, header, labels, quantity, unit, parameters=False):
        self.key = key
        self.title = title
        self.header = header
        self.labels = labels  # component labels, without the two coordinates
        self.quantity = quantity  # "displacement", "strain", "stress", "tilt", "coulomb"
        self.unit = unit  # SI unit of the values as written ("" for ratios)
        self.parameters = parameters  # the title goes on with ": " and the parameters of the run

    def titles(self, line):
        line = line.rstrip()
        return line == self.title or (self.parameters and line.startswith(self.title + ": "))


KINDS = [
    Kind("disp", "# Displacements calculated with korva",
         "#   X_m         Y_m         Ux_m        Uy_m        Uz_m ",
         ["Ux", "Uy", "Uz"], "displacement", "m"),
    Kind("strn", "# Strains calculated with korva",
         "#   X_m         Y_m         Exx         Eyy         Ezz         Exy         Eyz         Ezx",
         ["Exx", "Eyy", "Ezz", "Exy", "Eyz", "Ezx"], "strain", ""),
    Kind("strs", "# Stresses calculated with korva",
         "#   X_m         Y_m         Sxx_Pa      Syy_Pa      Szz_Pa      Sxy_Pa      Syz_Pa      Szx_Pa",
         ["Sxx", "Syy", "Szz", "Sxy", "Syz", "Szx"], "stress", "Pa"),
    Kind("tilt", "# Vertical tilts calculated with korva",
         "#   X_m         Y_m         dUx/dz      dUy/dz",
         ["dUx/dz", "dUy/dz"], "tilt", ""),
    # The tables of korva-coulomb: stresses in Pa, orientations in degrees.
    Kind("cfs", "# Coulomb stress on receiver planes calculated with korva-coulomb",
         "#   X_m         Y_m         Shear_Pa    Normal_Pa   CFS_Pa",
         ["Shear", "Normal", "CFS"], "coulomb", "Pa", parameters=True),
    Kind("optimal", "# Coulomb stress on optimal planes calculated with korva-coulomb",
         "#   X_m         Y_m         Strike1     Dip1        Rake1       Shear1_Pa   Normal1_Pa  CFS1_Pa     "
         "Strike2     Dip2        Rake2       Shear2_Pa   Normal2_Pa  CFS2_Pa",
         [f"{name}{plane}" for plane in "12" for name in ("Strike", "Dip", "Rake", "Shear", "Normal", "CFS")],
         "coulomb", "Pa", parameters=True),
]

ANGLES = {f"{name}{plane}" for plane in "12" for name in ("Strike", "Dip", "Rake")}  # degrees, not Pa


class Table:
    """A result table in memory: coordinates and component columns."""

    def __init__(self, path, kind, input_name, x, y, values, title=""):
        self.path = path
        self.title = title  # the first line, which korva-coulomb ends with its parameters
        self.kind = kind
        self.input_name = input_name  # as typed when korva ran; may be empty
        self.x = x
        self.y = y
        self.values = values  # shape (points, components)

    def column(self, label):
        return self.values[:, self.kind.labels.index(label)]


def read_table(path):
    """Read a result table; UnreadableFile names the line that is not right."""
    from .. import read_table as read_fields

    try:
        fields = read_fields(path)
    except (OSError, UnicodeDecodeError) as e:
        raise _unreadable(path, e) from None
    return from_fields(path, fields)


def from_fields(path, fields):
    """A table from a korva.Table (the module's reader's result)."""
    kind = next((k for k in KINDS if k.titles(fields.title)), None)
    if kind is None:
        raise UnreadableFile(path, 1, "the title line of a korva result table", quote_found(fields.title))
    if not fields.input_line.startswith(INPUT_PREFIX.rstrip()):
        raise UnreadableFile(path, 2, f"a line beginning with {quote_found(INPUT_PREFIX)}",
                             quote_found(fields.input_line))
    if fields.header.rstrip() != kind.header.rstrip():
        raise UnreadableFile(path, 3, f"the column header {quote_found(kind.header.rstrip(), 100)}",
                             quote_found(fields.header, 100))
    values = np.asarray(fields.values, dtype=float)
    if not len(values):
        raise UnreadableFile(path, 4, "a data line", "the end of the file (the table holds no points)")
    finite = np.all(np.isfinite(values[:, :2]), axis=1)
    if not np.all(finite):
        bad = int(np.argmin(finite))
        x, y = values[bad, :2]
        raise UnreadableFile(path, bad + 4, "finite coordinates X_m and Y_m", f"X_m {x:g}, Y_m {y:g}")
    return Table(path, kind, fields.input_line[len(INPUT_PREFIX):].strip(), values[:, 0], values[:, 1],
                 values[:, 2:], fields.title)


# A run's fields by table: the attribute of korva.Run and its table.
RUN_FIELDS = {"disp": "disp", "strn": "strain", "strs": "stress", "tilt": "tilt"}


def from_run(run, key):
    """The table `key` ('disp', 'strn', 'strs' or 'tilt') of a korva.Run, unrounded."""
    if key not in RUN_FIELDS:
        raise ValueError(f"a run has the tables {', '.join(RUN_FIELDS)}, not {key!r}")
    kind = next(k for k in KINDS if k.key == key)
    values = np.asarray(getattr(run, RUN_FIELDS[key]), dtype=float).reshape(len(run.x), -1)
    name = getattr(run, "input_file", "")
    return Table(f"{name} ({key})", kind, name, np.asarray(run.x, float), np.asarray(run.y, float), values)


def _unreadable(path, error):
    """The module's reader's failure as the figure reports it. Its text names
    the file and the line; a file that is not text at all fails before a line
    is known, so the first byte that is not ASCII is named here."""
    text = str(error) if isinstance(error, OSError) else ""
    if text:
        return UnreadableFile(None, None, None, None, text=text)
    try:
        with open(path, "rb") as f:
            raw = f.read(1 << 16)
    except OSError as e:
        return UnreadableFile(path, None, "a readable result table", e.strerror or str(e))
    at = next((i for i, b in enumerate(raw) if b > 0x7e or (b < 0x20 and b not in b"\t\r\n")), None)
    if at is None:
        return UnreadableFile(path, None, "a korva result table", "a file the reader refused")
    return UnreadableFile(path, raw.count(b"\n", 0, at) + 1, "text of a korva result table",
                          f"the byte 0x{raw[at]:02x}, not ASCII")
