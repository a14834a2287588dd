"""The Green-function tables as the README defines them ("Green-function
tables: the exact definition"), checked without korva's superposition.

The formulas of that section are written out again here, in numpy, and
applied to tables written by korva-hsgrn. The truth they must meet is korva's
homogeneous route, run on point sources (rectangles of zero length and width,
evaluated with the closed-form point source of Okada 1992):

- UnitSources: each table column is the response of the source the README
  names for it (double couples given by strike, dip and rake), seen on the
  +x axis; this is the README's recipe for making tables from any
  point-source program, applied to korva's homogeneous route, and it pins
  the sign of the dip-slip G columns (the response to w5 = Myz = -1).
- Assembly: a double couple of any strike, dip, rake and potency, assembled
  from the three tables with the README's weights, azimuthal factors and
  rotations, reproduces the homogeneous route's displacements, strains and
  tilts at stations around it.
- Axis: the r = 0 rows are single-valued fields at the source axis.

Run as: python3 test_green_definition.py [unittest arguments], with
KORVA_BINARY and KORVA_HSGRN_BINARY naming the programs. Exits with 77 (a
skipped test for CTest) when numpy or either program is missing.
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SKIPPED = 77

try:
    import numpy as np
except ImportError as missing:
    print(f"skipped: the table definition test needs numpy ({missing})")
    sys.exit(SKIPPED)

KORVA = os.environ.get("KORVA_BINARY")
HSGRN = os.environ.get("KORVA_HSGRN_BINARY")
if not (KORVA and HSGRN):
    print("skipped: KORVA_BINARY and KORVA_HSGRN_BINARY must name korva and korva-hsgrn")
    sys.exit(SKIPPED)

# Elastic constants of every run: lambda = 1.5 mu, Poisson's ratio 0.3, so
# that a medium constant that went astray (lambda for mu) would show.
LAMBDA, MU = 4.5e10, 3.0e10
# Table grid: distances 0 to 20 km every 500 m, source depths 0 to 10 km
# every 500 m. Every station below lies at a grid distance from its source
# and every source at a grid depth, so no value is interpolated.
R_GRID = (0.0, 20000.0, 41)
ZS_GRID = (0.0, 10000.0, 21)

F_COLUMNS = ["uz", "ur", "ezz", "err", "ett", "ezr", "uzr"]
G_COLUMNS = ["ut", "ert", "ezt"]
DISPLACEMENTS = ("uz", "ur", "ut")
RECORD = {
    "ss": ["uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "uzr"],
    "ds": ["uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "uzr"],
    "cl": ["uz", "ur", "ezz", "err", "ett", "ezr", "uzr"],
}
RESULTS = ["ux", "uy", "uz", "exx", "eyy", "ezz", "exy", "eyz", "ezx", "tx", "ty"]
# Rounding of the single-precision point source, relative to the size of its
# field.
SINGLE = 1e-6
# Results of one kind: displacements and gradients (strains and tilts).
GROUPS = {"disp": ["ux", "uy", "uz"], "grad": ["exx", "eyy", "ezz", "exy", "eyz", "ezx", "tx", "ty"]}

# Offsets (dx, dy) of the stations from the source, m: Pythagorean triples, so
# that the integer coordinates lie at exact grid distances, in all four
# quadrants, on the axes, and straight above the source (r = 0).
OFFSETS = [(0, 0), (300, 400), (-1200, 1600), (1500, -2000), (3500, 0), (-1400, -4800), (0, -7500),
           (4000, 7500), (-8000, 6000), (-6000, 0), (5000, 12000), (-15000, -8000)]


# ---------------------------------------------------------------- the README's formulas


def potency_tensor(strike, dip, rake, potency):
    """W of a double couple (x north, y east, z down; strike from north
    towards east, dip to the right of the strike, rake from the strike):
    W = potency (s n + n s), with n the unit normal pointing into the block on
    the right of the strike (the hanging wall for dips below 90 degrees) and
    s the direction in which that block slips. Built from the two vectors,
    not from the closed-form components, so that it checks them."""
    f, d, l = (math.radians(a) for a in (strike, dip, rake))
    strike_dir = np.array([math.cos(f), math.sin(f), 0.0])
    down_dip = np.array([-math.sin(f) * math.cos(d), math.cos(f) * math.cos(d), math.sin(d)])
    slip = math.cos(l) * strike_dir - math.sin(l) * down_dip  # rake 90 moves the block up dip
    normal = np.cross(down_dip, strike_dir)  # horizontal part (-sin f, cos f) sin d: to the right
    return potency * (np.outer(slip, normal) + np.outer(normal, slip))


def weights_of_tensor(w):
    """w1 .. w5 of a potency tensor: Wxy, Wxz, Wzz, (Wxx - Wyy)/2, Wyz."""
    return np.array([w[0, 1], w[0, 2], w[2, 2], 0.5 * (w[0, 0] - w[1, 1]), w[1, 2]])


def weights(strike, dip, rake, potency):
    """w1 .. w5 in closed form, as the README writes them."""
    f, d, l = (math.radians(a) for a in (strike, dip, rake))
    sd, cd, s2d, c2d = math.sin(d), math.cos(d), math.sin(2 * d), math.cos(2 * d)
    sf, cf, s2f, c2f = math.sin(f), math.cos(f), math.sin(2 * f), math.cos(2 * f)
    sl, cl = math.sin(l), math.cos(l)
    return potency * np.array([
        cl * sd * c2f + 0.5 * sl * s2d * s2f,
        -(cl * cd * cf + sl * c2d * sf),
        sl * s2d,
        0.5 * sl * s2d * c2f - cl * sd * s2f,
        sl * c2d * cf - cl * cd * sf,
    ])


def assemble(rows, w, dx, dy):
    """The results at offset (dx, dy) from a point source of weights w, from
    the table rows (column name -> value) of the source's depth at the
    station's distance."""
    ss, ds, cl = rows["ss"], rows["ds"], rows["cl"]
    r = math.hypot(dx, dy)
    c, s = (dx / r, dy / r) if r > 0 else (1.0, 0.0)  # azimuth 0 straight above the source
    c2, s2 = c * c - s * s, 2 * s * c
    w1, w2, w3, w4, w5 = w
    fss, gss = w4 * c2 + w1 * s2, w1 * c2 - w4 * s2
    fds, gds = w2 * c + w5 * s, w2 * s - w5 * c
    F = {k: ss[k] * fss + ds[k] * fds + cl[k] * w3 for k in F_COLUMNS}
    G = {k: ss[k] * gss + ds[k] * gds for k in G_COLUMNS}
    # (1/r) d(uz)/d(theta); its limit at r = 0 from the radial derivatives.
    if r > 0:
        uzt = (2 * ss["uz"] * gss - ds["uz"] * gds) / r
    else:
        uzt = 2 * ss["uzr"] * gss - ds["uzr"] * gds
    out = {
        "ux": F["ur"] * c - G["ut"] * s,
        "uy": F["ur"] * s + G["ut"] * c,
        "uz": F["uz"],
        "exx": F["err"] * c * c + F["ett"] * s * s - G["ert"] * s2,
        "eyy": F["err"] * s * s + F["ett"] * c * c + G["ert"] * s2,
        "ezz": F["ezz"],
        "exy": 0.5 * (F["err"] - F["ett"]) * s2 + G["ert"] * c2,
        "eyz": F["ezr"] * s + G["ezt"] * c,
        "ezx": F["ezr"] * c - G["ezt"] * s,
    }
    gx = F["uzr"] * c - uzt * s
    gy = F["uzr"] * s + uzt * c
    out["tx"] = 2 * out["ezx"] - gx  # d(ux)/dz, since 2 ezx = d(ux)/dz + d(uz)/dx
    out["ty"] = 2 * out["eyz"] - gy
    return out


