"""Sample result tables and input files in korva's formats, for the tests of
korva-plot. The fields are written here from the documented number format,
not by korva, so the plotting tool is tested against the format itself."""

import math

TITLES = {
    "disp": "# Displacements calculated with korva",
    "strn": "# Strains calculated with korva",
    "strs": "# Stresses calculated with korva",
    "tilt": "# Vertical tilts calculated with korva",
    # korva-coulomb's titles go on with the parameters of the run.
    "cfs": "# Coulomb stress on receiver planes calculated with korva-coulomb: strike 0, dip 30, rake 90; "
           "friction 0.4, Skempton 0; computed from run.inp",
    "optimal": "# Coulomb stress on optimal planes calculated with korva-coulomb: regional Sxx -1e+07, Syy 0, "
               "Szz 0, Sxy 0, Syz 0, Szx 0 Pa; friction 0.6, Skempton 0; computed from run.inp",
}

# The column headers, each cut from one template.
_LABELS = {
    "disp": ["Ux_m", "Uy_m", "Uz_m"],
    "strn": ["Exx", "Eyy", "Ezz", "Exy", "Eyz", "Ezx"],
    "strs": ["Sxx_Pa", "Syy_Pa", "Szz_Pa", "Sxy_Pa", "Syz_Pa", "Szx_Pa"],
    "tilt": ["dUx/dz", "dUy/dz"],
    "cfs": ["Shear_Pa", "Normal_Pa", "CFS_Pa"],
    "optimal": [f"{name}{plane}{unit}" for plane in "12"
                for name, unit in (("Strike", ""), ("Dip", ""), ("Rake", ""), ("Shear", "_Pa"), ("Normal", "_Pa"),
                                   ("CFS", "_Pa"))],
}
# korva's four headers are cut at these widths; korva-coulomb's end with their last label.
_WIDTH = {"disp": 57, "strn": 91, "strs": 94, "tilt": 46, "cfs": 58, "optimal": 167}


def header(kind):
    line = "#   X_m         " + "".join(f"{label:<12}" for label in ["Y_m"] + _LABELS[kind])
    return line.ljust(200)[:_WIDTH[kind]]


def field(value):
    """One value as a right-aligned 12-character field: 0.dddd, the letter E
    and a two-digit exponent, or a three-digit exponent without the E."""
    if math.isnan(value):
        return f"{'NaN':>12}"
    if math.isinf(value):
        return f"{'Infinity' if value > 0 else '-Infinity':>12}"
    if value == 0:
        return f"{'0.0000E+00':>12}"
    digits, exponent = f"{abs(value):.3e}".split("e")  # d.ddd, rounded to four digits
    exponent = int(exponent) + 1  # 0.dddd carries one more power of ten
    mantissa = "0." + digits.replace(".", "")
    sign = "-" if value < 0 else ""
    tail = f"E{exponent:+03d}" if -99 <= exponent <= 99 else f"{exponent:+04d}"
    return f"{sign}{mantissa}{tail}".rjust(12)


def printed(value):
    """The value a reader gets back from field(value): four digits."""
    text = field(value).strip()
    return float(text[:-4] + "E" + text[-4:]) if text[-4] in "+-" and "E" not in text else float(text)


def write_table(path, kind, input_name, x, y, columns):
    """A table of `kind` with one line per point; `columns` holds the
    component columns in the table's order."""
    with open(path, "w", newline="\n") as f:
        f.write(TITLES[kind] + "\n")
        f.write("# The input data file is " + input_name + "\n")
        f.write(header(kind) + "\n")
        for i in range(len(x)):
            f.write("".join(field(v) for v in [x[i], y[i]] + [c[i] for c in columns]) + "\n")


def grid_points(nx, x1, x2, ny, y1, y2):
    """Grid points in korva's order: rows of constant y, x running fastest."""
    dx = (x2 - x1) / (nx - 1) if nx > 1 else 0.0
    dy = (y2 - y1) / (ny - 1) if ny > 1 else 0.0
    xs, ys = [], []
    for iy in range(ny):
        for ix in range(nx):
            xs.append(ix * dx + x1)
            ys.append(iy * dy + y1)
    return xs, ys


def profile_points(n, start, end):
    dx = (end[0] - start[0]) / (n - 1)
    dy = (end[1] - start[1]) / (n - 1)
    return [i * dx + start[0] for i in range(n)], [i * dy + start[1] for i in range(n)]


def smooth_field(x, y, centre=(0.0, 0.0), size=10000.0):
    """A smooth made-up deformation: an uplift lobe on one side of the centre
    and a subsidence lobe on the other, with horizontal motion away from the
    uplift. Only its shape matters for the figures."""
    ux, uy, uz = [], [], []
    for xi, yi in zip(x, y):
        a = (xi - centre[0]) / size
        b = (yi - centre[1]) / size
        up = 0.8 * math.exp(-((a - 0.4) ** 2 + b ** 2) * 2) - 0.35 * math.exp(-((a + 0.6) ** 2 + b ** 2) * 3)
        uz.append(-up)  # korva's uz is positive down
        ux.append(0.3 * (a - 0.4) * math.exp(-((a - 0.4) ** 2 + b ** 2)))
        uy.append(0.3 * b * math.exp(-((a - 0.4) ** 2 + b ** 2)))
    return ux, uy, uz


def grid_input(path, nx, x1, x2, ny, y1, y2, rectangles):
    """An input file of a homogeneous grid run, with comments as users write them."""
    with open(path, "w") as f:
        f.write("# observation points: 2 = grid\n   2\n")
        f.write(f"# nxrec, xrec1, xrec2\n{nx} {x1} {x2}\n# nyrec, yrec1, yrec2\n{ny}, {y1}, {y2}\n")
        f.write("# output directory\n  'out/'\n# selectors\n 1 1 1 1\n")
        f.write("# file names\n 'disp.dat' 'strn.dat' 'strs.dat' 'tilt.dat'\n")
        f.write(f"# number of rectangles\n {len(rectangles)}\n")
        f.write("#  n  slip  xs  ys  zs  length  width  strike  dip  rake\n")
        for n, r in enumerate(rectangles, start=1):
            f.write(f"  {n} " + " ".join(f"{v}" for v in r) + "   ! trailing remark\n")
        f.write("# earth model\n 0\n# zrec0 lambda mu\n 0.0 3.0D+10 3.0d10\n")


def profile_input(path, n, start, end, rectangles):
    with open(path, "w") as f:
        f.write("1\n")
        f.write(f"    # points along the profile\n{n}\n({start[0]}, {start[1]}) ,({end[0]},{end[1]})\n")
        f.write('"out/"\n1,0,0,0\ndisp.dat strn.dat strs.dat tilt.dat\n')
        f.write(f"{len(rectangles)}\n")
        for r in rectangles:
            f.write("5 " + ", ".join(f"{v}" for v in r) + "\n")
        f.write("0\n0.0 3.0e10 3.0e10\n")


def png_size(path):
    """Width and height from a PNG's signature and IHDR chunk, or None."""
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
