"""Problem files through the module: korva.load and korva.solve, the CSV that
holds exactly what solve returns, the line of sight, and geographic runs
against the same run in local metres."""

import csv
import math
import subprocess

import numpy as np
import pytest

import korva
from conftest import program

EARTH = """format = 1
[earth]
model = "homogeneous"
lambda = 3.2e10
mu = 3.0e10
"""


def write(path, text):
    path.write_text(text)
    return path


def rows_of(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def test_the_csv_holds_the_exact_doubles_of_solve_and_the_files_are_the_programs(tmp_path):
    write(tmp_path / "s.csv", "name,x,y,depth\nA,1000.5,2000.25,0\nB,-3000,123456.789,1500\n\"C, quoted\",5,-7,0\n")
    problem = write(
        tmp_path / "p.toml",
        EARTH
        + """
[[rectangles]]
name = "main"
top_center = [0, 0, 1000]
length = 20000
width = 8000
strike = 20
dip = 50
strike_slip = -1.5
dip_slip = 0.7
opening = 0.2

[[stations]]
name = "s"
file = "s.csv"

[output]
directory = "out"
formats = ["csv", "netcdf"]
""",
    )
    solution = korva.solve(korva.load(problem))
    result = solution["s"]
    subprocess.run([program("KORVA_BINARY"), str(problem)], check=True, capture_output=True, cwd=tmp_path)
    rows = rows_of(tmp_path / "out" / "s.csv")
    assert [r["name"] for r in rows] == ["A", "B", "C, quoted"]
    columns = {
        "ux": result.disp[:, 0], "uz": result.disp[:, 2], "uu": result.enu[:, 2],
        "exy": result.strain[:, 3], "szx": result.stress[:, 5], "duydz": result.tilt[:, 1],
    }
    for name, values in columns.items():
        assert [float(r[name]) for r in rows] == list(values), name
    # The free surface: Szz exactly 0 at depth 0, not at 1500 m.
    assert result.stress[0, 2] == 0 and result.stress[1, 2] != 0
    result.to_csv(tmp_path / "again.csv")
    assert (tmp_path / "again.csv").read_bytes() == (tmp_path / "out" / "s.csv").read_bytes()
    result.to_netcdf(tmp_path / "again.nc")
    assert (tmp_path / "again.nc").read_bytes() == (tmp_path / "out" / "s.nc").read_bytes()


def test_the_line_of_sight_is_the_projection_on_each_stations_vector(tmp_path):
    # A station with its own vector, one without (which takes the
    # heading/incidence look), and the convention of the look vector.
    write(
        tmp_path / "s.csv",
        "name,x,y,los_e,los_n,los_u\nA,1000,2000,0.6,0.0,0.8\nB,4000,-3000,,,\n",
    )
    problem = write(
        tmp_path / "p.toml",
        EARTH
        + """
[[points]]
kind = "mogi"
position = [0, 0, 3000]
dV = 1e6

[[stations]]
name = "s"
file = "s.csv"

[output]
directory = "out"
los = { heading = -12, incidence = 39 }
""",
    )
    r = korva.solve(problem)["s"]
    h, i = math.radians(-12), math.radians(39)
    look = np.array([-math.sin(i) * math.cos(h), math.sin(i) * math.sin(h), math.cos(i)])
    assert look == pytest.approx([-0.62, -0.13, 0.78], abs=0.01)
    assert r.los[0] == pytest.approx(r.enu[0] @ [0.6, 0.0, 0.8], rel=1e-15, abs=0)
    assert r.los[1] == pytest.approx(r.enu[1] @ look, rel=1e-12, abs=0)
    # Inflation lifts the ground: towards a satellite that looks down.
    assert r.enu[:, 2].min() > 0 and r.los[0] > 0


def test_a_geographic_run_equals_the_local_run_of_its_projected_positions_and_azimuths(tmp_path):
    lon0, lat0 = 10.0, 45.0
    east = 150e3 / (6378137 * math.cos(math.radians(lat0))) * 180 / math.pi  # about 150 km east
    geographic = write(
        tmp_path / "g.toml",
        EARTH
        + f"""
[coordinates]
system = "geographic"
origin = [{lon0}, {lat0}]

[[rectangles]]
name = "east"
centroid = [{lon0 + east}, {lat0}, 6000]
length = 12000
width = 6000
strike = 0
dip = 70
slip = 2
rake = 30

[[stations]]
name = "s"
list = [[{lon0 + east + 0.05}, {lat0 + 0.03}], [{lon0 + east - 0.1}, {lat0 - 0.02}], [{lon0}, {lat0 + 0.09}]]

[output]
directory = "out"
""",
    )
    g = korva.load(geographic)
    s = g.station_sets["s"]
    # A station due north of the origin lies on y = 0, 10 km away.
    assert abs(s.y[2]) < 1e-6 and s.x[2] == pytest.approx(10e3, rel=2e-3)
    # The strike 0 (true north) at 150 km east, 45 N, is turned by the
    # meridian convergence, about -(longitude difference) sin(latitude).
    grid_strike = g.rectangles[0, 6]
    assert grid_strike == pytest.approx(-east * math.sin(math.radians(lat0)), rel=2e-3)
    assert s.convergence[0] == pytest.approx(-(east + 0.05) * math.sin(math.radians(lat0 + 0.03)), rel=5e-3)

    rows = []
    for x, y in zip(s.x, s.y):
        rows.append(f"[{x!r}, {y!r}]")
    r = g.rectangles[0]
    local = write(
        tmp_path / "l.toml",
        EARTH
        + f"""
[[rectangles]]
name = "east"
corner = [{r[1]!r}, {r[2]!r}]
depth = {r[3]!r}
length = {r[4]!r}
width = {r[5]!r}
strike = {r[6]!r}
dip = {r[7]!r}
slip = {r[0]!r}
rake = {r[8]!r}

[[stations]]
name = "s"
list = [{", ".join(rows)}]

[output]
directory = "out"
""",
    )
    a, b = korva.solve(g)["s"], korva.solve(local)["s"]
    np.testing.assert_array_equal(a.disp, b.disp)
    np.testing.assert_array_equal(a.strain, b.strain)
    # East and north of the geographic run are the local grid components
    # turned back to true directions.
    c = np.radians(s.convergence)
    np.testing.assert_allclose(a.enu[:, 1], b.disp[:, 0] * np.cos(c) + b.disp[:, 1] * np.sin(c), rtol=1e-14, atol=0)
    np.testing.assert_allclose(a.enu[:, 0], b.disp[:, 1] * np.cos(c) - b.disp[:, 0] * np.sin(c), rtol=1e-14, atol=0)


def test_a_changed_problem_is_computed_as_changed_and_bad_values_are_refused(tmp_path):
    problem = write(
        tmp_path / "p.toml",
        EARTH
        + """
[[rectangles]]
name = "main"
centroid = [0, 0, 5000]
length = 10000
width = 5000
strike = 0
dip = 90
slip = 1
rake = 0

[[stations]]
name = "s"
list = [[2000, 3000]]
""",
    )
    p = korva.load(problem)
    once = korva.solve(p)["s"].disp.copy()
    p.rectangles[0, 0] = 2.0  # twice the slip, twice the field
    np.testing.assert_allclose(korva.solve(p)["s"].disp, 2 * once, rtol=1e-6)
    with pytest.raises(OSError, match=r"p.toml, line \d+"):
        korva.load(write(tmp_path / "p.toml", problem.read_text().replace("dip = 90", "dipp = 90")))
    with pytest.raises(ValueError, match="GPa"):
        korva.load(write(tmp_path / "p.toml", problem.read_text().replace("mu = 3.0e10", "mu = 30")))
