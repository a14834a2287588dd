"""Tests of korva-plot: reading the tables and input files, recognising
grids and profiles, writing figures of the asked size, refusing broken files.

Run as: python3 test_plot.py --tool PATH/korva-plot [unittest arguments].
Exits with 77 (a skipped test for CTest) when numpy or matplotlib is missing.
"""

import math
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
SKIPPED = 77

try:
    import matplotlib
    import numpy as np

    matplotlib.use("Agg")
except ImportError as missing:
    print(f"skipped: korva-plot needs numpy and matplotlib ({missing})")
    sys.exit(SKIPPED)

import samples  # noqa: E402

TOOL = None
KORVA = None  # the korva program, when the build has it


def run_tool(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True, timeout=120)


class Scratch(unittest.TestCase):
    """Each test writes its files in a fresh directory."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="korva-plot-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def assertPng(self, path, width, height):
        self.assertTrue(os.path.isfile(path), f"no figure {path}")
        self.assertEqual(samples.png_size(path), (width, height), f"{path} is not a PNG of {width}x{height}")


# A thrust under a 60 x 45 km grid, a vertical strike-slip fault and a point source.
RECTANGLES = [
    (1.0, -10000.0, -12000.0, 2000.0, 24000.0, 15000.0, 80.0, 30.0, 90.0),
    (0.5, 8000.0, 9000.0, 0.0, 10000.0, 8000.0, 0.0, 90.0, 0.0),
    (1.0, -15000.0, 15000.0, 5000.0, 0.0, 0.0, 0.0, 45.0, 0.0),
]
GRID = (61, -30000.0, 30000.0, 46, -22500.0, 22500.0)


class Fields(unittest.TestCase):
    """The number format of the tables, field by field."""

    def test_read_fields(self):
        cases = [
            ("  0.1235E+04", 1235.0),
            (" -0.4500E-03", -0.00045),
            ("  0.0000E+00", 0.0),
            ("  0.1000+100", 1e99),
            (" -0.1235-120", -0.1235e-120),
            ("  0.9999E-99", 0.9999e-99),
            ("         NaN", math.nan),
            ("    Infinity", math.inf),
            ("   -Infinity", -math.inf),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                value = parse_field(text)
                self.assertIsNotNone(value)
                if math.isnan(expected):
                    self.assertTrue(math.isnan(value))
                else:
                    self.assertEqual(value, expected)

    def test_refuse_fields(self):
        for text in ["NaN         ",  # not right-aligned
                     "  1.2350E+03",  # leading digit not 0
                     "  0.1235e+04",  # lower-case exponent letter
                     "   0.1235E+4",  # one exponent digit
                     "  0.12350+04",  # two-digit exponent without E is another number
                     "  0.123E+004", "  +Infinity", "            ", "   0.1235E+04"[:11]]:
            with self.subTest(text=text):
                self.assertIsNone(parse_field(text))

    def test_written_values_read_back_to_four_digits(self):
        for v in [1234.6, -0.00045, 6.02e23, -1.5e-150, 1e100, 0.99996, -3.0e10]:
            with self.subTest(value=v):
                text = samples.field(v)
                self.assertEqual(len(text), 12)
                self.assertAlmostEqual(parse_field(text) / v, 1.0, delta=5e-4)


class Tables(Scratch):
    """Whole tables: headers exactly as korva writes them, every field form."""

    def test_read_table_with_every_field_form(self):
        values = [1e100, -1.2345e-120, math.nan, math.inf, -math.inf, -0.00045]
        samples.write_table(self.path("t.dat"), "tilt", "run one.inp", [0.0, 1.0, 2.0], [5.0, 5.0, 5.0],
                            [values[0::2], values[1::2]])
        t = read_table(self.path("t.dat"))
        self.assertEqual(t.kind.key, "tilt")
        self.assertEqual(t.input_name, "run one.inp")
        self.assertEqual(list(t.x), [0.0, 1.0, 2.0])
        got = t.values.ravel()
        self.assertEqual(got[0], 1e100)
        self.assertEqual(got[1], -0.1235e-119)
        self.assertTrue(math.isnan(got[2]))
        self.assertEqual(list(got[3:]), [math.inf, -math.inf, -0.00045])

    def test_every_kind_is_recognised(self):
        for kind, width in [("disp", 3), ("strn", 6), ("strs", 6), ("tilt", 2), ("cfs", 3), ("optimal", 12)]:
            with self.subTest(kind):
                samples.write_table(self.path("k.dat"), kind, "", [0.0], [0.0], [[1.0]] * width)
                t = read_table(self.path("k.dat"))
                self.assertEqual((t.kind.key, t.values.shape), (kind, (1, width)))


class Layout(unittest.TestCase):
    """Grid, profile or stations, recognised from coordinates printed with four digits."""

    def printed(self, values):
        return np.array([parse_field(samples.field(v)) for v in values])

    def test_grid_with_steps_that_do_not_print_exactly(self):
        # 123.45 m steps print rounded to four digits: the rows still line up.
        x, y = samples.grid_points(101, 0.0, 12345.0, 7, -5000.0, 1234.5)
        grid = find_layout(self.printed(x), self.printed(y))
        self.assertIsInstance(grid, Grid)
        self.assertEqual((len(grid.xs), len(grid.ys)), (101, 7))
        self.assertTrue(grid.regular())
        # Point 1 of row 2 is the 102nd point: x = xrec1, y = yrec1 + dy.
        self.assertEqual(grid.index[1, 0], 101)

    def test_profile_distances(self):
        x, y = samples.profile_points(41, (-20000.0, -5000.0), (20000.0, 25000.0))
        profile = find_layout(self.printed(x), self.printed(y))
        self.assertIsInstance(profile, Profile)
        self.assertAlmostEqual(profile.distance[-1], 50000.0, delta=50000.0 * 5e-4)
        self.assertTrue(np.all(np.diff(profile.distance) > 0))

    def test_stations_on_a_line_in_any_order(self):
        x = np.array([0.0, -3000.0, 5000.0, 1000.0])
        profile = find_layout(x, 2 * x + 100.0)
        self.assertIsInstance(profile, Profile)
        self.assertEqual(list(profile.start), [-3000.0, -5900.0])
        self.assertEqual(list(profile.end), [5000.0, 10100.0])
        np.testing.assert_allclose(profile.distance, np.hypot(1.0, 2.0) * np.array([3000.0, 0.0, 8000.0, 4000.0]))

    def test_one_grid_row_is_a_profile_and_scattered_points_are_stations(self):
        x, y = samples.grid_points(30, -1.0e4, 1.0e4, 1, 500.0, 500.0)
        self.assertIsInstance(find_layout(self.printed(x), self.printed(y)), Profile)
        x, y = [0.0, 1000.0, 0.0, 3000.0, 2000.0], [0.0, 0.0, 1000.0, 3000.0, -400.0]
        self.assertIsInstance(find_layout(np.array(x), np.array(y)), Stations)

    def test_incomplete_grid_is_not_a_grid(self):
        x, y = samples.grid_points(5, 0.0, 4.0, 4, 0.0, 3.0)
        self.assertNotIsInstance(find_layout(np.array(x[:-1]), np.array(y[:-1])), Grid)


class InputFile(Scratch):
    """The rectangles and the observation mode as korva reads them."""

    def test_grid_input_with_comments_commas_and_remarks(self):
        samples.grid_input(self.path("grid.inp"), *GRID, RECTANGLES)
        model = read_input(self.path("grid.inp"))
        self.assertEqual((model.mode, model.nrec), (2, 61 * 46))
        self.assertEqual(len(model.rectangles), 3)
        r = model.rectangles[0]
        self.assertEqual([getattr(r, f) for f in r.FIELDS], list(RECTANGLES[0]))

    def test_point_list_over_several_lines(self):
        with open(self.path("list.inp"), "w") as f:
            f.write("# stations\n0\n 3\n(0, 0) (1.5e3,2)\n  ( -4D2 , 7 ) remark\n'out/'\n1 0 0 0\n"
                    "a b c d\n1\n1 1 0 0 5 10 5 90 90 0\n0\n0 1 1\n")
        model = read_input(self.path("list.inp"))
        self.assertEqual((model.mode, model.nrec, len(model.rectangles)), (0, 3, 1))
        self.assertEqual(model.rectangles[0].strike, 90.0)

    def test_columns_beyond_180(self):
        # The point list is read straight from the file, whole lines; every
        # record is cut at column 180, so values beyond it are not there.
        pairs = " ".join(["(1.5, 2.5)"] * 40)  # 439 columns
        rectangle = "1" + " " * 170 + "1 0 0 5 10 5 90 90 0"  # column 180 holds the 1 of the length 10
        with open(self.path("long.inp"), "w") as f:
            f.write(f"0\n40\n{pairs}\n'out/'\n1 0 0 0\na b c d\n1\n{rectangle}\n0\n0 1 1\n")
        with self.assertRaises(UnreadableFile) as refused:
            read_input(self.path("long.inp"))
        self.assertIn("long.inp, line 8: expected a real number (width of rectangle 1), found the end of the line",
                      str(refused.exception))

    def test_trace_of_a_dipping_rectangle(self):
        # Strike along +y: the rectangle runs towards +y and dips towards -x.
        samples.profile_input(self.path("p.inp"), 11, (0.0, 0.0), (1.0, 0.0),
                              [(1.0, 100.0, 200.0, 0.0, 1000.0, 400.0, 90.0, 60.0, 0.0)])
        t = trace(read_input(self.path("p.inp")).rectangles[0])
        expected = [(100.0, 200.0), (100.0, 1200.0), (-100.0, 1200.0), (-100.0, 200.0)]
        for got, want in zip(t.outline, expected):
            self.assertAlmostEqual(got[0], want[0], delta=1e-9)
            self.assertAlmostEqual(got[1], want[1], delta=1e-9)
        self.assertEqual(len(t.upper), 2)
        vertical = Rectangle([1.0, 0.0, 0.0, 0.0, 1000.0, 400.0, 30.0, 90.0, 0.0])
        self.assertIsNone(trace(vertical).outline)  # its projection is its upper edge


class Figures(Scratch):
    """The tool end to end on sample tables."""

    def grid_files(self):
        samples.grid_input(self.path("grid.inp"), *GRID, RECTANGLES)
        x, y = samples.grid_points(*GRID)
        ux, uy, uz = samples.smooth_field(x, y, size=15000.0)
        samples.write_table(self.path("disp.dat"), "disp", "grid.inp", x, y, [ux, uy, uz])
        strains = [[1e-5 * (k + 1) * a for a in ux] for k in range(6)]
        strains[2][7] = math.nan  # a value korva could not compute stays blank
        samples.write_table(self.path("strn.dat"), "strn", "grid.inp", x, y, strains)

    def test_grid_maps(self):
        self.grid_files()
        r = run_tool("--table", self.path("disp.dat"), "--input", self.path("grid.inp"),
                     "--out", self.path("uplift.png"), "--size", "900x700")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertPng(self.path("uplift.png"), 900, 700)
        r = run_tool("--table", self.path("strn.dat"), "--input", self.path("grid.inp"), "--component", "ezz,Exy",
                     "--out", self.path("strain.png"), "--size", "1200x500", "--dpi", "100")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("1 values", r.stderr)
        self.assertPng(self.path("strain.png"), 1200, 500)

    def test_profile_plot(self):
        start, end = (-30000.0, 0.0), (30000.0, 0.0)
        samples.profile_input(self.path("prof.inp"), 51, start, end, RECTANGLES[1:2])
        x, y = samples.profile_points(51, start, end)
        samples.write_table(self.path("tilt.dat"), "tilt", "prof.inp", x, y,
                            [[math.atan(v / 3000.0) * 1e-6 for v in x], [1e-7] * len(x)])
        r = run_tool("--table", self.path("tilt.dat"), "--input", self.path("prof.inp"),
                     "--out", self.path("tilt.png"), "--size", "1000x800")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertPng(self.path("tilt.png"), 1000, 800)
        # Without --size: 1600 wide, two curve panels of 300 pixels, room for the titles.
        r = run_tool("--table", self.path("tilt.dat"), "--out", self.path("default.png"), "--units", "m",
                     "--title", "Tilts across fault 1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertPng(self.path("default.png"), 1600, 800)

    def test_uplift_is_minus_uz(self):
        x, y = samples.profile_points(5, (0.0, 0.0), (4.0, 0.0))
        samples.write_table(self.path("d.dat"), "disp", "", x, y, [[0.0] * 5, [0.0] * 5, [-0.5] * 5])
        from korva_plot.figures import Component
        self.assertTrue(np.all(Component(read_table(self.path("d.dat")), "Uz").values == 0.5))

    def test_input_file_named_in_the_table(self):
        # Found from the current directory through the table's second line;
        # a file of that name that is no input file is only reported.
        self.grid_files()
        r = subprocess.run([sys.executable, TOOL, "--table", "disp.dat", "--out", "a.png"], cwd=self.dir,
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("note: fault traces from grid.inp, named in disp.dat", r.stderr)
        with open(self.path("grid.inp"), "w") as f:
            f.write("not an input file\n")
        r = subprocess.run([sys.executable, TOOL, "--table", "disp.dat", "--out", "b.png"], cwd=self.dir,
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("note: no fault traces: grid.inp, line 1: expected an integer (ixyrec)", r.stderr)
        self.assertTrue(os.path.isfile(self.path("b.png")))

    def test_unknown_component_is_refused(self):
        self.grid_files()
        r = run_tool("--table", self.path("disp.dat"), "--component", "Exx", "--out", self.path("x.png"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("no component 'Exx' in a displacement table; it has Ux, Uy, Uz", r.stderr)
        self.assertFalse(os.path.exists(self.path("x.png")))


@unittest.skipUnless(os.environ.get("KORVA_BINARY"), "no korva program given")
class KorvaTables(Scratch):
    """Tables written by korva itself, not by the sample helper: the reader
    and the writer must agree on every header and field."""

    def test_grid_run_of_korva(self):
        samples.grid_input(self.path("thrust.inp"), 21, -20000.0, 20000.0, 17, -16000.0, 16000.0, RECTANGLES[:2])
        os.mkdir(self.path("out"))
        run = subprocess.run([os.environ["KORVA_BINARY"]], input="thrust.inp\n", cwd=self.dir,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        for table, component in [("disp.dat", "Uz"), ("strn.dat", "all"), ("strs.dat", "Sxx"), ("tilt.dat", "all")]:
            with self.subTest(table):
                r = subprocess.run([sys.executable, TOOL, "--table", os.path.join("out", table), "--component",
                                    component, "--out", "f.png", "--size", "640x480"],
                                   cwd=self.dir, capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("fault traces from thrust.inp", r.stderr)  # found through the table's header
                self.assertPng(self.path("f.png"), 640, 480)


    def test_coulomb_tables_of_korva_coulomb(self):
        # korva-coulomb beside korva: its two tables, each drawn by default as
        # the map of its Coulomb stress change, and every column on request.
        coulomb = os.path.join(os.path.dirname(os.environ["KORVA_BINARY"]), "korva-coulomb")
        if not os.path.isfile(coulomb):
            self.skipTest("korva-coulomb is not built")
        samples.grid_input(self.path("thrust.inp"), 21, -20000.0, 20000.0, 17, -16000.0, 16000.0, RECTANGLES[:1])
        os.mkdir(self.path("out"))
        for args, table in [(["--receiver", "80", "30", "90"], "cfs.dat"),
                            (["--regional", "-1e7", "-5e6", "0", "0", "0", "0"], "optimal.dat")]:
            with self.subTest(table):
                run = subprocess.run([coulomb, "--input", "thrust.inp", *args, "--friction", "0.4",
                                      "--out", table], cwd=self.dir, capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, 0, run.stderr)
                t = read_table(self.path(table))
                self.assertEqual(t.kind.key, table[:-4])
                for component in (None, "all"):
                    extra = ["--component", component] if component else []
                    r = subprocess.run([sys.executable, TOOL, "--table", table, *extra, "--out", "c.png",
                                        "--size", "900x500"], cwd=self.dir, capture_output=True, text=True,
                                       timeout=120)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertPng(self.path("c.png"), 900, 500)

    def test_bundled_examples(self):
        # The examples as a user runs them from the project's root, each
        # plotted with the input file named in its tables.
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
        os.makedirs(self.path("examples/results"))
        for name in ("grid.inp", "profile.inp"):
            with open(os.path.join(source, name)) as f, open(self.path("examples/" + name), "w") as g:
                g.write(f.read())
        for name, table in (("grid.inp", "grid-disp.dat"), ("profile.inp", "profile-tilt.dat")):
            with self.subTest(name):
                run = subprocess.run([os.environ["KORVA_BINARY"]], input="examples/" + name + "\n", cwd=self.dir,
                                     capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                r = subprocess.run([sys.executable, TOOL, "--table", "examples/results/" + table, "--out", "e.png",
                                    "--size", "800x600"], cwd=self.dir, capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertPng(self.path("e.png"), 800, 600)


class Refusals(Scratch):
    """A file that cannot be read is refused with exit status 2 and a message
    naming the file and the line; no figure is written."""

    def broken_table(self, edit):
        x, y = samples.grid_points(3, 0.0, 2.0, 2, 0.0, 1.0)
        samples.write_table(self.path("t.dat"), "disp", "in.inp", x, y, [[1.0] * 6] * 3)
        with open(self.path("t.dat")) as f:
            lines = f.read().split("\n")[:-1]
        with open(self.path("t.dat"), "w") as f:
            f.write("".join(line + "\n" for line in edit(lines)))
        return self.path("t.dat")

    def test_broken_tables(self):
        cases = [
            ("wrong title", lambda ls: ["# Strain calculated with korva"] + ls[1:],
             "t.dat, line 1: expected the title line of a korva result table, "
             "found '# Strain calculated with korva'"),
            ("header of another table", lambda ls: ls[:2] + [samples.header("strn")] + ls[3:], "t.dat, line 3:"),
            ("letter in a field", lambda ls: ls[:5] + [ls[5][:30] + "x" + ls[5][31:]] + ls[6:],
             "t.dat, line 6: expected a number like ' 0.1235E+04' in columns 25-36, found '  0.10x0E+01'"),
            ("short line", lambda ls: ls[:4] + [ls[4][:48]] + ls[5:],
             "t.dat, line 5: expected 5 fields of 12 characters (60 characters), found 48 characters"),
            ("no data lines", lambda ls: ls[:3], "t.dat, line 4: expected a data line, found the end of the file"),
            ("not finite coordinate", lambda ls: ls[:3] + ["         NaN" + ls[3][12:]] + ls[4:],
             "t.dat, line 4: expected finite coordinates"),
        ]
        for label, edit, message in cases:
            with self.subTest(label):
                table = self.broken_table(edit)
                r = run_tool("--table", table, "--out", self.path("f.png"))
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertTrue(r.stderr.startswith("korva-plot: " + table[:-len("t.dat")]), r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.path("f.png")))

    def test_missing_and_binary_files(self):
        r = run_tool("--table", self.path("none.dat"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("none.dat: expected a readable result table, found No such file or directory", r.stderr)
        with open(self.path("b.dat"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n\x00\xff")
        r = run_tool("--table", self.path("b.dat"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("b.dat, line 1: expected text of a korva result table, found the byte 0x89, not ASCII", r.stderr)

    def test_broken_input_file(self):
        x, y = samples.grid_points(3, 0.0, 2.0, 2, 0.0, 1.0)
        samples.write_table(self.path("t.dat"), "disp", "in.inp", x, y, [[1.0] * 6] * 3)
        cases = [
            ("letters for a number", "2\n3 0 2\n2 0 1\nout/\n1 0 0 0\na b c d\n1\n1 1 0 0 5 ten 5 90 90 0\n",
             "in.inp, line 8: expected a real number (length of rectangle 1), found 'ten 5 90 90 0'"),
            ("tab before the comment mark", "2\n\t# grid\n3 0 2\n",
             "in.inp, line 2: expected an integer (nxrec), found '# grid'"),
            ("too few rectangles", "1\n5\n(0,0) (1,0)\n'o/'\n1 1 1 1\na b c d\n2\n1 1 0 0 5 1 1 0 90 0\n",
             "in.inp, line 9: expected rectangle 2, found the end of the file"),
        ]
        for label, text, message in cases:
            with self.subTest(label):
                with open(self.path("in.inp"), "w") as f:
                    f.write(text)
                r = run_tool("--table", self.path("t.dat"), "--input", self.path("in.inp"), "--out", self.path("f.png"))
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.path("f.png")))


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--tool":
        sys.exit("usage: test_plot.py --tool PATH/korva-plot [unittest arguments]")
    TOOL = os.path.abspath(args[1])
    sys.path.insert(0, os.path.dirname(TOOL))
    from korva_plot.errors import UnreadableFile  # noqa: E402
    from korva_plot.faults import trace  # noqa: E402
    from korva_plot.inputfile import Rectangle, read_input  # noqa: E402
    from korva_plot.layout import Grid, Profile, Stations, find_layout  # noqa: E402
    from korva_plot.tables import parse_field, read_table  # noqa: E402
    unittest.main(argv=[sys.argv[0]] + args[2:], verbosity=2)
