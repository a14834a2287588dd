#pragma once
// A problem as a problem file (TOML) states it: the earth model, the frame,
// named rectangles and point sources, named station sets and the outputs,
// every position already in korva's local frame (x north, y east, z down, m)
// and every azimuth a grid azimuth. read_scene (scene/read_scene.hpp) builds
// it and checks it; the run (sequence/scene_run.hpp) computes it.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/medium.hpp"
#include "model/rectangle.hpp"
#include "model/station_set.hpp"

namespace korva {

// Where a value was given, for messages: "FILE, line L[, column C]".
struct place {
  std::string file;
  long line = 0;
  long column = 0;
};

struct scene_earth {
  bool layered = false;
  // Homogeneous model: the constants, from whichever form the file used.
  medium elastic{};
  // Layered model: the table directory (absolute, or relative to the current
  // directory once joined with the problem file's directory) and the file
  // names: strike-slip, dip-slip, clvd, explosion ("" when absent), source
  // constants ("" when absent).
  std::string tables;
  std::array<std::string, 5> table_files{};
  // Layered model from a Green-function store (korva-grn --store) instead of
  // tables: its path (joined as tables is; "" for tables), and whether the
  // parts of the rectangles in a station's layer take the exact near field
  // (near_field = "exact", the default with a store) or the sum ("sum").
  std::string store;
  bool exact_near_field = true;
  // Layered model: whether a run whose tables leave out pairs (sources
  // outside their depths, stations beyond their last distance) stops before
  // computing (strict = true, the default) or computes and flags the
  // stations 'partial' (false).
  bool strict = true;
  place where;
};

struct scene_coordinates {
  bool geographic = false;
  double lon0 = 0, lat0 = 0;        // origin, degrees (geographic)
  std::string projection = "tmerc"; // "tmerc" or a PROJ definition
};

struct named_rectangle {
  std::string name;
  rectangle r; // korva's reference corner, grid azimuths
  place where;
};

struct scene_point {
  enum class kind { moment_tensor, double_couple, mogi, opening };
  std::string name;
  kind what = kind::moment_tensor;
  double x = 0, y = 0, depth = 0; // m
  // moment_tensor: x north, y east, z down, N m (m_rtp already turned)
  std::array<double, 6> m{}; // Mxx, Myy, Mzz, Mxy, Myz, Mzx
  // double_couple (moment N m), opening (potency m^3): the plane, grid azimuth
  double strike = 0, dip = 0, rake = 0, moment = 0;
  double dv = 0;      // mogi: volume change, m^3
  double potency = 0; // opening: m^3
  place where;
};

struct scene_los {
  double heading = 0;   // flight direction, degrees clockwise from north (true)
  double incidence = 0; // degrees from the vertical at the ground
  bool left = false;    // a left-looking radar
};

struct scene_output {
  std::string directory; // joined with the problem file's directory
  bool csv = true, netcdf = false, geojson = false, tables = false;
  // displacement, strain, stress, tilt
  std::array<bool, 4> fields{true, true, true, true};
  std::optional<scene_los> los;
  // [output.tables]: the file names of the four tables ("" = not written) and
  // line 2's text.
  std::array<std::string, 4> table_files{};
  std::string input_name;
  place where;
};

// Where one station set's depths came from: the run of a layered model
// checks them against its tables' observation depth, known only once the
// tables are read, and names this place.
struct scene_depths {
  enum class from { default_depth, set_depth, file };
  from source = from::default_depth; // the default 0, the set's depth = D, the station file's column
  place where;                       // the set's entry, its depth key, or the station file
};

struct scene {
  std::string path;      // the problem file as given
  std::string directory; // its directory: relative paths in it are taken from there
  int format = 1;
  scene_earth earth;
  scene_coordinates coordinates;
  std::vector<named_rectangle> rectangles; // patches already cut, named NAME.i.j
  std::vector<scene_point> points;
  std::vector<station_set> station_sets;
  scene_output output;
  std::vector<scene_depths> station_depths; // one per station set, in station_sets' order
};

} // namespace korva
