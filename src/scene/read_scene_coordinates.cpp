/*
 * Holds the helpers the section readers share, and the step from a file's positions to local
 * metres. read_coordinates checks the coordinates section and reports its place; a frame is built
 * from both and then converts positions one by one, keeping the geographic ones for the later
 * scale note. In a local run the frame has no projection and passes positions through.
 */
#if KORVA_HAVE_TOML

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/errors.hpp"
#include "scene/read_scene_sections.hpp"

namespace korva::scene_reading {

using scene_values::quoted;

using scene_values::check_error;
using scene_values::place_of;
using scene_values::reading_error;

// With directory 'runs', 'st.csv' becomes 'runs/st.csv'; an absolute path, or one beside a file
// named without a directory, stays as it is.
std::string joined(const source_file& f, const std::string& path) {
  const std::filesystem::path p(path);
  if (p.is_absolute() || f.directory.empty()) return path;
  return (std::filesystem::path(f.directory) / p).string();
}

const toml::table* table_under(const source_file& f, const char* key) {
  const toml::node* n = f.root->get(key);
  if (!n) return nullptr;
  if (!n->is_table())
    reading_error(place_of(f.path, *n),
                  quoted(key) + " is " + scene_values::kind_of(*n) + "; a table [" + key + "] expected");
  return n->as_table();
}

// A missing key gives an empty list, not an error. The pointers refer into f.root and are valid
// only as long as that table.
std::vector<const toml::table*> tables_under(const source_file& f, const char* key) {
  std::vector<const toml::table*> out;
  const toml::node* n = f.root->get(key);
  if (!n) return out;
  const toml::array* a = n->as_array();
  if (!a || !a->is_array_of_tables())
    reading_error(place_of(f.path, *n),
                  quoted(key) + " is " + scene_values::kind_of(*n) + "; entries [[" + key + "]] expected");
  for (const toml::node& e : *a) out.push_back(e.as_table());
  return out;
}

// Six significant digits, for messages only: 123.456789 shows as 123.457.
std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Without the section the result is the default, a local frame, and where is left untouched.
scene_coordinates read_coordinates(const source_file& f, place& where) {
  scene_coordinates c;
  const toml::table* t = table_under(f, "coordinates");
  if (!t) return c;
  const section s(*t, f.path, "[coordinates]", {"system", "origin", "projection"});
  where = s.here();
  const std::string system = s.text_if("system").value_or("local");
  if (system == "local") {
    // An origin in a local frame is an error rather than ignored, as it suggests that a geographic
    // run was meant.
    for (const char* key : {"origin", "projection"})
      if (s.has(key)) s.contradiction(key, "system", "a local frame has no origin or projection");
    return c;
  }
  if (system != "geographic") s.bad_value("system", "is \"" + system + "\"; \"local\" or \"geographic\" expected");
  c.geographic = true;
  // Longitude first, then latitude.
  const std::vector<double> o = s.numbers("origin", 2);
  frame::check_lon_lat(s.at("origin"), o[0], o[1], "the origin");
  c.lon0 = o[0];
  c.lat0 = o[1];
  c.projection = s.text_if("projection").value_or("tmerc");
  if (c.projection.empty()) s.bad_value("projection", "is empty; \"tmerc\" or a PROJ definition expected");
  where = s.at("projection");
  return c;
}

// proj_ stays empty for a local frame, which is what position tests. A stop_error from the
// projection is raised again with its place in the file.
frame::frame(const scene_coordinates& c, const place& where) {
  if (!c.geographic) return;
  try {
    proj_.emplace(c.lon0, c.lat0, c.projection);
  } catch (const stop_error& e) {
    check_error(where, e.what());
  }
}

// The ranges include their ends; the negated form also refuses NaN, which fails every comparison.
void frame::check_lon_lat(const place& p, double lon, double lat, const std::string& what) {
  if (!(lon >= -180 && lon <= 180))
    check_error(p, what + " has longitude " + shown(lon) + "; -180 to 180 degrees expected");
  if (!(lat >= -90 && lat <= 90)) check_error(p, what + " has latitude " + shown(lat) + "; -90 to 90 degrees expected");
}

frame::local frame::position(const section& s, const toml::node& n, double a, double b) {
  if (!proj_) return {a, b, 0};
  const place p = place_of(s.file(), n);
  check_lon_lat(p, a, b, "the position [" + shown(a) + ", " + shown(b) + "] in " + s.title());
  local l;
  proj_->to_local(a, b, l.x, l.y);
  l.convergence = proj_->convergence(a, b);
  if (!std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.convergence))
    check_error(p, "the projection cannot project the position [" + shown(a) + ", " + shown(b) + "] in " + s.title());
  // Recorded only after all checks have passed, and in pairs, so lon_ and lat_ keep the same
  // length.
  lon_.push_back(a);
  lat_.push_back(b);
  return l;
}

} // namespace korva::scene_reading

#endif
