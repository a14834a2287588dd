// The problem file reader: a good file with every form read into the scene
// it states (values, names, patches, joined paths); the four position forms
// of a rectangle placing the same corners, checked against the plane the
// homogeneous route evaluates; geographic positions and azimuths; and a
// catalogue of bad files, each with its exception type and its exact one
// line naming the file, the line and the value.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "geo/projection.hpp"
#include "model/fault_position.hpp"
#include "okada/point_sources.hpp"
#include "okada/route.hpp"
#include "scene/read_scene.hpp"
#include "support/scratch.hpp"

namespace korva {
namespace {

using korva_test::scratch_dir;

class lines_sink final : public diagnostics_sink {
public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  void report(diag, std::int64_t) override {}
  std::vector<std::string> lines;
};

#if KORVA_HAVE_TOML

// A homogeneous half-space with one fault and one station, for files that
// differ from it in one section.
const std::string earth = "format = 1\n[earth]\nmodel = \"homogeneous\"\nlambda = 3e10\nmu = 3e10\n";

scene read_text(const scratch_dir& dir, const std::string& text) {
  dir.write("p.toml", text);
  lines_sink notes;
  return read_scene(dir.file("p.toml"), notes);
}

TEST(ReadScene, AGoodFileWithEveryFormIsTheSceneItStates) {
  scratch_dir dir;
  dir.write("data/gnss.csv", "name,x,y,depth,los_e,los_n,los_u\nA,10,20,5,0.6,0,0.8\nB,30,40,,,,\n");
  const scene s = read_text(dir, R"(format = 1
[earth]
model = "homogeneous"
vp = 6000
vs = 3500
rho = 2700

[[rectangles]]
name = "main"
corner = [1000.0, 2000.0]
depth = 500
length = 12000
width = 6000
strike = 30
dip = 60
strike_slip = 1.5
dip_slip = -2
patches = [2, 3]

[[rectangles]]
centroid = [0, 0, 8000]
length = 4000
width = 2000
strike = 200
dip = 45
slip = 2
rake = 90
opening = 0.25

[[rectangles]]
name = "dike"
top_center = [5000, 5000, 100]
length = 0
width = 3000
strike = 10
dip = 90
opening = 1

[[rectangles]]
trace = [[0, 0], [0, 10000]]
width = 4000
dip = 30
slip = 1
rake = 0

[[points]]
kind = "moment_tensor"
position = [1, 2, 3000]
m_rtp = [1e15, 2e15, 3e15, 4e15, 5e15, 6e15]

[[points]]
name = "quake"
kind = "double_couple"
position = [0, 0, 10000]
strike = 10
dip = 20
rake = 30
mw = 6

[[points]]
kind = "mogi"
position = [0, 0, 4000]
dV = 1e6

[[points]]
kind = "opening"
position = [0, 0, 2000]
potency = 5e4
strike = 45
dip = 80

[[stations]]
name = "gnss"
file = "data/gnss.csv"
depth = 2

[[stations]]
name = "pts"
list = [[1, 2], [3, 4]]

[[stations]]
name = "map"
grid = { x = [-10, 10, 3], y = [0, 5, 2] }

[[stations]]
name = "line"
profile = { start = [0, 0], end = [4, -8], n = 5 }

[output]
directory = "out"
formats = ["csv", "netcdf"]
fields = ["displacement", "tilt"]
los = { heading = -12, incidence = 39, look = "left" }
)");
  EXPECT_EQ(s.directory, dir.path().string());
  EXPECT_FALSE(s.earth.layered);
  EXPECT_EQ(s.earth.elastic.mu, 2700.0 * 3500 * 3500);
  EXPECT_EQ(s.earth.elastic.lambda, 2700.0 * 6000 * 6000 - 2 * (2700.0 * 3500 * 3500));

  // Rectangles: main cut into 2 x 3 patches, the others with default names.
  std::vector<std::string> names;
  for (const named_rectangle& r : s.rectangles) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"main.1.1", "main.2.1", "main.1.2", "main.2.2", "main.1.3", "main.2.3",
                                             "2", "dike", "4"}));
  const rectangle& last_patch = s.rectangles[5].r; // i = 2 along strike, j = 3 down dip
  // The strike turned with the route's single-precision degree factor.
  const double phi = 30 * deg2rad_single, delta = 60 * std::numbers::pi / 180;
  // Its reference corner: half the length along strike, two thirds of the
  // width down dip, the fault dipping to the right of its strike.
  EXPECT_NEAR(last_patch.xs, 1000 + 6000 * std::cos(phi) - 4000 * std::cos(delta) * std::sin(phi), 1e-8);
  EXPECT_NEAR(last_patch.ys, 2000 + 6000 * std::sin(phi) + 4000 * std::cos(delta) * std::cos(phi), 1e-8);
  EXPECT_NEAR(last_patch.zs, 500 + 4000 * std::sin(delta), 1e-8);
  EXPECT_EQ(last_patch.length, 6000);
  EXPECT_EQ(last_patch.width, 2000);
  // The slip's parts come back through the route's own turn of the rake.
  EXPECT_DOUBLE_EQ(last_patch.slip, 2.5);
  EXPECT_NEAR(last_patch.slip * std::cos(last_patch.rake * deg2rad_single), 1.5, 1e-14);
  EXPECT_NEAR(last_patch.slip * std::sin(last_patch.rake * deg2rad_single), -2, 1e-14);

  const rectangle& centred = s.rectangles[6].r;
  EXPECT_EQ(centred.slip, 2);
  EXPECT_EQ(centred.rake, 90);
  EXPECT_EQ(centred.opening, 0.25);
  EXPECT_NEAR(centred.zs, 8000 - 1000 * std::sin(std::numbers::pi / 4), 1e-6);
  const rectangle& dike = s.rectangles[7].r;
  EXPECT_EQ(dike.opening, 1);
  EXPECT_EQ(dike.slip, 0);
  EXPECT_EQ(dike.zs, 100);
  const rectangle& traced = s.rectangles[8].r; // north to east: strike 90
  EXPECT_NEAR(traced.strike, 90, 1e-5);
  EXPECT_NEAR(traced.length, 10000, 1e-9);
  EXPECT_EQ(traced.zs, 0);

  // Points.
  ASSERT_EQ(s.points.size(), 4u);
  EXPECT_EQ(s.points[0].name, "1");
  const moment_tensor m = from_rtp(1e15, 2e15, 3e15, 4e15, 5e15, 6e15);
  EXPECT_EQ(s.points[0].m, (std::array<double, 6>{m.xx, m.yy, m.zz, m.xy, m.yz, m.zx}));
  EXPECT_EQ(s.points[0].m[2], 1e15); // Mzz = Mrr: z down is -r
  EXPECT_EQ(s.points[1].name, "quake");
  EXPECT_EQ(s.points[1].what, scene_point::kind::double_couple);
  EXPECT_NEAR(s.points[1].moment, 1.2589254117941672e18, 1e4); // 10^18.1 N m for Mw 6
  EXPECT_EQ(s.points[2].dv, 1e6);
  EXPECT_EQ(s.points[3].potency, 5e4);
  EXPECT_EQ(s.points[3].dip, 80);

  // Stations: the file's names and depths (its empty cell takes the set's),
  // the generated sets numbered, the grid with x fastest.
  ASSERT_EQ(s.station_sets.size(), 4u);
  const station_set& gnss = s.station_sets[0];
  EXPECT_EQ(gnss.origin, (dir.path() / "data/gnss.csv").string());
  EXPECT_EQ(gnss.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(gnss.x, (std::vector<double>{10, 30}));
  EXPECT_EQ(gnss.depth, (std::vector<double>{5, 2}));
  EXPECT_EQ(gnss.los_u[0], 0.8);
  EXPECT_TRUE(std::isnan(gnss.los_u[1]));
  EXPECT_EQ(s.station_depths[0].source, scene_depths::from::file);
  EXPECT_EQ(s.station_sets[1].names, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(s.station_sets[1].y, (std::vector<double>{2, 4}));
  const station_set& map = s.station_sets[2];
  EXPECT_EQ(map.x, (std::vector<double>{-10, 0, 10, -10, 0, 10}));
  EXPECT_EQ(map.y, (std::vector<double>{0, 0, 0, 5, 5, 5}));
  EXPECT_EQ(map.n_x, 3);
  EXPECT_EQ(map.axis_y, (std::vector<double>{0, 5}));
  EXPECT_EQ(map.names.back(), "6");
  EXPECT_EQ(s.station_sets[3].x, (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(s.station_sets[3].y, (std::vector<double>{0, -2, -4, -6, -8}));

  // Output.
  EXPECT_EQ(s.output.directory, (dir.path() / "out").string());
  EXPECT_TRUE(s.output.csv && s.output.netcdf && !s.output.geojson && !s.output.tables);
  EXPECT_EQ(s.output.fields, (std::array<bool, 4>{true, false, false, true}));
  ASSERT_TRUE(s.output.los.has_value());
  EXPECT_EQ(s.output.los->heading, -12);
  EXPECT_TRUE(s.output.los->left);
}

// A layered model with the default table names: the explosion table and the
// source constants are taken when they are there; the classic tables with
// their files and the problem file's name as line 2.
TEST(ReadScene, LayeredTablesAndClassicOutputs) {
  scratch_dir dir;
  dir.write("grn/ex.dat", "");
  const scene s = read_text(dir, R"(format = 1
[earth]
model = "layered"
tables = "grn"
files = { clvd = "clvd.tab" }
[[stations]]
name = "s"
list = [[0, 0]]
depth = 0
[output]
formats = ["tables"]
tables = { files = { displacement = "disp.dat", tilt = "tilt.dat" } }
)");
  EXPECT_TRUE(s.earth.layered);
  EXPECT_EQ(s.earth.tables, (dir.path() / "grn").string());
  EXPECT_EQ(s.earth.table_files, (std::array<std::string, 5>{"ss.dat", "ds.dat", "clvd.tab", "ex.dat", ""}));
  EXPECT_EQ(s.output.directory, dir.path().string());
  EXPECT_EQ(s.output.table_files, (std::array<std::string, 4>{"disp.dat", "", "", "tilt.dat"}));
  EXPECT_EQ(s.output.input_name, "p.toml");
  EXPECT_FALSE(s.output.csv);
}

#endif

// The plane as the route evaluates it: a thrust from a surface trace
// running north dips east (to the right of its strike), so that its hanging
// wall, east of the trace, rises and the footwall hardly moves; and the same
// fault given by its centroid, its top centre or its corners gives the same
// field at the stations.
TEST(FaultPosition, TheFormsPlaceThePlaneTheRouteEvaluates) {
  rectangle trace = along_trace(0, 0, 10000, 0, 0, 8000, 30);
  trace.slip = 1;
  trace.rake = 90;
  // The centroid of that plane, written out: halfway along the trace, half
  // the width down a dip of 30 degrees to the east.
  const double half_width = 4000;
  rectangle from_centroid =
      at_centroid(5000, half_width * std::sqrt(3.0) / 2, half_width / 2, {10000, 8000, trace.strike, 30});
  from_centroid.slip = 1;
  from_centroid.rake = 90;

  const std::vector<double> x{5000, 5000, 0, 12000}, y{4000, -4000, 9000, 3000};
  const medium elastic{3e10, 3e10};
  auto displacements = [&](const rectangle& r) {
    std::vector<double> disp(3 * x.size()), strn(6 * x.size()), tilt(2 * x.size());
    const results_view out{field<3>::rows(disp.data()), field<6>::rows(strn.data()), field<2>::rows(tilt.data())};
    discard_sink sink;
    okada_route(std::span(&r, 1), elastic, 0, station_arrays(x.data(), y.data(), 4), 0, 4, out, sink);
    return disp;
  };
  const std::vector<double> a = displacements(trace), b = displacements(from_centroid);
  EXPECT_LT(a[2], -0.1);                           // uz at (5 km, 4 km east): up
  EXPECT_LT(std::fabs(a[5]), std::fabs(a[2]) / 5); // the footwall 4 km west
  double peak = 0;
  for (double v : a) peak = std::max(peak, std::fabs(v));
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-6 * peak) << k;
}

// The four forms give the same corners within 1e-9 of the fault's size, for
// strikes in every quadrant and dips from shallow to vertical and beyond.
TEST(FaultPosition, TheFourFormsGiveTheSameCorners) {
  struct fault {
    double x, y, depth, length, width, strike, dip;
  };
  const fault cases[] = {
      {1000, -2000, 3000, 20000, 10000, 30, 60}, {0, 0, 0, 5000, 15000, 200, 15}, {-7e5, 3e5, 100, 1, 1, 359, 90},
      {10, 20, 500, 40000, 2000, 95, 120},       {0, 0, 2500, 0, 5000, 300, 45},  {0, 0, 2500, 3000, 0, 120, 70},
  };
  for (const fault& f : cases) {
    const fault_extent e{f.length, f.width, f.strike, f.dip};
    const rectangle corner = at_corner(f.x, f.y, f.depth, e);
    const auto want = corners_of(corner);
    const double size = std::max({f.length, f.width, std::hypot(f.x, f.y)});
    // The plane itself: the upper edge horizontal along strike, the width
    // at the dip below the horizontal, to the right of the strike.
    const double phi = f.strike * std::numbers::pi / 180, delta = f.dip * std::numbers::pi / 180;
    EXPECT_NEAR(want[1][0] - want[0][0], f.length * std::cos(phi), 1e-6 * size);
    EXPECT_NEAR(want[1][1] - want[0][1], f.length * std::sin(phi), 1e-6 * size);
    EXPECT_NEAR(want[3][0] - want[0][0], -f.width * std::cos(delta) * std::sin(phi), 1e-6 * size);
    EXPECT_NEAR(want[3][1] - want[0][1], f.width * std::cos(delta) * std::cos(phi), 1e-6 * size);
    EXPECT_NEAR(want[3][2] - want[0][2], f.width * std::sin(delta), 1e-6 * size);

    auto mid = [&](int i, int j, int k) {
      return (want[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] +
              want[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)]) /
             2;
    };
    const rectangle forms[] = {
        at_centroid(mid(0, 2, 0), mid(0, 2, 1), mid(0, 2, 2), e),
        at_top_center(mid(0, 1, 0), mid(0, 1, 1), mid(0, 1, 2), e),
        f.length > 0 ? along_trace(want[0][0], want[0][1], want[1][0], want[1][1], f.depth, f.width, f.dip) : corner,
    };
    for (const rectangle& r : forms) {
      const auto got = corners_of(r);
      for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < 3; ++k)
          EXPECT_NEAR(got[i][k], want[i][k], 1e-9 * size) << "strike " << f.strike << " dip " << f.dip;
    }
  }
}

