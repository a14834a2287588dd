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
        return np.array([samples.printed(v) for v in values])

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
        from korva.plot.figures import Component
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


def make_figure(*argv):
    """The figure korva-plot would write for this command line, as objects."""
    from korva.plot import cli
    fig, _ = cli.make_figure(cli._parser().parse_args(list(argv)))
    return fig


def map_axes(fig):
    return [ax for ax in fig.axes if (ax.get_gid() or "").startswith("map:")]


def with_gid(ax, gid):
    return [a for a in ax.get_children() if a.get_gid() == gid]


def pixel_box(fig, artist):
    return artist.get_tightbbox(fig.canvas.get_renderer())


class Pictures(Scratch):
    """What a reader of the figures relies on, checked on the figure objects:
    the map is seen from above (east right, north up), every fault and
    station is in the frame, panels share a unit, nothing is drawn for a
    component that is zero everywhere, labels keep clear of each other,
    arrows can be read and profiles say which way they run."""

    def tearDown(self):
        import matplotlib.pyplot as plt
        plt.close("all")
        super().tearDown()

    def lobe_table(self, kind="disp", columns=None, grid=GRID, name="t.dat"):
        """A grid table with an uplift lobe in the north-east quarter only,
        horizontal motion towards north-east there."""
        x, y = samples.grid_points(*grid)
        if columns is None:
            lobe = [math.exp(-(((xi - 12000.0) / 6000.0) ** 2 + ((yi - 9000.0) / 6000.0) ** 2)) for xi, yi in zip(x, y)]
            columns = [[0.3 * v for v in lobe], [0.1 * v for v in lobe], [-0.8 * v for v in lobe]]
        samples.write_table(self.path(name), kind, "", x, y, columns)
        return self.path(name)

    def test_maps_show_east_across_and_north_up(self):
        table = self.lobe_table()
        fig = make_figure("--table", table, "--component", "all", "--size", "1400x1000")
        t = read_table(table)
        axes = map_axes(fig)
        self.assertEqual([ax.get_gid() for ax in axes], ["map:Ux", "map:Uy", "map:Uz"])
        for ax in axes:
            with self.subTest(ax.get_gid()):
                self.assertEqual(ax.get_xlabel(), "east (y) [km]")
                self.assertEqual(ax.get_ylabel(), "north (x) [km]")
                self.assertEqual(ax.get_aspect(), 1.0)  # a kilometre east is as long as one north
                arrow, = with_gid(ax, "north-arrow")
                self.assertEqual(arrow.xy, (0.955, 0.97))  # head near the top of the map
                self.assertEqual(arrow.xyann[0], 0)
                self.assertLess(arrow.xyann[1], 0)  # tail straight below it
                # The lobe stands at x = 12 km (north), y = 9 km (east): the
                # image must show it there, not at the mirrored place.
                image, = ax.get_images()
                values = image.get_array()
                e0, e1, n0, n1 = image.get_extent()
                rows, cols = values.shape
                row = int((12.0 - n0) / (n1 - n0) * rows)
                col = int((9.0 - e0) / (e1 - e0) * cols)
                self.assertGreater(abs(values[row, col]), 0.9 * np.max(np.abs(values)))
                mirrored = values[int((9.0 - n0) / (n1 - n0) * rows), int((12.0 - e0) / (e1 - e0) * cols)]
                self.assertLess(abs(mirrored), 0.9 * np.max(np.abs(values)))
        # Arrows stand at (east, north) = (y, x) and point along (Uy, Ux).
        q, = with_gid(axes[0], "arrows")
        km = 1000.0
        by_point = {(round(xi), round(yi)): (ux, uy) for xi, yi, ux, uy in zip(t.x, t.y, t.column("Ux"), t.column("Uy"))}
        for e, n, u, v in zip(q.X, q.Y, q.U, q.V):
            ux, uy = by_point[(round(n * km), round(e * km))]
            self.assertEqual((u, v), (uy, ux))
        self.assertGreater(np.max(q.V), 0)

    def test_faults_and_stations_are_inside_the_frame(self):
        # A normal fault like that of examples/stations.inp, whose second patch
        # reaches beyond the stations, and a grid that a long fault leaves at
        # both ends. On the grid, the image keeps to the grid.
        patches = [(0.8, -1000.0, -6000.0, 2000.0, 12000.0, 8000.0, 90.0, 60.0, -90.0),
                   (0.3, -1000.0, 6000.0, 2000.0, 6000.0, 8000.0, 90.0, 60.0, -80.0),
                   (4e6, -5000.0, 0.0, 9000.0, 0.0, 0.0, 90.0, 60.0, -90.0)]
        stations = [(-8000.0, 2000.0), (-3000.0, 5000.0), (0.0, 0.0), (2500.0, -1500.0), (6000.0, 4000.0)]
        with open(self.path("st.inp"), "w") as f:
            f.write(f"0\n{len(stations)}\n" + " ".join(f"({a}, {b})" for a, b in stations) +
                    "\n'out/'\n1 0 0 0\na b c d\n3\n" +
                    "".join("1 " + " ".join(map(str, r)) + "\n" for r in patches) + "0\n0 3e10 3e10\n")
        xs, ys = [a for a, _ in stations], [b for _, b in stations]
        samples.write_table(self.path("st.dat"), "disp", "", xs, ys, [[0.01] * 5, [0.02] * 5, [0.03] * 5])
        samples.grid_input(self.path("g.inp"), 21, -5000.0, 5000.0, 21, -5000.0, 5000.0,
                           [(1.0, -20000.0, 0.0, 0.0, 40000.0, 10000.0, 0.0, 90.0, 180.0)])
        table = self.lobe_table(grid=(21, -5000.0, 5000.0, 21, -5000.0, 5000.0), name="g.dat")
        for label, argv, grid, count in [
                ("stations", ("--table", self.path("st.dat"), "--input", self.path("st.inp")), False, 5),
                ("grid", ("--table", table, "--input", self.path("g.inp")), True, 1)]:
            with self.subTest(label):
                fig = make_figure(*argv, "--units", "km")
                ax, = map_axes(fig)
                (e0, e1), (n0, n1) = ax.get_xlim(), ax.get_ylim()
                traces = [ln for ln in ax.lines if (ln.get_gid() or "").startswith("fault-")]
                self.assertEqual(len(traces), count)  # upper edges, outlines and the point source
                for line in traces:
                    for e, n in line.get_xydata():
                        self.assertTrue(e0 < e < e1 and n0 < n < n1, f"{line.get_gid()} at ({e}, {n}) is outside "
                                        f"east {e0}..{e1}, north {n0}..{n1}")
                if grid:
                    self.assertEqual(tuple(ax.get_images()[0].get_extent()), (-5.25, 5.25, -5.25, 5.25))
                    self.assertLess(n0, -20.0)  # the fault runs from 20 km south to 20 km north
                else:
                    for e, n in ax.collections[0].get_offsets():
                        self.assertTrue(e0 < e < e1 and n0 < n < n1)

    def test_a_component_zero_everywhere_gets_a_line_not_a_panel(self):
        x, y = samples.grid_points(*GRID)
        bump = [math.exp(-((xi / 9000.0) ** 2 + (yi / 7000.0) ** 2)) for xi, yi in zip(x, y)]
        zero = [0.0] * len(x)
        tiny = [1e-20 * v for v in bump]  # rounding residue of a component that vanishes
        stress = [[2e6 * v for v in bump], [-1e6 * v for v in bump], zero, [3e5 * v for v in bump], zero, zero]
        px, py = samples.profile_points(41, (0.0, -20000.0), (0.0, 20000.0))
        ramp = [math.atan(v / 3000.0) for v in py]
        cases = [
            ("surface stresses", "strs", x, y, stress, [], ["map:Sxx", "map:Syy", "map:Sxy"],
             "Not drawn: Szz, Syz and Szx are zero at every point, as on the free surface, which carries no traction."),
            ("profile", "disp", px, py, [[0.5 * v for v in ramp], [0.0] * 41, [0.0] * 41], [],
             ["profile:Ux"], "Not drawn: Uy and Uz are zero at every point."),
            ("rounding residue", "strn", x, y, [[1e-5 * v for v in bump], tiny] + [[2e-6 * v for v in bump]] * 4,
             [], ["map:Exx", "map:Ezz", "map:Exy", "map:Eyz", "map:Ezx"],
             "Not drawn: Eyy: below 1e-6 of Exx."),
            ("nothing left", "tilt", x, y, [zero, zero], [], [], "Not drawn: dUx/dz and dUy/dz are zero at every point."),
            # Arrows of horizontal motion still make a map of a zero uplift worth drawing.
            ("arrows remain", "disp", x, y, [bump, bump, zero], [], ["map:Uz"], "Not drawn: Uz is zero at every point."),
            ("asked for", "strs", x, y, stress, ["--component", "Syz,Sxx"], ["map:Sxx"],
             "Not drawn: Syz is zero at every point."),
        ]
        for label, kind, cx, cy, columns, extra, panels, note in cases:
            with self.subTest(label):
                samples.write_table(self.path("z.dat"), kind, "", cx, cy, columns)
                fig = make_figure("--table", self.path("z.dat"), *extra)
                shown = [ax.get_gid() for ax in fig.axes if (ax.get_gid() or "").startswith(("map:", "profile:"))]
                self.assertEqual(shown, panels)
                # A map has its colour bar, unless it is kept for its arrows alone.
                bars = [ax for ax in fig.axes if (ax.get_gid() or "").startswith("bar:")]
                self.assertEqual(len(fig.axes), len(panels) + len(bars))
                self.assertEqual([b.get_gid()[4:] for b in bars],
                                 [p[4:] for p in panels if p.startswith("map:") and label != "arrows remain"])
                notes = [t.get_text() for t in fig.findobj(lambda a: a.get_gid() == "zero-note")]
                self.assertEqual(notes, [note] if note else [])

    def test_panels_of_a_figure_share_one_unit(self):
        px, py = samples.profile_points(41, (0.0, -20000.0), (0.0, 20000.0))
        # Ux reaches 0.5 m, Uy only 4 mm and Uz 0.04 mm: on their own they
        # would be shown in cm, mm and µm.
        samples.write_table(self.path("p.dat"), "disp", "", px, py,
                            [[0.5 * math.atan(v / 3000.0) for v in py], [4e-3 * math.cos(v / 9000.0) for v in py],
                             [-4e-5 * math.sin(v / 5000.0) for v in py]])
        fig = make_figure("--table", self.path("p.dat"))
        self.assertEqual([ax.get_ylabel()[-4:] for ax in fig.axes], ["[cm]"] * 3)
        x, y = samples.grid_points(*GRID)
        bump = [math.exp(-((xi / 9000.0) ** 2 + (yi / 7000.0) ** 2)) for xi, yi in zip(x, y)]
        samples.write_table(self.path("s.dat"), "strs", "", x, y, [[a * v for v in bump] for a in
                                                                     (3e6, 2e4, -5e2, 1e6, 7e3, 9e5)])
        fig = make_figure("--table", self.path("s.dat"))
        bars = [ax for ax in fig.axes if (ax.get_gid() or "").startswith("bar:")]
        self.assertEqual(len(bars), 6)
        self.assertEqual({ax.get_ylabel().split(" [")[1] for ax in bars}, {"MPa]"})

    def test_labels_keep_clear_of_the_neighbouring_panels(self):
        # The blocks of map, colour bar and their labels must not overlap each
        # other, the title or the note, nor leave the figure, at any size.
        x, y = samples.grid_points(61, -30000.0, 30000.0, 31, -15000.0, 15000.0)
        bump = [math.exp(-((xi / 9000.0) ** 2 + (yi / 7000.0) ** 2)) for xi, yi in zip(x, y)]
        samples.write_table(self.path("s.dat"), "strs", "", x, y,
                            [[a * v for v in bump] for a in (3e6, 2e6, 0.0, 1e6, 7e5, 9e5)])
        self.grid_of_displacements()
        for argv in [("--table", self.path("s.dat")), ("--table", self.path("s.dat"), "--size", "900x700"),
                     ("--table", self.path("s.dat"), "--size", "1200x500", "--dpi", "100"),
                     ("--table", self.path("d.dat"), "--component", "all", "--size", "1000x800"),
                     ("--table", self.path("d.dat"), "--size", "700x900"),
                     ("--table", self.path("d.dat"), "--size", "900x700")]:
            with self.subTest(" ".join(argv[2:]) or "natural size"):
                fig = make_figure(*argv)
                fig.draw_without_rendering()
                width, height = fig.bbox.width, fig.bbox.height
                blocks = []
                for ax in map_axes(fig):
                    bar, = [b for b in fig.axes if b.get_gid() == "bar:" + ax.get_gid()[4:]]
                    a, b = pixel_box(fig, ax), pixel_box(fig, bar)
                    blocks.append((ax.get_gid(), a.x0, a.y0, max(a.x1, b.x1), max(a.y1, b.y1)))
                texts = [fig._suptitle] + fig.findobj(lambda t: t.get_gid() == "zero-note")
                for t in texts:
                    e = t.get_window_extent(fig.canvas.get_renderer())
                    blocks.append(("text " + t.get_text()[:20], e.x0, e.y0, e.x1, e.y1))
                for name, x0, y0, x1, y1 in blocks:
                    self.assertTrue(x0 >= 0 and y0 >= 0 and x1 <= width and y1 <= height,
                                    f"{name} leaves the figure: {x0:.0f} {y0:.0f} {x1:.0f} {y1:.0f}")
                # Within a map's block: its title and the arrow key above the map.
                renderer = fig.canvas.get_renderer()
                for ax in map_axes(fig):
                    for key in with_gid(ax, "arrow-key"):
                        title, = with_gid(ax, "map-title")
                        self.assertFalse(title.get_window_extent(renderer).overlaps(key.text.get_window_extent(renderer)),
                                         f"the title of {ax.get_gid()} runs into the arrow key")
                for i, (na, ax0, ay0, ax1, ay1) in enumerate(blocks):
                    for nb, bx0, by0, bx1, by1 in blocks[i + 1:]:
                        self.assertFalse(ax0 < bx1 and bx0 < ax1 and ay0 < by1 and by0 < ay1, f"{na} overlaps {nb}")

    def grid_of_displacements(self):
        x, y = samples.grid_points(*GRID)
        ux, uy, uz = samples.smooth_field(x, y, size=15000.0)
        samples.write_table(self.path("d.dat"), "disp", "", x, y, [ux, uy, uz])

    def test_arrows_can_be_read_on_a_large_grid(self):
        # 201 x 201 points over 120 km around a surface-breaking strike-slip
        # fault: the motion peaks at the trace and falls off as 1/distance, so
        # arrows scaled by the peak alone leave all but a few as dots.
        n, half = 201, 60000.0
        x, y = samples.grid_points(n, -half, half, n, -half, half)
        # On the trace itself korva writes the mean of the two sides, zero.
        ux = [-0.5 * np.sign(yi) * 2000.0 / (abs(yi) + 2000.0) if abs(xi) < 25000.0 else
              -0.5 * np.sign(yi) * 2000.0 / (math.hypot(abs(xi) - 25000.0, yi) + 2000.0)
              for xi, yi in zip(x, y)]
        samples.write_table(self.path("big.dat"), "disp", "", x, y, [ux, [0.0] * len(x), [0.0] * len(x)])
        # One large map, and three small ones side by side.
        for label, extra in [("one map", ()), ("three maps", ("--component", "all", "--size", "1600x700"))]:
            with self.subTest(label):
                fig = make_figure("--table", self.path("big.dat"), *extra)
                for ax in map_axes(fig):
                    q, = with_gid(ax, "arrows")
                    fig.draw_without_rendering()
                    origin = ax.transData.transform((0.0, 0.0))
                    pixels = np.array([np.hypot(*(ax.transData.transform((u / q.scale, v / q.scale)) - origin))
                                       for u, v in zip(q.U, q.V)])
                    across = len(set(np.round(q.X, 6)))
                    spacing = ax.bbox.width / across
                    self.assertTrue(8 <= across <= 16, across)
                    # The longer arrows, those that show the pattern, span half
                    # the room between arrows and have a shaft as well as a head.
                    self.assertGreaterEqual(np.percentile(pixels, 90), max(0.45 * spacing, 20.0))
                    self.assertLessEqual(np.max(pixels), 2.0 * spacing + 1)
                    self.assertGreaterEqual(q.width * fig.dpi, 2.0)  # shaft width in pixels
                    key, = with_gid(ax, "arrow-key")
                    self.assertRegex(key.text.get_text(), r"^horizontal (1|2|5)0* (m|cm|mm)$")

    def test_contours_carry_their_values(self):
        self.grid_of_displacements()
        fig = make_figure("--table", self.path("d.dat"))
        ax, = map_axes(fig)
        self.assertTrue(with_gid(ax, "contour"))
        labels = [t for t in ax.texts if t.get_gid() == "contour-label"]
        self.assertTrue(labels)
        low, high = ax.get_images()[0].get_clim()
        frame = ax.get_window_extent(fig.canvas.get_renderer())
        for t in labels:
            value = float(t.get_text())  # a round number in the colour bar's unit, never the zero line
            self.assertTrue(low < value < high and value != 0, value)
            self.assertLessEqual(len(t.get_text().lstrip("-").replace(".", "")), 3)
            e = t.get_window_extent(fig.canvas.get_renderer())
            self.assertTrue(frame.x0 <= e.x0 and e.x1 <= frame.x1 and frame.y0 <= e.y0 and e.y1 <= frame.y1)

    def test_profiles_say_which_way_they_run(self):
        cases = [((0.0, -20000.0), (0.0, 20000.0), "azimuth 90° (E)", ["W", "E"]),
                 ((10000.0, 0.0), (-10000.0, 0.0), "azimuth 180° (S)", ["N", "S"]),
                 ((0.0, 0.0), (10000.0, 10000.0), "azimuth 45° (NE)", ["SW", "NE"]),
                 ((5000.0, 3000.0), (-3660.0, -2000.0), "azimuth 210° (SSW)", ["NNE", "SSW"])]
        for start, end, direction, ends in cases:
            with self.subTest(direction):
                x, y = samples.profile_points(21, start, end)
                samples.write_table(self.path("p.dat"), "tilt", "", x, y, [[1e-6 * (i - 10) for i in range(21)]] * 2)
                fig = make_figure("--table", self.path("p.dat"), "--units", "km")
                bottom = fig.axes[-1]
                self.assertIn(f"from (x, y) = ({start[0] / 1000:g}, {start[1] / 1000:g}) towards "
                              f"({end[0] / 1000:g}, {end[1] / 1000:g}): {direction}", bottom.get_xlabel())
                self.assertEqual([t.get_text() for t in bottom.texts if t.get_gid() == "profile-end"], ends)

    def test_version_is_the_project_version(self):
        r = run_tool("--version")
        self.assertEqual(r.returncode, 0, r.stderr)
        version = os.environ.get("KORVA_VERSION")
        first, licence = r.stdout.strip().split("\n")
        self.assertEqual(first, f"korva-plot {version}" if version else first)
        self.assertRegex(first, r"^korva-plot \d+\.\d+")
        self.assertEqual(licence, "MIT licence: see LICENSE")