# ---------------------------------------------------------------- files and programs


def read_green_table(path, kind):
    """Header (dict) and values (column name -> array [depth, distance])."""
    with open(path) as f:
        lines = f.read().split("\n")
    k = 0
    while lines[k].lstrip().startswith("#"):
        k += 1
    h = lines[k].replace(",", " ").split()[:9]
    header = dict(zip(["nr", "rmin", "rmax", "nzs", "zsmin", "zsmax", "zrec0", "lambda", "mu"],
                      [int(h[0]), float(h[1]), float(h[2]), int(h[3])] + [float(v) for v in h[4:]]))
    body = np.array(" ".join(lines[k + 1:]).replace(",", " ").split(), dtype=float)
    ncol = len(RECORD[kind])
    body = body[:header["nzs"] * header["nr"] * ncol].reshape(header["nzs"], header["nr"], ncol)
    return header, {name: body[:, :, m] for m, name in enumerate(RECORD[kind])}


def grid_index(value, first, last, n):
    """Index of a value that lies on a regular grid."""
    step = (last - first) / (n - 1)
    i = round((value - first) / step)
    assert abs(first + i * step - value) <= 1e-9 * max(1.0, abs(value)), f"{value} is not on the grid"
    return i


_FIELD = re.compile(r"^([+-]?0\.\d{4})(?:E([+-]\d\d)|([+-]\d{3}))$")