#if KORVA_HAVE_TOML

// A bad file, what it is refused as and the one line that says so.
struct bad_case {
  const char* what;
  std::string text;
  bool stop;           // stop_error (a physical check), else io_error (reading)
  std::string message; // DIR stands for the scratch directory
  bool needs_proj = false;
};

TEST(ReadScene, BadFilesAreRefusedWithTheirFileLineAndValue) {
  const std::string rect = "[[rectangles]]\ncorner = [0, 0]\ndepth = 1000\nlength = 10\nwidth = 10\nstrike = 0\n"
                           "dip = 45\nslip = 1\nrake = 0\n";
  const std::string stations = "[[stations]]\nname = \"s\"\nlist = [[0, 0]]\n";
  const bad_case cases[] = {
      {"unknown key", earth + rect + "[[rectangles]]\nlenght = 3\n", false,
       "DIR/p.toml, line 16, column 1: unknown key 'lenght' in [[rectangles]] 2; did you mean 'length'?"},
      {"missing key",
       earth + "[[rectangles]]\ncorner = [0, 0]\ndepth = 1\nlength = 1\nstrike = 0\ndip = 1\nslip = 1\nrake = 0\n",
       false, "DIR/p.toml, line 6, column 1: [[rectangles]] 1 needs 'width'"},
      {"two position forms", earth + rect + "centroid = [0, 0, 5]\n", false,
       "DIR/p.toml, line 15, column 12: 'centroid' and 'corner' in [[rectangles]] 1 contradict each other: give one "
       "position form"},
      {"trace and strike",
       earth + "[[rectangles]]\ntrace = [[0, 0], [1, 1]]\nstrike = 3\nwidth = 1\ndip = 1\nslip = 1\nrake = 0\n", false,
       "DIR/p.toml, line 8, column 10: 'strike' and 'trace' in [[rectangles]] 1 contradict each other: a trace fixes "
       "the strike and the length"},
      {"moduli in GPa", "format = 1\n[earth]\nmodel = \"homogeneous\"\nlambda = 30\nmu = 30\n", true,
       "DIR/p.toml, line 5: 'mu' in [earth] is 30 Pa, below 100000 Pa (GPa? korva takes Pa)"},
      {"velocities in km/s", "format = 1\n[earth]\nmodel = \"homogeneous\"\nvp = 6\nvs = 3.5\nrho = 2700\n", true,
       "DIR/p.toml, line 4: 'vp' in [earth] is 6 m/s, below 10 m/s (km/s? korva takes m/s)"},
      {"density in g/cm3", "format = 1\n[earth]\nmodel = \"homogeneous\"\nvp = 6000\nvs = 3500\nrho = 2.7\n", true,
       "DIR/p.toml, line 6: 'rho' in [earth] is 2.7 kg/m^3, below 100 kg/m^3 (g/cm^3? korva takes kg/m^3)"},
      {"no elastic solid", "format = 1\n[earth]\nmodel = \"homogeneous\"\nmu = 3e10\npoisson = 0.5\n", true,
       "DIR/p.toml, line 5: 'poisson' in [earth] is 0.5; no elastic solid has a Poisson's ratio outside (-1, 1/2)"},
      {"vp below vs sqrt(4/3)", "format = 1\n[earth]\nmodel = \"homogeneous\"\nvp = 4000\nvs = 3500\nrho = 2700\n",
       true,
       "DIR/p.toml, line 4: 'vp' in [earth] is 4000 m/s with vs 3500 m/s; no elastic solid has vp <= vs sqrt(4/3) (a "
       "negative bulk modulus)"},
      {"lon outside 180",
       earth + "[coordinates]\nsystem = \"geographic\"\norigin = [0, 0]\n[[stations]]\nname = \"s\"\nlist = [[0, 0], "
               "[181, 0]]\n",
       true, "DIR/p.toml, line 9: station '2' of set 's' has longitude 181; -180 to 180 degrees expected", true},
      {"a bad CSV row", earth + "[[stations]]\nname = \"s\"\nfile = \"bad.csv\"\n", false,
       "DIR/bad.csv, line 3, column 4: 2 cells, the header has 3 columns"},
      {"a repeated station name", earth + "[[stations]]\nname = \"s\"\nfile = \"twice.csv\"\n", false,
       "DIR/twice.csv, line 4, column 1: name 'A' repeats line 2"},
      {"a repeated set name", earth + stations + stations, false,
       "DIR/p.toml, line 10, column 8: station set name 's' is given twice (first at DIR/p.toml, line 7)"},
      {"unknown section", earth + "[outptu]\n", false,
       "DIR/p.toml, line 6, column 2: unknown key 'outptu' in the problem file; did you mean 'output'?"},
      {"slip given both ways", earth + rect + "strike_slip = 1\n", false,
       "DIR/p.toml, line 15, column 15: 'strike_slip' and 'slip' in [[rectangles]] 1 contradict each other: give slip "
       "and "
       "rake, or strike_slip and dip_slip"},
      {"format missing", earth.substr(11), false,
       "DIR/p.toml, line 1: no format; 'format = 1' expected at the top of a problem file"},
      {"format 2", "format = 2\n" + earth.substr(11), false,
       "DIR/p.toml, line 1, column 10: format = 2; this korva reads format = 1"},
      {"TOML syntax", earth + "[[points]\n", false,
       "DIR/p.toml, line 6, column 10: Error while parsing table header: expected ']', saw '\\n'"},
      {"wrong type", earth + rect + "opening = \"1\"\n", false,
       "DIR/p.toml, line 15, column 11: 'opening' in [[rectangles]] 1 is a string; a number expected"},
      {"point above the surface", earth + "[[points]]\nkind = \"mogi\"\nposition = [0, 0, -5]\ndV = 1\n", true,
       "DIR/p.toml, line 8: 'position' in [[points]] 1 puts the point at depth -5 m; a point source must lie below the "
       "surface (depth > 0)"},
      {"key of another kind", earth + "[[points]]\nkind = \"mogi\"\nposition = [0, 0, 5]\ndV = 1\nstrike = 3\n", false,
       "DIR/p.toml, line 10, column 10: 'strike' in [[points]] 1 does not belong to a point of kind \"mogi\""},
      {"layered with per-station depths",
       "format = 1\n[earth]\nmodel = \"layered\"\ntables = \"grn\"\n" + stations +
           "[[stations]]\nname = \"deep\"\nlist = [[0, 0]]\ndepth = 10\n",
       true,
       "DIR/p.toml, line 11: station '1' of set 'deep' lies at depth 10 m, station '1' of set 's' at 0 m; the tables "
       "of a layered model hold one observation depth (a depth per station needs Green functions at any depth)"},
      {"tables with two depths",
       earth + stations +
           "[[stations]]\nname = \"deep\"\nlist = [[0, 0]]\ndepth = 10\n[output]\nformats = [\"tables\"]\ntables = { "
           "files = { displacement = \"d\" } }\n",
       true,
       "DIR/p.toml, line 12: station '1' of set 'deep' lies at depth 10 m, station '1' of set 's' at 0 m; the classic "
       "tables hold one observation depth for all stations"},
  };
  for (const bad_case& c : cases) {
#if !KORVA_HAVE_PROJ
    if (c.needs_proj) continue;
#endif
    scratch_dir dir;
    dir.write("bad.csv", "name,x,y\nA,1,2\nB,3\n");
    dir.write("twice.csv", "name,x,y\nA,1,2\nB,3,4\nA,5,6\n");
    dir.write("p.toml", c.text);
    lines_sink notes;
    std::string got = "nothing thrown";
    bool stop = false;
    try {
      read_scene(dir.file("p.toml"), notes);
    } catch (const stop_error& e) {
      got = e.what();
      stop = true;
    } catch (const io_error& e) {
      got = e.what();
    }
    EXPECT_EQ(stop, c.stop) << c.what << ": " << got;
    std::string want = c.message;
    for (std::size_t at; (at = want.find("DIR")) != std::string::npos;) want.replace(at, 3, dir.path().string());
    EXPECT_EQ(got, want) << c.what;
  }
}