def image_of(fig, label):
    ax, = [ax for ax in map_axes(fig) if ax.get_gid() == "map:" + label]
    return ax, ax.get_images()[0]


class Options(Scratch):
    """What a paper's figure needs set, checked on the figure objects: the
    file's format, colour limits, colour map, contour interval, labels,
    title and unit; what is left out and said in the caption instead;
    orientations on cyclic scales; Coulomb maps that say what they are of;
    faults of many patches; the in-memory results of the module."""

    def tearDown(self):
        import matplotlib.pyplot as plt
        plt.close("all")
        super().tearDown()

    def lobes(self, name="t.dat", kind="disp", columns=None, grid=GRID):
        x, y = samples.grid_points(*grid)
        up = [math.exp(-(((xi - 12000.0) / 6000.0) ** 2 + ((yi - 9000.0) / 6000.0) ** 2)) for xi, yi in zip(x, y)]
        down = [math.exp(-(((xi + 9000.0) / 5000.0) ** 2 + ((yi + 6000.0) / 5000.0) ** 2)) for xi, yi in zip(x, y)]
        if columns is None:  # uplift 0.8 m, subsidence 0.08 m
            columns = [[0.3 * u for u in up], [0.1 * u for u in up], [-0.8 * u + 0.08 * d for u, d in zip(up, down)]]
        samples.write_table(self.path(name), kind, "", x, y, columns(x, y, up, down) if callable(columns) else columns)
        return self.path(name)

    def test_the_file_format_follows_the_extension(self):
        import xml.etree.ElementTree as ET
        table = self.lobes(grid=(11, -30000.0, 30000.0, 9, -22500.0, 22500.0))
        for name, check in [("f.pdf", lambda b: b.startswith(b"%PDF-")),
                            ("f.svg", lambda b: ET.fromstring(b).tag == "{http://www.w3.org/2000/svg}svg"),
                            ("f.PNG", lambda b: b.startswith(b"\x89PNG\r\n\x1a\n"))]:
            with self.subTest(name):
                r = run_tool("--table", table, "--out", self.path(name), "--size", "500x400")
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(self.path(name), "rb") as f:
                    self.assertTrue(check(f.read()), name)
        r = run_tool("--table", table, "--out", self.path("f.jpg"))
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("its name ends in '.jpg'; a figure is written as .png, .pdf, .svg", r.stderr)
        self.assertFalse(os.path.exists(self.path("f.jpg")))

    def test_limits_colour_map_contours_labels_title_and_unit_take_effect(self):
        table = self.lobes()
        fig = make_figure("--table", table, "--unit", "mm", "--vmin", "-100", "--vmax", "500", "--cmap", "viridis",
                          "--contours", "50", "--label", "Uplift (mm)", "--title", "")
        ax, image = image_of(fig, "Uz")
        self.assertEqual((image.norm.vmin, image.norm.vmax), (-100.0, 500.0))
        self.assertEqual(image.get_cmap().name, "viridis")
        self.assertEqual(float(image.get_array().max()), -1000.0 * float(read_table(table).column("Uz").min()))
        levels = ax._korva_contours.levels
        self.assertTrue(len(levels) and all(abs(v / 50 - round(v / 50)) < 1e-9 and v != 0 for v in levels), levels)
        bar, = [a for a in fig.axes if a.get_gid() == "bar:Uz"]
        self.assertEqual(bar.get_ylabel(), "Uplift (mm)")
        self.assertIsNone(fig._suptitle)
        ax, _ = image_of(make_figure("--table", table, "--contours", "0"), "Uz")
        self.assertFalse(hasattr(ax, "_korva_contours"))
        # The default: a title, and a subsidence a tenth of the uplift on its
        # own colour range, both ends of the scale reached.
        fig = make_figure("--table", table)
        self.assertTrue(fig._suptitle.get_text())
        _, image = image_of(fig, "Uz")
        self.assertAlmostEqual(image.norm.vmin / image.norm.vmax, -0.1, delta=2e-3)
        self.assertAlmostEqual(float(image.norm(image.norm.vmin)), 0.0)
        # One unit for figures to compare, whatever their size.
        small = self.lobes("s.dat", columns=lambda x, y, up, down: [[1e-3 * u for u in up]] * 3)
        for t in (table, small):
            fig = make_figure("--table", t, "--unit", "cm", "--component", "Ux")
            bar, = [a for a in fig.axes if a.get_gid() == "bar:Ux"]
            self.assertTrue(bar.get_ylabel().endswith("[cm]"), bar.get_ylabel())
        r = run_tool("--table", table, "--unit", "MPa", "--out", self.path("x.png"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("no unit 'MPa' for displacements: one of m, cm, mm, µm, nm", r.stderr)
        r = run_tool("--table", table, "--vmin", "5", "--vmax", "1", "--out", self.path("x.png"))
        self.assertEqual(r.returncode, 2)
        self.assertIn("lower end 5 is not below its upper end 1", r.stderr)

    def test_a_rounding_component_is_named_not_drawn(self):
        # Uy of 1e-8 m beside an uplift of 1 m: rounding, not a field.
        table = self.lobes(columns=lambda x, y, up, down: [[0.3 * u for u in up], [1e-8 * d for d in down],
                                                             [-1.0 * u for u in up]])
        fig = make_figure("--table", table, "--component", "all")
        self.assertEqual([ax.get_gid() for ax in map_axes(fig)], ["map:Ux", "map:Uz"])
        notes = [t.get_text() for t in fig.findobj(lambda a: a.get_gid() == "zero-note")]
        self.assertEqual(notes, ["Not drawn: Uy: below 1e-6 of Uz."])
        # 1e-5 of the largest is a field: it gets its panel.
        table = self.lobes(columns=lambda x, y, up, down: [[0.3 * u for u in up], [1e-5 * d for d in down],
                                                             [-1.0 * u for u in up]])
        self.assertEqual(len(map_axes(make_figure("--table", table, "--component", "all"))), 3)

    def test_orientations_on_cyclic_scales(self):
        x, y = samples.grid_points(21, -10000.0, 10000.0, 21, -10000.0, 10000.0)
        strike = [math.degrees(math.atan2(yi, xi)) % 360.0 for xi, yi in zip(x, y)]
        dip = [45.0 + 40.0 * math.sin(xi / 4000.0) for xi in x]
        rake = [s - 180.0 for s in strike]
        pa = [1e5 * math.cos(xi / 5000.0) for xi in x]
        columns = [strike, dip, rake, pa, pa, pa] * 2
        samples.write_table(self.path("o.dat"), "optimal", "", x, y, columns)
        fig = make_figure("--table", self.path("o.dat"), "--component", "Strike1,Dip1,Rake1,CFS1")
        cases = [("Strike1", "twilight", (0.0, 360.0), [0, 90, 180, 270, 360]),
                 ("Dip1", "viridis", (0.0, 90.0), [0, 30, 60, 90]),
                 ("Rake1", "twilight_shifted", (-180.0, 180.0), [-180, -90, 0, 90, 180])]
        for label, cmap, limits, ticks in cases:
            with self.subTest(label):
                ax, image = image_of(fig, label)
                self.assertEqual(image.get_cmap().name, cmap)
                self.assertEqual(image.get_clim(), limits)
                self.assertFalse(with_gid(ax, "contour") or ax.collections)  # no contours across the wrap
                bar, = [a for a in fig.axes if a.get_gid() == "bar:" + label]
                self.assertEqual(list(bar.get_yticks()), ticks)
                self.assertTrue(bar.get_ylabel().endswith("[°]"), bar.get_ylabel())
        _, image = image_of(fig, "CFS1")
        self.assertEqual(image.get_cmap().name, "RdBu_r")

    def test_coulomb_maps_say_depth_receiver_and_friction_and_show_the_cut(self):
        thrust = RECTANGLES[0]  # upper edge at 2 km, 15 km down a 30° dip: reaches 9.5 km
        samples.grid_input(self.path("c.inp"), 21, -20000.0, 20000.0, 17, -16000.0, 16000.0, [thrust])
        with open(self.path("c.inp")) as f:
            text = f.read().replace(" 0.0 3.0D+10 3.0d10", " 5000.0 3.0D+10 3.0d10")
        with open(self.path("c.inp"), "w") as f:
            f.write(text)
        x, y = samples.grid_points(21, -20000.0, 20000.0, 17, -16000.0, 16000.0)
        cfs = [1e5 * math.sin(xi / 7000.0) * math.cos(yi / 9000.0) for xi, yi in zip(x, y)]
        samples.write_table(self.path("cfs.dat"), "cfs", "c.inp", x, y, [cfs, cfs, cfs])
        fig = make_figure("--table", self.path("cfs.dat"), "--input", self.path("c.inp"))
        caption, = [t.get_text() for t in fig.findobj(lambda a: a.get_gid() == "zero-note")]
        for part in ("receiver planes strike 0, dip 30, rake 90 (degrees)", "friction 0.4", "observation depth 5 km"):
            self.assertIn(part, caption)
        ax, image = image_of(fig, "CFS")
        line, = [ln for ln in ax.lines if ln.get_gid() == "fault-cut"]
        # The plane at 5 km cuts the rectangle 3/7.5 of the way down its
        # width; seen from above, as far from the upper edge towards the
        # lower edge's projection.
        t = trace(Rectangle(thrust))
        f = (5000.0 - 2000.0) / (15000.0 * 0.5)
        expect = [np.array(t.outline[i]) + f * (np.array(t.outline[j]) - np.array(t.outline[i])) for i, j in ((0, 3), (1, 2))]
        got = [np.array([n, e]) * 1000.0 for e, n in line.get_xydata()]  # map (east, north) km to korva's (x, y) m
        np.testing.assert_allclose(got, expect, atol=1e-6)
        self.assertEqual(image.get_interpolation(), "nearest")  # cells kept apart where the fault cuts the plane
        self.assertIn("fault cut by the plane at depth 5 km", [t.get_text() for t in ax.get_legend().get_texts()])

    def test_grids_are_blended_only_where_no_fault_cuts_their_plane(self):
        table = self.lobes(grid=(21, -20000.0, 20000.0, 17, -16000.0, 16000.0))
        for label, rect, blend in [("buried thrust", RECTANGLES[0], "bilinear"),
                                   ("surface-breaking fault", RECTANGLES[1], "nearest")]:
            with self.subTest(label):
                samples.grid_input(self.path("g.inp"), 21, -20000.0, 20000.0, 17, -16000.0, 16000.0, [rect])
                _, image = image_of(make_figure("--table", table, "--input", self.path("g.inp")), "Uz")
                self.assertEqual(image.get_interpolation(), blend)
        _, image = image_of(make_figure("--table", table), "Uz")  # the faults unknown: cells kept
        self.assertEqual(image.get_interpolation(), "nearest")

    def test_outline_of_a_fault_of_many_patches(self):
        # 20 x 10 patches of 2 x 1.5 km on the thrust's plane.
        s, d = math.radians(80.0), math.radians(30.0)
        patches = []
        for i in range(20):
            for j in range(10):
                patches.append((1.0, -10000.0 + 2000.0 * i * math.cos(s) - 1500.0 * j * math.cos(d) * math.sin(s),
                                -12000.0 + 2000.0 * i * math.sin(s) + 1500.0 * j * math.cos(d) * math.cos(s),
                                2000.0 + 1500.0 * j * math.sin(d), 2000.0, 1500.0, 80.0, 30.0, 90.0))
        grid = (21, -30000.0, 30000.0, 17, -24000.0, 24000.0)
        samples.grid_input(self.path("p.inp"), *grid, patches)
        table = self.lobes(grid=grid)
        ax, _ = image_of(make_figure("--table", table, "--input", self.path("p.inp"), "--outline"), "Uz")
        ring, = [ln for ln in ax.lines if ln.get_gid() == "fault-outline"]
        whole = trace(Rectangle((1.0, -10000.0, -12000.0, 2000.0, 40000.0, 15000.0, 80.0, 30.0, 90.0)))
        corners = {tuple(np.round([n * 1000.0, e * 1000.0], 3)) for e, n in ring.get_xydata()}
        self.assertEqual(corners, {tuple(np.round(p, 3)) for p in whole.outline})
        self.assertEqual(len([ln for ln in ax.lines if ln.get_gid() == "fault-upper-edge"]), 20)
        ax, _ = image_of(make_figure("--table", table, "--input", self.path("p.inp")), "Uz")
        outlines = [ln for ln in ax.lines if ln.get_gid() == "fault-outline"]
        self.assertEqual(len(outlines), 200)
        self.assertLess(max(ln.get_linewidth() for ln in outlines), 0.5)  # thin: the field shows through

    def test_contour_labels_are_upright_and_clear_of_faults(self):
        samples.grid_input(self.path("g.inp"), *GRID, RECTANGLES[:2])
        x, y = samples.grid_points(*GRID)
        ux, uy, uz = samples.smooth_field(x, y, size=15000.0)
        samples.write_table(self.path("d.dat"), "disp", "", x, y, [ux, uy, uz])
        fig = make_figure("--table", self.path("d.dat"), "--input", self.path("g.inp"), "--contours", "5")
        ax, _ = image_of(fig, "Uz")
        labels = [t for t in ax.texts if t.get_gid() == "contour-label"]
        self.assertTrue(labels)
        renderer = fig.canvas.get_renderer()
        from korva.plot.contours import _fault_pixels
        faults = _fault_pixels(ax)
        for t in labels:
            self.assertEqual(t.get_rotation(), 0.0)
            box = t.get_window_extent(renderer)
            inside = (faults[:, 0] > box.x0) & (faults[:, 0] < box.x1) & (faults[:, 1] > box.y0) & (faults[:, 1] < box.y1)
            self.assertFalse(np.any(inside), t.get_text())

    def test_results_in_memory(self):
        import korva
        import korva.plot
        samples.grid_input(self.path("m.inp"), 11, -10000.0, 10000.0, 9, -8000.0, 8000.0, RECTANGLES[:1])
        run = korva.run(self.path("m.inp"))
        fig = korva.plot.figure(run, "Uz", unit="cm", title="")
        ax, image = image_of(fig, "Uz")
        np.testing.assert_array_equal(image.get_array(), -100.0 * run.as_grid(run.disp)[..., 2])
        self.assertEqual(len([ln for ln in ax.lines if ln.get_gid() == "fault-upper-edge"]), 1)
        korva.plot.save(fig, self.path("m.svg"))
        with open(self.path("m.svg"), "rb") as f:
            self.assertTrue(f.read(5) == b"<?xml")
        # A table read by the module, and a strain map of the same run.
        samples.write_table(self.path("t.dat"), "disp", "", list(run.x), list(run.y), list(run.disp.T))
        fig = korva.plot.figure(korva.read_table(self.path("t.dat")), "Ux", unit="mm")
        self.assertTrue([a for a in fig.axes if a.get_gid() == "bar:Ux"][0].get_ylabel().endswith("[mm]"))
        self.assertEqual([ax.get_gid() for ax in map_axes(korva.plot.figure(run, "Exx", table="strn"))], ["map:Exx"])
        with self.assertRaises(ValueError):
            korva.plot.figure(run, "Sxx")  # not in the displacement table


class Lazy(unittest.TestCase):
    """korva.plot is imported when first named: the module computes without
    matplotlib, and korva.plot then says what to install."""

    BLOCK = """
import sys
class Hidden:
    def find_spec(self, name, path=None, target=None):
        if name == "matplotlib" or name.startswith("matplotlib."):
            raise ImportError("No module named " + repr(name))
sys.meta_path.insert(0, Hidden())
"""

    def run_python(self, code):
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)

    def test_import_korva_without_matplotlib(self):
        r = self.run_python(self.BLOCK + """
import korva
r = korva.okada([0.0], [0.0], [1, 0, 0, 1000, 1000, 1000, 0, 45, 90], 3e10, 3e10)
assert abs(r.disp).max() > 0
assert "matplotlib" not in sys.modules
try:
    korva.plot
except ImportError as e:
    print(e)
else:
    raise SystemExit("korva.plot imported without matplotlib")
""")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("python3-matplotlib", r.stdout)

    def test_matplotlib_only_on_first_use(self):
        r = self.run_python("import sys, korva\nassert 'matplotlib' not in sys.modules\n"
                            "korva.plot.figure\nassert 'matplotlib' in sys.modules\n")
        self.assertEqual(r.returncode, 0, r.stderr)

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


    def test_right_lateral_fault_moves_the_east_side_south(self):
        # A vertical fault striking north with rake 180 (right-lateral): the
        # ground east of it (y > 0) moves south (Ux < 0), west of it north.
        # Through korva's table as the tool reads it, and on the map, where
        # east is to the right: the arrows right of the trace point down.
        samples.grid_input(self.path("rl.inp"), 11, -10000.0, 10000.0, 11, -10000.0, 10000.0,
                           [(1.0, -20000.0, 0.0, 0.0, 40000.0, 10000.0, 0.0, 90.0, 180.0)])
        os.mkdir(self.path("out"))
        run = subprocess.run([os.environ["KORVA_BINARY"]], input="rl.inp\n", cwd=self.dir,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        t = read_table(self.path("out/disp.dat"))
        ux = t.column("Ux")
        self.assertTrue(np.all(ux[t.y > 0] < -1e-2) and np.all(ux[t.y < 0] > 1e-2), ux)
        fig = make_figure("--table", self.path("out/disp.dat"), "--input", self.path("rl.inp"), "--component", "Ux")
        ax, = map_axes(fig)
        q, = with_gid(ax, "arrows")
        self.assertTrue(np.all(q.V[q.X > 0] < 0) and np.all(q.V[q.X < 0] > 0))
        self.assertTrue(np.any(q.X > 0) and np.any(q.X < 0))
        edge, = [ln for ln in ax.lines if ln.get_gid() == "fault-upper-edge"]
        self.assertEqual(list(edge.get_xdata()), [0.0, 0.0])  # the trace runs up the map, south to north
        self.assertEqual(list(edge.get_ydata()), [-20.0, 20.0])
        image, = ax.get_images()
        values = image.get_array()
        self.assertTrue(np.all(values[:, -1] < 0) and np.all(values[:, 0] > 0))  # east column blue, west red
        import matplotlib.pyplot as plt
        plt.close(fig)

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
            # The header's labels say how many fields a line has.
            ("header of another table", lambda ls: ls[:2] + [samples.header("strn")] + ls[3:],
             "t.dat, line 4: expected 8 fields of 12 characters"),
            ("letter in a field", lambda ls: ls[:5] + [ls[5][:30] + "x" + ls[5][31:]] + ls[6:],
             "t.dat, line 6: expected a number like ' 0.1235E+04' in columns 25-36 (Ux_m), found '  0.10x0E+01'"),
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
        self.assertIn("cannot open '" + self.path("none.dat") + "' for reading: No such file or directory", r.stderr)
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


    def test_figure_never_replaces_what_it_is_drawn_from(self):
        """--out over the table or the input file (directly, through a link, a
        hard link or another spelling), or a default name that is the table
        itself, is refused before anything is drawn: status 2, the files as
        they were."""
        x, y = samples.grid_points(3, 0.0, 2.0, 2, 0.0, 1.0)
        samples.write_table(self.path("t.dat"), "disp", "in.inp", x, y, [[1.0] * 6] * 3)
        samples.write_table(self.path("t.png"), "disp", "in.inp", x, y, [[1.0] * 6] * 3)
        with open(self.path("in.inp"), "w") as f:
            f.write("2\n3 0 2\n2 0 1\n'out/'\n1 0 0 0\na b c d\n0\n0\n0 3e10 3e10\n")
        os.symlink("t.dat", self.path("link.png"))
        os.link(self.path("in.inp"), self.path("hard.png"))
        table, png, inp = self.path("t.dat"), self.path("t.png"), self.path("in.inp")
        cases = [
            ("--out the table", ["--table", table, "--out", table], f"'{table}' (the figure): it is the table '{table}'"),
            ("--out another spelling of the table", ["--table", table, "--out", self.dir + "/./t.dat"],
             f"(the figure): it is the table '{table}'"),
            ("--out a link to the table", ["--table", table, "--out", self.path("link.png")],
             f"'{self.path('link.png')}' (the figure): it is the table '{table}'"),
            ("--out the input file", ["--table", table, "--input", inp, "--out", inp],
             f"'{inp}' (the figure): it is the input file '{inp}'"),
            ("--out a hard link to the input file", ["--table", table, "--input", inp, "--out", self.path("hard.png")],
             f"(the figure): it is the input file '{inp}'"),
            ("a table named *.png, default name", ["--table", png], f"'{png}' (the figure): it is the table '{png}'"),
            ("--out a directory", ["--table", table, "--out", self.dir], "it is a directory"),
            ("--out in a missing directory", ["--table", table, "--out", self.path("no/f.png")],
             "directory '" + self.path("no") + "': No such file or directory"),
        ]
        def contents(name):
            with open(self.path(name), "rb") as f:
                return f.read()

        before = {n: contents(n) for n in ("t.dat", "t.png", "in.inp")}
        for label, argv, message in cases:
            with self.subTest(label):
                r = run_tool(*argv)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertTrue(r.stderr.startswith("korva-plot: cannot write '"), r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual({n: contents(n) for n in before}, before)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["hard.png", "in.inp", "link.png", "t.dat", "t.png"])

    def test_figure_replaces_the_earlier_one_only_when_complete(self):
        """A file-size limit that the figure exceeds: status 1 naming the
        write error, the earlier figure as it was, no temporary; without the
        limit the figure replaces it, and keeps its permissions."""
        import resource
        x, y = samples.grid_points(3, 0.0, 2.0, 2, 0.0, 1.0)
        samples.write_table(self.path("t.dat"), "disp", "in.inp", x, y, [[1.0] * 6] * 3)
        with open(self.path("f.png"), "wb") as f:
            f.write(b"earlier figure")
        os.chmod(self.path("f.png"), 0o640)

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        r = subprocess.run([sys.executable, TOOL, "--table", self.path("t.dat"), "--out", self.path("f.png")],
                           capture_output=True, text=True, timeout=120, preexec_fn=limited)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("korva-plot: cannot write the figure:", r.stderr)
        with open(self.path("f.png"), "rb") as f:
            self.assertEqual(f.read(), b"earlier figure")
        self.assertEqual(sorted(os.listdir(self.dir)), ["f.png", "t.dat"])
        r = run_tool("--table", self.path("t.dat"), "--out", self.path("f.png"), "--size", "400x300")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertPng(self.path("f.png"), 400, 300)
        self.assertEqual(os.stat(self.path("f.png")).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["f.png", "t.dat"])


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--tool":
        sys.exit("usage: test_plot.py --tool PATH/korva-plot [unittest arguments]")
    TOOL = os.path.abspath(args[1])
    from korva.plot.errors import UnreadableFile  # noqa: E402
    from korva.plot.faults import trace  # noqa: E402
    from korva.plot.inputfile import Rectangle, read_input  # noqa: E402
    from korva.plot.layout import Grid, Profile, Stations, find_layout  # noqa: E402
    from korva.plot.tables import read_table  # noqa: E402
    unittest.main(argv=[sys.argv[0]] + args[2:], verbosity=2)
