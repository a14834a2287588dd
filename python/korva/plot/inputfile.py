"""Reader of the parts of korva's input file that a figure needs.

The file is read as korva reads it: lines whose first non-blank character is
"#" are comments, blank lines are skipped, only the first 180 columns of a
line count, and the records follow in a fixed order: mode, observation
points, output directory, four selectors, four file names, the number of
rectangles and the rectangles themselves. The reader stops after the last
rectangle; the earth model that follows does not change a map.

Values are free format: separated by blanks, tabs or one comma; reals with an
optional E or D exponent; coordinate pairs as (x, y); names quoted with ' or "
(a doubled quote stands for one) or bare up to a blank, tab, comma or slash.
"""

import math
import re

from .errors import UnreadableFile, quote_found

COLUMNS = 180
_INT = re.compile(r"[+-]?\d+")
_REAL = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][+-]?\d+)?")
_NUMBER_END = " \t,/()"


class Rectangle:
    """One source rectangle as read: metres and degrees, z positive down."""

    FIELDS = ("slip", "xs", "ys", "zs", "length", "width", "strike", "dip", "rake")

    def __init__(self, values):
        for name, value in zip(self.FIELDS, values):
            setattr(self, name, value)


class Model:
    """What the input file says about the run's geometry."""

    def __init__(self, path, mode, nrec, rectangles, profile=None, depth=None):
        self.path = path
        self.depth = depth  # observation depth zrec0, m, of a homogeneous run; None when not known
        self.mode = mode  # 0 list, 1 profile, 2 grid
        self.nrec = nrec
        self.rectangles = rectangles
        self.profile = profile  # ((x1, y1), (x2, y2)) in profile mode