#endif

#if KORVA_HAVE_TOML && KORVA_HAVE_PROJ

// In lon, lat a position goes through the projection and an azimuth is
// turned by the convergence at its source: the same fault given in local
// metres at the projected position with the grid strike is the same
// rectangle.
TEST(ReadScene, GeographicPositionsAndAzimuths) {
  scratch_dir dir;
  dir.write("st.csv", "name,lon,lat\nN,-117,45.0899\n");
  lines_sink notes;
  dir.write("p.toml", earth + R"([coordinates]
system = "geographic"
origin = [-117, 45]
[[rectangles]]
centroid = [-115.1, 45, 5000]
length = 10000
width = 5000
strike = 0
dip = 45
slip = 1
rake = 0
[[points]]
kind = "moment_tensor"
position = [-115.1, 45, 3000]
m = [1, 0, 0, 0, 0, 0]
[[stations]]
name = "gnss"
file = "st.csv"
[[stations]]
name = "map"
grid = { lon = [-117, -116, 2], lat = [45, 46, 3] }
)");
  const scene s = read_scene(dir.file("p.toml"), notes);
  const projection p(-117, 45, "tmerc");
  double x, y;
  p.to_local(-115.1, 45, x, y);
  const double c = p.convergence(-115.1, 45);
  EXPECT_LT(c, -1); // about -1.34 degrees at 150 km east, 45 N
  const rectangle want = at_centroid(x, y, 5000, {10000, 5000, c, 45});
  const rectangle& got = s.rectangles[0].r;
  EXPECT_EQ(got.strike, c);
  EXPECT_EQ(got.xs, want.xs);
  EXPECT_EQ(got.ys, want.ys);
  // Mxx = 1 (true north) seen in grid axes: cos^2 c and cos c sin c.
  const double rad = c * std::numbers::pi / 180;
  EXPECT_NEAR(s.points[0].m[0], std::cos(rad) * std::cos(rad), 1e-15);
  EXPECT_NEAR(s.points[0].m[3], std::cos(rad) * std::sin(rad), 1e-15);
  // About 10 km due north: on the central meridian, y = 0.
  const station_set& gnss = s.station_sets[0];
  EXPECT_NEAR(gnss.y[0], 0, 1e-6);
  EXPECT_NEAR(gnss.x[0], 0.0899 * 111132.95, 0.1); // a degree of latitude at 45 N is 111132.95 m on WGS 84
  EXPECT_EQ(gnss.lon[0], -117);
  EXPECT_NEAR(gnss.convergence[0], 0, 1e-9);
  // A geographic grid: lat along x (running fastest), lon along y.
  const station_set& map = s.station_sets[1];
  EXPECT_EQ(map.lat, (std::vector<double>{45, 45.5, 46, 45, 45.5, 46}));
  EXPECT_EQ(map.lon, (std::vector<double>{-117, -117, -117, -116, -116, -116}));
  EXPECT_EQ(map.axis_x, (std::vector<double>{45, 45.5, 46}));
  // At 150 km from the central meridian the scale factor is 1 + x^2/(2 R^2),
  // about 1 + 2.8e-4: no note.
  EXPECT_TRUE(notes.lines.empty());

  // At 400 km (about 5.1 degrees east at 45 N) it is about 1 + 2e-3.
  dir.write("far.toml", earth + "[coordinates]\nsystem = \"geographic\"\norigin = [-117, 45]\n"
                                "[[stations]]\nname = \"far\"\nlist = [[-117, 45], [-111.9, 45]]\n");
  lines_sink far;
  read_scene(dir.file("far.toml"), far);
  ASSERT_EQ(far.lines.size(), 1u);
  EXPECT_NE(far.lines[0].find("scale factor runs from 1.000000 to 1.00"), std::string::npos) << far.lines[0];
}

#endif

} // namespace
} // namespace korva