def read_field(text):
    """A result field 0.dddd with its exponent, and the half unit of its
    fourth digit (the rounding the table applied)."""
    text = text.strip()
    m = _FIELD.match(text)
    if not m:
        raise ValueError(f"not a result field: '{text}'")
    exponent = int(m.group(2) or m.group(3))
    return float(m.group(1)) * 10.0**exponent, 0.5e-4 * 10.0**exponent


def read_result(path, ncol):
    rows = []
    with open(path) as f:
        lines = f.read().split("\n")[3:]
    for line in lines:
        if line.strip():
            fields = [read_field(line[12 * m:12 * m + 12]) for m in range(2 + ncol)]
            rows.append(fields[2:])
    return rows


def table_scale(grn, j, i):
    """The size of a unit source's field at depth index j and distance index
    i: the largest displacement and the largest gradient of the three tables
    there. The rounding of single-precision arithmetic is measured on it."""
    disp = max(abs(t[c][j, i]) for _, t in grn.values() for c in DISPLACEMENTS if c in t)
    grad = max(abs(t[c][j, i]) for _, t in grn.values() for c in t if c not in DISPLACEMENTS)
    return {"disp": disp, "grad": grad}


class Scratch(unittest.TestCase):
    """Tables and runs in a fresh directory per test class."""

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="korva-gfdef-")
        cls.dir = cls._dir.name
        cls._tables = {}

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    @classmethod
    def tables(cls, zrec):
        """The three korva-hsgrn tables for observation depth zrec."""
        if zrec not in cls._tables:
            out = os.path.join(cls.dir, f"grn{int(zrec)}")
            run = subprocess.run([HSGRN, "--lambda", repr(LAMBDA), "--mu", repr(MU), "--zrec", repr(zrec),
                                  "--r", *(str(v) for v in R_GRID), "--zs", *(str(v) for v in ZS_GRID), "--out", out],
                                 capture_output=True, text=True, timeout=120)
            assert run.returncode == 0, run.stderr
            cls._tables[zrec] = {k: read_green_table(os.path.join(out, k + ".dat"), k) for k in RECORD}
        return cls._tables[zrec]

    def korva(self, name, stations, sources, zrec):
        """Results of korva's homogeneous route at the stations (x, y) for
        point sources (potency, x, y, depth, strike, dip, rake): a list per
        station of result name -> (value, half unit of its last digit)."""
        lines = ["0", str(len(stations))]
        lines += [" ".join(f"({x}, {y})" for x, y in stations[i:i + 4]) for i in range(0, len(stations), 4)]
        lines += [f"'{name}/'", "1 1 0 1", "disp.dat strn.dat strs.dat tilt.dat", str(len(sources))]
        lines += [f"{k + 1} {p!r} {x!r} {y!r} {z!r} 0 0 {st!r} {dp!r} {rk!r}"
                  for k, (p, x, y, z, st, dp, rk) in enumerate(sources)]
        lines += ["0", f"{zrec!r} {LAMBDA!r} {MU!r}"]
        os.makedirs(os.path.join(self.dir, name), exist_ok=True)
        with open(os.path.join(self.dir, name + ".inp"), "w") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run([KORVA], input=name + ".inp\n", cwd=self.dir, capture_output=True, text=True,
                             timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertNotIn("Warning", run.stdout)
        disp = read_result(os.path.join(self.dir, name, "disp.dat"), 3)
        strn = read_result(os.path.join(self.dir, name, "strn.dat"), 6)
        tilt = read_result(os.path.join(self.dir, name, "tilt.dat"), 2)
        self.assertEqual(len(disp), len(stations))
        return [dict(zip(RESULTS, d + e + t)) for d, e, t in zip(disp, strn, tilt)]

    def assertClose(self, label, expected, korva, scale):
        """korva's value, printed to four digits, against one computed here
        from the tables, printed to nine: within the half unit of korva's
        last digit, plus 1e-6 of the size of the field there for the single
        precision in which both programs evaluate the point source (8 units
        in the last place of a float; the differences seen stay below 1e-7)."""
        value, half_unit = korva
        tolerance = half_unit * (1 + 1e-9) + SINGLE * scale
        self.assertLessEqual(abs(value - expected), tolerance,
                             f"{label}: korva {value:.4e}, from the tables {expected:.6e}, tolerance {tolerance:.2e}")


# ---------------------------------------------------------------- the tests


def source_tensor(parts):
    return sum(potency_tensor(st, dp, rk, p) for st, dp, rk, p in parts)


# The unit sources of the README, each as double couples (strike, dip, rake,
# potency) and as the potency tensor the README gives for it.
UNIT_SOURCES = [
    # table, columns, README tensor, double couples
    ("ss", F_COLUMNS, np.diag([1.0, -1.0, 0.0]), [(0, 45, 90, 1.0), (90, 45, -90, 1.0)]),
    ("ss", G_COLUMNS, np.array([[0, 1, 0], [1, 0, 0], [0, 0, 0]], float), [(0, 90, 0, 1.0)]),
    ("ds", F_COLUMNS, np.array([[0, 0, 1], [0, 0, 0], [1, 0, 0]], float), [(90, 90, 90, 1.0)]),
    ("ds", G_COLUMNS, np.array([[0, 0, 0], [0, 0, -1], [0, -1, 0]], float), [(0, 90, 90, 1.0)]),
    ("cl", F_COLUMNS, np.diag([-0.5, -0.5, 1.0]), [(0, 45, 90, 0.5), (90, 45, 90, 0.5)]),
]


def cylindrical_on_x_axis(res):
    """Table columns from results on the +x axis (azimuth 0): ur = ux, ut =
    uy, err = exx, ett = eyy, ert = exy, ezr = ezx, ezt = eyz, and duz/dr =
    d(uz)/dx = 2 ezx - d(ux)/dz, with the rounding of the fields added."""
    names = {"uz": "uz", "ur": "ux", "ut": "uy", "ezz": "ezz", "err": "exx", "ett": "eyy", "ezr": "ezx",
             "ert": "exy", "ezt": "eyz"}
    out = {k: res[v] for k, v in names.items()}
    (ezx, hz), (tx, ht) = res["ezx"], res["tx"]
    out["uzr"] = (2 * ezx - tx, 2 * hz + ht)
    return out


class UnitSources(Scratch):
    """Each column of each table is the response, on the +x axis, of the unit
    source the README names for it; the other group of columns vanishes
    there for that source."""

    def test_readme_tensors_are_these_double_couples(self):
        # The tensors of the README's table, and the weights they carry.
        expected_weights = {("ss", "F"): [0, 0, 0, 1, 0], ("ss", "G"): [1, 0, 0, 0, 0], ("ds", "F"): [0, 1, 0, 0, 0],
                            ("ds", "G"): [0, 0, 0, 0, -1], ("cl", "F"): [0, 0, 1, 0, 0]}
        for kind, columns, tensor, parts in UNIT_SOURCES:
            group = "F" if columns is F_COLUMNS else "G"
            with self.subTest(f"{kind} {group}"):
                np.testing.assert_allclose(source_tensor(parts), tensor, atol=1e-12)
                np.testing.assert_allclose(weights_of_tensor(tensor), expected_weights[(kind, group)], atol=1e-12)
                summed = sum(weights(st, dp, rk, p) for st, dp, rk, p in parts)
                np.testing.assert_allclose(summed, expected_weights[(kind, group)], atol=1e-12)

    def test_columns_are_the_unit_responses(self):
        distances = [0, 500, 3500, 10000, 17000]
        xs, ys = 1000.0, -2000.0
        run = 0
        for zrec, zs in [(0.0, 4500.0), (2000.0, 6000.0), (6000.0, 3000.0)]:
            header, _ = self.tables(zrec)["ss"]
            j = grid_index(zs, header["zsmin"], header["zsmax"], header["nzs"])
            stations = [(xs + r, ys) for r in distances]
            for kind, columns, _, parts in UNIT_SOURCES:
                label = f"zrec {zrec:g}, zs {zs:g}, {kind} {'F' if columns is F_COLUMNS else 'G'}"
                run += 1
                results = self.korva(f"unit{run}", stations, [(p, xs, ys, zs, st, dp, rk) for st, dp, rk, p in parts],
                                     zrec)
                _, table = self.tables(zrec)[kind]
                for r, res in zip(distances, results):
                    i = grid_index(r, header["rmin"], header["rmax"], header["nr"])
                    cyl = cylindrical_on_x_axis(res)
                    scale = table_scale(self.tables(zrec), j, i)
                    for c in RECORD[kind]:
                        expected = table[c][j, i] if c in columns else 0.0
                        with self.subTest(label, r=r, column=c):
                            self.assertClose(f"{label}, r {r}, {c}", expected, cyl[c],
                                             scale["disp" if c in DISPLACEMENTS else "grad"])


    def test_dip_slip_g_columns_seen_due_east(self):
        # The README's other reading of the dip-slip G columns: the tangential
        # response of the w2 = 1 source (Wxz = 1) due east, where the t
        # direction is -x: ut = -ux, ert = -exy, ezt = -ezx.
        distances = [500, 3500, 10000, 17000]
        xs, ys, zrec, zs = -500.0, 1500.0, 2000.0, 6000.0
        grn = self.tables(zrec)
        header, table = grn["ds"]
        j = grid_index(zs, header["zsmin"], header["zsmax"], header["nzs"])
        results = self.korva("east", [(xs, ys + r) for r in distances], [(1.0, xs, ys, zs, 90.0, 90.0, 90.0)], zrec)
        for r, res in zip(distances, results):
            i = grid_index(r, header["rmin"], header["rmax"], header["nr"])
            scale = table_scale(grn, j, i)
            for column, result, group in [("ut", "ux", "disp"), ("ert", "exy", "grad"), ("ezt", "ezx", "grad")]:
                with self.subTest(r=r, column=column):
                    value, half_unit = res[result]
                    self.assertClose(f"r {r}, {column}", table[column][j, i], (-value, half_unit), scale[group])


class Assembly(Scratch):
    """Double couples of any orientation from the three tables, by the README's
    formulas, against korva's homogeneous route."""

    # observation depth, source depth, strike, dip, rake, potency (m^3)
    CASES = [
        (0.0, 4500.0, 37.0, 61.0, -119.0, 1.0e6),
        (2000.0, 6000.0, 152.0, 23.0, 71.0, 2.5e6),
        (6000.0, 3000.0, 301.0, 90.0, 15.0, 4.0e5),  # source above the observation plane
        (1000.0, 8000.0, 200.0, 130.0, 160.0, 3.0e6),  # dip beyond 90
        (0.0, 2500.0, 75.0, 0.0, 40.0, 1.0e6),  # horizontal fault
    ]

    def test_weights_closed_form_and_tensor_agree(self):
        for case in self.CASES:
            _, _, strike, dip, rake, potency = case
            with self.subTest(case=case):
                np.testing.assert_allclose(weights(strike, dip, rake, potency),
                                           weights_of_tensor(potency_tensor(strike, dip, rake, potency)),
                                           rtol=0, atol=1e-12 * potency)

    def test_double_couples_from_the_tables(self):
        xs, ys = 2000.0, -3000.0
        for n, (zrec, zs, strike, dip, rake, potency) in enumerate(self.CASES):
            label = f"zrec {zrec:g}, zs {zs:g}, strike {strike:g}, dip {dip:g}, rake {rake:g}"
            grn = self.tables(zrec)
            header = grn["ss"][0]
            j = grid_index(zs, header["zsmin"], header["zsmax"], header["nzs"])
            stations = [(xs + dx, ys + dy) for dx, dy in OFFSETS]
            results = self.korva(f"case{n}", stations, [(potency, xs, ys, zs, strike, dip, rake)], zrec)
            w = weights(strike, dip, rake, potency)
            worst = 0.0  # the largest difference beyond the rounding of korva's table, relative to the field
            for (dx, dy), res in zip(OFFSETS, results):
                i = grid_index(math.hypot(dx, dy), header["rmin"], header["rmax"], header["nr"])
                rows = {k: {c: grn[k][1][c][j, i] for c in RECORD[k]} for k in RECORD}
                mine = assemble(rows, w, dx, dy)
                scale = table_scale(grn, j, i)
                for group, names in GROUPS.items():
                    for k in names:
                        with self.subTest(label, offset=(dx, dy), result=k):
                            self.assertClose(f"{label}, offset ({dx}, {dy}), {k}", mine[k], res[k],
                                             potency * scale[group])
                        beyond = max(0.0, abs(mine[k] - res[k][0]) - res[k][1])
                        worst = max(worst, beyond / (potency * scale[group]))
            print(f"{label}: differences within the printed rounding, plus at most {worst:.1e} of the field's size")


class Axis(Scratch):
    """At r = 0 the superposition takes azimuth 0, so the r = 0 row must give
    a field that does not depend on the azimuth: the order-2 strike-slip
    displacements vanish there and err = -ett = ert; the order-1 dip-slip
    fields have ur = -ut, ezr = -ezt and no horizontal strain; the clvd field
    has no radial component."""

    def test_r0_rows_are_single_valued(self):
        relations = [
            ("ss", ["uz", "ur", "ut", "ezz", "ezr", "ezt", "uzr"], [("err", "ett", -1), ("err", "ert", 1)]),
            ("ds", ["uz", "ezz", "err", "ett", "ert"], [("ur", "ut", -1), ("ezr", "ezt", -1)]),
            ("cl", ["ur", "ezr", "uzr"], [("err", "ett", 1)]),
        ]
        largest = {}  # (table, column) -> its largest size relative to the scale, over all depths
        for zrec in (0.0, 2000.0):
            grn = self.tables(zrec)
            header = grn["ss"][0]
            for j in range(header["nzs"]):
                zs = header["zsmin"] + j * (header["zsmax"] - header["zsmin"]) / (header["nzs"] - 1)
                if zs == zrec:
                    continue  # the source in the observation plane: singular at r = 0
                scale = table_scale(grn, j, 0)
                for kind, zero, pairs in relations:
                    t = grn[kind][1]
                    with self.subTest(zrec=zrec, zs=zs, table=kind):
                        for c in zero:
                            s = scale["disp" if c in DISPLACEMENTS else "grad"]
                            self.assertLessEqual(abs(t[c][j, 0]), SINGLE * s, f"{c} at r = 0")
                        for a, b, sign in pairs:
                            s = scale["disp" if a in DISPLACEMENTS else "grad"]
                            self.assertLessEqual(abs(t[a][j, 0] - sign * t[b][j, 0]), SINGLE * s, f"{a}, {b} at r = 0")
                            largest[(kind, a)] = max(largest.get((kind, a), 0.0), abs(t[a][j, 0]) / s)
        # The pairs are not met by zeros alone (at the free surface some of them vanish).
        for key, size in largest.items():
            self.assertGreater(size, 0.1, f"{key} is zero at r = 0 at every depth")


if __name__ == "__main__":
    unittest.main(verbosity=2)
