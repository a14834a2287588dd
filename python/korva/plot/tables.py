"""Reader of korva's four result tables and of the tables of korva-coulomb.

A table has three header lines (title, input file name, column labels) and
one line per observation point made of 12-character fields. A field holds a
value in the exponent form 0.dddd with a two-digit exponent after E
(" 0.1235E+04", "-0.4500E-03"), or, when the exponent needs three digits,
the same without the letter E (" 0.1000+100", "-0.1235-120"); values that
are not finite are spelled NaN, Infinity or -Infinity, right-aligned.
"""

import re

import numpy as np

from .errors import UnreadableFile, quote_found

FIELD = 12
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

# Every form fills the 12 characters exactly: two blanks or a blank and the
# sign, the ten characters of the mantissa and exponent; or a word with
# blanks before it.
_FIELD = r"((?:  | -)0\.\d{4}(?:E[+-]\d\d|[+-]\d{3})| {9}NaN| {4}Infinity| {3}-Infinity)"
_FIELD_RE = re.compile(_FIELD)


def _value(text):
    """The value of a field already known to have one of the forms above."""
    if text[-4] in "+-":  # three-digit exponent without the letter E
        return float(text[:-4] + "E" + text[-4:])
    return float(text)  # float() reads the E form and the three words alike


def parse_field(text):
    """The value of one 12-character field, or None when it is not one."""
    return _value(text) if _FIELD_RE.fullmatch(text) else None


class Table:
    """A result table read into memory: coordinates and component columns."""

    def __init__(self, path, kind, input_name, x, y, values):
        self.path = path
        self.kind = kind
        self.input_name = input_name  # as typed when korva ran; may be empty
        self.x = x
        self.y = y
        self.values = values  # shape (points, components)

    def column(self, label):
        return self.values[:, self.kind.labels.index(label)]


def read_table(path):
    """Read a result table; UnreadableFile names the line that is not right."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise UnreadableFile(path, None, "a readable result table", e.strerror or str(e))
    try:
        lines = raw.decode("ascii").split("\n")
    except UnicodeDecodeError as e:
        line = raw.count(b"\n", 0, e.start) + 1
        raise UnreadableFile(path, line, "text of a korva result table", f"the byte 0x{raw[e.start]:02x}, not ASCII")
    if lines and lines[-1] == "":
        lines.pop()  # the line feed that ends the last line
    lines = [ln[:-1] if ln.endswith("\r") else ln for ln in lines]

    def header(number, expected):
        if len(lines) < number:
            raise UnreadableFile(path, number, expected, "the end of the file")
        return lines[number - 1]

    title = header(1, "the title line of a korva result table")
    kind = next((k for k in KINDS if k.titles(title)), None)
    if kind is None:
        raise UnreadableFile(path, 1, "the title line of a korva result table", quote_found(title))
    second = header(2, f"a line beginning with {quote_found(INPUT_PREFIX)}")
    if not second.startswith(INPUT_PREFIX.rstrip()):
        raise UnreadableFile(path, 2, f"a line beginning with {quote_found(INPUT_PREFIX)}", quote_found(second))
    labels = header(3, "the column header line")
    if labels.rstrip() != kind.header.rstrip():
        raise UnreadableFile(path, 3, f"the column header {quote_found(kind.header.rstrip(), 100)}",
                             quote_found(labels, 100))
    data = lines[3:]
    if not data:
        raise UnreadableFile(path, 4, "a data line", "the end of the file (the table holds no points)")

    ncol = 2 + len(kind.labels)
    table = _values(path, data, ncol)
    if not np.all(np.isfinite(table[:, :2])):
        bad = int(np.argmax(~np.all(np.isfinite(table[:, :2]), axis=1)))
        raise UnreadableFile(path, bad + 4, "finite coordinates X_m and Y_m", quote_found(data[bad][:2 * FIELD]))
    return Table(path, kind, second[len(INPUT_PREFIX):].strip(), table[:, 0], table[:, 1], table[:, 2:])


_THREE_DIGITS = re.compile(r"(\d)([+-]\d{3})")


def _values(path, data, ncol):
    """The data lines as an array (points, ncol). Each line is matched as a
    whole; only when one fails are its fields examined to name the bad one."""
    whole_line = re.compile(_FIELD * ncol)
    if all(whole_line.fullmatch(line) for line in data):
        text = " ".join(data)
        if _THREE_DIGITS.search(text):
            text = _THREE_DIGITS.sub(r"\1E\2", text)
        # Every field begins with a blank, so splitting at blanks separates them.
        tokens = text.split()
        return np.fromiter(map(float, tokens), float, len(tokens)).reshape(len(data), ncol)
    for i, line_text in enumerate(data):
        number = i + 4
        if len(line_text) != ncol * FIELD:
            raise UnreadableFile(path, number, f"{ncol} fields of {FIELD} characters ({ncol * FIELD} characters)",
                                 f"{len(line_text)} characters: {quote_found(line_text)}")
        for j in range(ncol):
            field = line_text[j * FIELD:(j + 1) * FIELD]
            if parse_field(field) is None:
                raise UnreadableFile(path, number, f"a number like ' 0.1235E+04' in columns "
                                     f"{j * FIELD + 1}-{(j + 1) * FIELD}", quote_found(field))
    raise AssertionError("a block that fails the format has a bad field")