class _Lines:
    """The file's lines, numbered from 1, read strictly forward."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, "r", encoding="latin-1", newline="") as f:
                text = f.read()
        except OSError as e:
            raise UnreadableFile(path, None, "a readable korva input file", e.strerror or str(e))
        self.lines = text.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.lines = [ln[:-1] if ln.endswith("\r") else ln for ln in self.lines]
        self.number = 0  # number of the last line handed out

    def next_line(self, whole=False):
        """The next line: its first 180 columns, or all of it for the point
        list, which korva reads straight from the file."""
        if self.number >= len(self.lines):
            return None
        self.number += 1
        line = self.lines[self.number - 1]
        return line if whole else line[:COLUMNS]

    def record(self, expected):
        """The next line that is neither a comment nor blank (korva's getdata)."""
        while True:
            line = self.next_line()
            if line is None:
                raise UnreadableFile(self.path, self.number + 1, expected, "the end of the file")
            stripped = line.lstrip(" ")
            if stripped and stripped[0] != "#":
                return _Values(self, line, self.number)


class _Values:
    """Scanner of the values of one record line (or, for the point list, of
    successive lines)."""

    def __init__(self, lines, text, number, across_lines=False):
        self.lines = lines
        self.text = text
        self.number = number
        self.pos = 0
        self.count = 0  # values read so far
        self.across_lines = across_lines

    def _fail(self, expected, found=None):
        if found is None:
            found = quote_found(self.text[self.pos:]) if self.text[self.pos:].strip() else "the end of the line"
        raise UnreadableFile(self.lines.path, self.number, expected, found)

    def _skip_blanks(self):
        while True:
            while self.pos < len(self.text) and self.text[self.pos] in " \t":
                self.pos += 1
            if self.pos < len(self.text) or not self.across_lines:
                return
            line = self.lines.next_line(whole=True)
            if line is None:
                raise UnreadableFile(self.lines.path, self.number + 1, "more observation points",
                                     "the end of the file")
            self.text, self.number, self.pos = line, self.lines.number, 0

    def _separator(self):
        """Blanks, or one comma with blanks around it, before every value but the first."""
        self._skip_blanks()
        if self.count and self.pos < len(self.text) and self.text[self.pos] == ",":
            self.pos += 1
            self._skip_blanks()
        self.count += 1

    def _token(self):
        start = self.pos
        while self.pos < len(self.text) and self.text[self.pos] not in _NUMBER_END:
            self.pos += 1
        return self.text[start:self.pos]

    def _number(self, pattern, what):
        start = self.pos
        token = self._token()
        if not pattern.fullmatch(token):
            self.pos = start
            self._fail(what)
        return token

    def integer(self, what):
        self._separator()
        return int(self._number(_INT, f"an integer ({what})"))

    def real(self, what):
        self._separator()
        value = float(self._number(_REAL, f"a real number ({what})").translate(str.maketrans("dD", "eE")))
        if not math.isfinite(value):
            self._fail(f"a finite real number ({what})")
        return value

    def pair(self, what):
        self._separator()
        if self.pos >= len(self.text) or self.text[self.pos] != "(":
            self._fail(f"a coordinate pair (x, y) for {what}")
        self.pos += 1
        saved, self.count = self.count, 0
        x = self.real(f"x of {what}")
        y = self.real(f"y of {what}")
        self._skip_blanks()
        if self.pos >= len(self.text) or self.text[self.pos] != ")":
            self._fail(f"the closing parenthesis of {what}")
        self.pos += 1
        self.count = saved
        return x, y

    def name(self, what):
        self._separator()
        if self.pos < len(self.text) and self.text[self.pos] in "'\"":
            quote = self.text[self.pos]
            self.pos += 1
            out = []
            while True:
                if self.pos >= len(self.text):
                    self._fail(f"the closing quote of {what}", "the end of the line")
                c = self.text[self.pos]
                self.pos += 1
                if c != quote:
                    out.append(c)
                elif self.pos < len(self.text) and self.text[self.pos] == quote:
                    out.append(quote)
                    self.pos += 1
                else:
                    return "".join(out)
        start = self.pos
        while self.pos < len(self.text) and self.text[self.pos] not in " \t,/":
            self.pos += 1
        if self.pos == start:
            self._fail(what)
        return self.text[start:self.pos]


def read_input(path):
    """The observation mode, point count and rectangles of an input file."""
    lines = _Lines(path)
    mode = lines.record("the observation mode ixyrec").integer("ixyrec")
    if mode not in (0, 1, 2):
        raise UnreadableFile(path, lines.number, "ixyrec 0, 1 or 2", str(mode))
    profile = None
    if mode == 0:
        nrec = lines.record("the number of observation points").integer("nrec")
        line = lines.next_line(whole=True)
        if line is None:
            raise UnreadableFile(path, lines.number + 1, "the observation points", "the end of the file")
        if nrec > 0:
            points = _Values(lines, line, lines.number, across_lines=True)
            for i in range(nrec):
                points.pair(f"observation point {i + 1}")
    elif mode == 1:
        nrec = lines.record("the number of profile points").integer("nrec")
        r = lines.record("the start and end points of the profile")
        profile = (r.pair("the start point"), r.pair("the end point"))
    else:
        r = lines.record("the grid along x: nxrec, xrec1, xrec2")
        nx = r.integer("nxrec")
        r.real("xrec1"), r.real("xrec2")
        r = lines.record("the grid along y: nyrec, yrec1, yrec2")
        ny = r.integer("nyrec")
        r.real("yrec1"), r.real("yrec2")
        nrec = nx * ny
    lines.record("the output directory").name("the output directory")
    r = lines.record("the four output selectors")
    for k in range(4):
        r.integer(f"selector {k + 1}")
    r = lines.record("the four output file names")
    for k in range(4):
        r.name(f"output file name {k + 1}")
    nrect = lines.record("the number of rectangles").integer("nrect")
    rectangles = []
    for j in range(max(nrect, 0)):
        r = lines.record(f"rectangle {j + 1}")
        r.integer(f"the number of rectangle {j + 1}")
        rectangles.append(Rectangle([r.real(f"{name} of rectangle {j + 1}") for name in Rectangle.FIELDS]))
    return Model(path, mode, nrec, rectangles, profile, _depth(lines))


def _depth(lines):
    """zrec0 of a homogeneous model (iearth 0), or None: the earth model does
    not change where the faults are, so a file that ends early or has a
    layered model still gives its map."""
    try:
        if lines.record("the earth model iearth").integer("iearth") != 0:
            return None
        return lines.record("zrec0, lambda, mu").real("zrec0")
    except UnreadableFile:
        return None
