/*
 * Turns a TOML problem file into a scene. The text is parsed and its format number checked, then
 * the sections are read in a fixed order, coordinates before the sources and stations, because
 * these are placed through the frame built from them. Checks that span several sections, such as
 * one common station depth, run last on the filled scene. A build without toml++ gets a
 * stand-alone read_scene that only throws.
 */
#include "scene/read_scene.hpp"
#include "base/errors.hpp"

#if KORVA_HAVE_TOML

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene/read_scene_sections.hpp"

namespace korva {

namespace {

using namespace scene_reading;
using scene_values::check_error;
using scene_values::place_of;
using scene_values::reading_error;

// Reads the whole text first, so that failures of the file (io_error) stay apart from errors of
// syntax, which carry line and column. reading_error must not return: there is no table to give
// back after it.
toml::table parse(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw io_error(path + ": cannot be read (no such file, or no permission)");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw io_error(path + ": cannot be read");
  try {
    return toml::parse(text.str(), path);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    reading_error({path, static_cast<long>(b.line), static_cast<long>(b.column)}, std::string(e.description()));
  }
}

void check_format(const source_file& f) {
  const toml::node* n = f.root->get("format");
  if (!n) reading_error({f.path, 1, 0}, "no format; 'format = 1' expected at the top of a problem file");
  // Only a TOML integer counts: 1.0 or "1" is refused as 2 is, with the value shown in the
  // message.
  const std::optional<std::int64_t> v = n->is_integer() ? n->value<std::int64_t>() : std::nullopt;
  if (!v || *v != 1) {
    std::ostringstream shown;
    n->visit([&](auto&& value) { shown << value; });
    reading_error(place_of(f.path, *n), "format = " + shown.str() + "; this korva reads format = 1");
  }
}

// The depth of every station of a layered run is the tables' one observation
// depth: stations at different depths cannot all be at it. Whether that depth
// is the tables' own is known once the tables are read; the run checks it.
void check_one_depth(const scene& s, const char* why) {
  // The set holding the first station met; sets without stations are passed over, so
  // first->depth[0] exists once this is set.
  const station_set* first = nullptr;
  for (std::size_t k = 0; k < s.station_sets.size(); ++k) {
    const station_set& set = s.station_sets[k];
    for (std::size_t i = 0; i < set.depth.size(); ++i) {
      if (!first) {
        first = &set;
        continue;
      }
      // An exact comparison without tolerance: 0 and 1e-9 m are different depths.
      if (set.depth[i] == first->depth[0]) continue;
      const place p = set.lines.empty() ? s.station_depths[k].where : place{set.origin, set.lines[i], 0};
      check_error(p, "station '" + set.names[i] + "' of set '" + set.name + "' lies at depth " + shown(set.depth[i]) +
                         " m, station '" + first->names[0] + "' of set '" + first->name + "' at " +
                         shown(first->depth[0]) + " m; " + why);
    }
  }
}

void check_tables_output(const scene& s) {
  // Stands before the return below, since geojson may be asked for without the classic tables.
  if (s.output.geojson && !s.coordinates.geographic)
    reading_error(s.output.where, "\"geojson\" in formats needs a geographic run (GeoJSON positions are lon, lat)");
  if (!s.output.tables) return;
  if (s.coordinates.geographic)
    check_error(s.output.where, "the classic tables ('tables' in formats) take local metres; this run is geographic");
  check_one_depth(s, "the classic tables hold one observation depth for all stations");
}

// The flat model measures lengths on the projection's plane: a length there
// is k times the length on the ellipsoid, k the point scale factor.
void note_scale(const frame& fr, const scene& s, diagnostics_sink& notes) {
  // Starts from the positions the frame recorded while sources were read; the stations' own are
  // added below.
  std::vector<double> lon = fr.lons(), lat = fr.lats();
  for (const station_set& set : s.station_sets) {
    lon.insert(lon.end(), set.lon.begin(), set.lon.end());
    lat.insert(lat.end(), set.lat.begin(), set.lat.end());
  }
  // minmax_element on an empty range would give an end iterator, which must not be dereferenced.
  if (lon.empty()) return;
  std::vector<double> k(lon.size());
  fr.proj().scale_factor(lon, lat, k);
  const auto [lo, hi] = std::minmax_element(k.begin(), k.end());
  const double error = std::max(std::fabs(*lo - 1), std::fabs(*hi - 1));
  // A factor of 0.9996 is off by 0.0004 and gives no note; 1.0025 gives one saying 0.25 %. Written
  // negated so that a NaN also returns.
  if (!(error > 1e-3)) return;
  char text[200];
  std::snprintf(text, sizeof text,
                " ... note: the projection's scale factor runs from %.6f to %.6f across the scene: lengths in the "
                "flat model are off by up to %.2g %% ...",
                *lo, *hi, 100 * error);
  notes.line(text);
}

} // namespace

// root must outlive f, which keeps a pointer to it. note_scale has to follow the reading of
// rectangles and points, which fill the frame's list of positions.
scene read_scene(const std::string& path, diagnostics_sink& notes) {
  const toml::table root = parse(path);
  source_file f{path, std::filesystem::path(path).parent_path().string(), &root};
  section(root, path, "the problem file",
          {"format", "earth", "coordinates", "rectangles", "points", "stations", "output"});
  check_format(f);

  scene s;
  s.path = path;
  s.directory = f.directory;
  s.format = 1;
  s.earth = read_earth(f);
  place frame_place;
  s.coordinates = read_coordinates(f, frame_place);
  frame fr(s.coordinates, frame_place);
  s.rectangles = read_rectangles(f, fr);
  s.points = read_points(f, fr);
  s.station_sets = read_stations(f, fr, s.station_depths);
  s.output = read_output(f);

  if (s.earth.layered && s.earth.store.empty()) // a store has every depth
    check_one_depth(s, "the tables of a layered model hold one observation depth (a depth per station needs Green "
                       "functions at any depth)");
  check_tables_output(s);
  if (fr.geographic()) note_scale(fr, s, notes);
  return s;
}

} // namespace korva

#else

namespace korva {

// Same signature as the reader above, so callers compile and link unchanged.
scene read_scene(const std::string&, diagnostics_sink&) {
  throw io_error("korva: problem files need toml++, which this build lacks (Debian: libtomlplusplus-dev)");
}

} // namespace korva

#endif
