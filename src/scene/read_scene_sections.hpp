#pragma once
// The sections of a problem file, each read by a function of its own (the
// files read_scene_*.cpp), and the frame that turns the positions and
// azimuths they give into korva's local frame.

#if KORVA_HAVE_TOML

#include <optional>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "geo/projection.hpp"
#include "scene/read_scene_values.hpp"
#include "scene/scene.hpp"

namespace korva::scene_reading {

using scene_values::section;

// The file being read: its name as given, its directory (relative paths are
// taken from there) and its root table.
struct source_file {
  std::string path, directory;
  const toml::table* root = nullptr;
};

// A path as written, taken from the problem file's directory when relative.
std::string joined(const source_file& f, const std::string& path);
// The table under key of the root ([earth]), or nullptr; a reading error when
// the key holds something else.
const toml::table* table_under(const source_file& f, const char* key);
// The entries of an array of tables ([[rectangles]]); none when absent.
std::vector<const toml::table*> tables_under(const source_file& f, const char* key);
std::string shown(double v);

// Positions and azimuths into the local frame: in a local run the values as
// given; in a geographic run [lon, lat] (degrees) through the projection,
// each azimuth turned by the meridian convergence at its position.
class frame {
public:
  frame(const scene_coordinates& c, const place& where);
  bool geographic() const { return proj_.has_value(); }
  const projection& proj() const { return *proj_; }

  struct local {
    double x = 0, y = 0;
    double convergence = 0; // degrees: grid azimuth = true azimuth + convergence
  };
  // The position (a, b) given by node n of s: lon and lat checked (stop_error
  // at n's place), remembered for the scale-factor note.
  local position(const section& s, const toml::node& n, double a, double b);
  // Checks a longitude and a latitude (stop_error at p).
  static void check_lon_lat(const place& p, double lon, double lat, const std::string& what);
  // The geographic positions of the sources, for the scale-factor note.
  const std::vector<double>& lons() const { return lon_; }
  const std::vector<double>& lats() const { return lat_; }

private:
  std::optional<projection> proj_;
  std::vector<double> lon_, lat_;
};

scene_earth read_earth(const source_file& f);
scene_coordinates read_coordinates(const source_file& f, place& where);
std::vector<named_rectangle> read_rectangles(const source_file& f, frame& fr);
std::vector<scene_point> read_points(const source_file& f, frame& fr);
std::vector<station_set> read_stations(const source_file& f, frame& fr, std::vector<scene_depths>& depths);
scene_output read_output(const source_file& f);

} // namespace korva::scene_reading

#endif
