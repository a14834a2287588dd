/*
 * Reads the [[stations]] entries into station sets, from a station file, a list, a grid or a
 * profile. Each reader fills lon and lat in a geographic run and x and y in a local one; to_local
 * then checks and projects the geographic sets, so that x and y are filled in both. Names have to
 * exist before that step, because its messages use them. An empty lines vector means the set did
 * not come from a station file, and errors then point at the entry itself.
 */
#if KORVA_HAVE_TOML

#include <climits>
#include <cmath>
#include <map>

#include "base/errors.hpp"
#include "input/problem.hpp"
#include "scene/read_scene_sections.hpp"
#include "scene/station_file.hpp"

namespace korva::scene_reading {

using scene_values::quoted;

namespace {

using scene_values::check_error;
using scene_values::place_of;
using scene_values::reading_error;

// Counts lon in a geographic set because x is still empty at this point: the projection follows
// later. The coordinates must be in place before the call.
void numbered(station_set& set) {
  set.names.resize(set.geographic ? set.lon.size() : set.x.size());
  for (std::size_t i = 0; i < set.names.size(); ++i) set.names[i] = std::to_string(i + 1);
}

// A line of a grid or a profile's count: [first, last, n].
struct axis {
  double first = 0, last = 0;
  int n = 0;
};

// Reads an entry such as [0, 100, 11]. The size is tested before the third element is touched, and
// a count written 11.0 is refused because it is not an integer.
axis axis_of(const section& g, const char* key) {
  const toml::array& a = g.array(key);
  if (a.size() != 3 || !a.get(2)->is_integer())
    g.bad_value(key, "is not [first, last, n] (two numbers and an integer count)");
  const double first = g.number_at(*a.get(0), quoted(key) + " (first)");
  const double last = g.number_at(*a.get(1), quoted(key) + " (last)");
  const std::int64_t n = *a.get(2)->value<std::int64_t>();
  // The upper bound keeps the cast to int below within range.
  if (n < 1 || n > INT_MAX) g.refuse(key, "has " + std::to_string(n) + " points; at least 1 expected");
  return {first, last, static_cast<int>(n)};
}

// Points i step + first of a line must be numbers: ends far apart would give
// an infinite step.
void check_finite_line(const section& s, const char* key, const axis& a) {
  // One point has no step, and the division by n - 1 would be by zero. Ends of -1e308 and 1e308
  // differ by more than a double holds, so the step becomes infinite and is refused.
  const double step = a.n > 1 ? (a.last - a.first) / (a.n - 1) : 0.0;
  if (!std::isfinite(step) || !std::isfinite((a.n - 1) * step + a.first))
    s.refuse(key, "runs from " + shown(a.first) + " to " + shown(a.last) + " with points beyond the range of a double");
}

void read_grid(const section& s, bool geographic, station_set& set) {
  // The accepted keys follow the kind of run, so a lon, lat grid is not taken in a local run, nor
  // an x, y grid in a geographic one.
  const section g = geographic ? s.sub("grid", {"lon", "lat"}) : s.sub("grid", {"x", "y"});
  // Geographic grids run along lat (korva's x, north) and lon (y, east).
  const char* kx = geographic ? "lat" : "x";
  const char* ky = geographic ? "lon" : "y";
  const axis ax = axis_of(g, kx), ay = axis_of(g, ky);
  check_finite_line(g, kx, ax);
  check_finite_line(g, ky, ay);
  // Each count fits an int but the product may not: 50000 by 50000 is 2.5e9, above 2147483647. It
  // is therefore formed in long long, as n_x * n_y must fit an int afterwards.
  if (static_cast<long long>(ax.n) * ay.n > INT_MAX)
    g.refuse(kx, "and '" + std::string(ky) + "' make " + std::to_string(static_cast<long long>(ax.n) * ay.n) +
                     " stations; at most " + std::to_string(INT_MAX) + " expected");
  set.form = station_set::layout::grid;
  set.n_x = ax.n;
  set.n_y = ay.n;
  std::vector<double> a, b;
  grid_points(ax.n, ax.first, ax.last, ay.n, ay.first, ay.last, a, b);
  std::vector<double> unused;
  // With a count of 1 on the other side the same routine yields one axis by itself. In a
  // geographic run these axes hold degrees and are not projected by to_local.
  grid_points(ax.n, ax.first, ax.last, 1, 0, 0, set.axis_x, unused);
  grid_points(1, 0, 0, ay.n, ay.first, ay.last, unused, set.axis_y);
  if (geographic) {
    // The first coordinate runs along x, north, so it is the latitude here; a list or a profile
    // puts the longitude first.
    set.lat = std::move(a);
    set.lon = std::move(b);
  } else {
    set.x = std::move(a);
    set.y = std::move(b);
  }
}

void read_profile(const section& s, bool geographic, station_set& set) {
  const section p = s.sub("profile", {"start", "end", "n"});
  const std::vector<double> a = p.numbers("start", 2), b = p.numbers("end", 2);
  const std::int64_t n = p.integer("n");
  if (n < 1 || n > INT_MAX) p.refuse("n", "is " + std::to_string(n) + "; at least 1 point expected");
  // Each coordinate is tested as a line of its own with n points. The test on n above has to come
  // first, as it makes the casts valid.
  check_finite_line(p, "start", {a[0], b[0], static_cast<int>(n)});
  check_finite_line(p, "start", {a[1], b[1], static_cast<int>(n)});
  set.form = station_set::layout::profile;
  // The pairs are written [lon, lat] or [x, y], so the first number goes to lon or x.
  std::vector<double>& first = geographic ? set.lon : set.x;
  std::vector<double>& second = geographic ? set.lat : set.y;
  profile_points(a[0], a[1], b[0], b[1], static_cast<int>(n), first, second);
}

void read_list(const section& s, bool geographic, station_set& set) {
  set.form = station_set::layout::list;
  const toml::array& a = s.array("list");
  std::vector<double>& first = geographic ? set.lon : set.x;
  std::vector<double>& second = geographic ? set.lat : set.y;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The station number in the message counts from 1, like the names that numbered gives later.
    const std::vector<double> p = s.numbers_at(*a.get(i), "'list' (station " + std::to_string(i + 1) + ")", 2);
    first.push_back(p[0]);
    second.push_back(p[1]);
  }
  // Empty lines tell to_local to place errors at the set's entry.
  set.lines.clear();
}

// The depth passed in is the set's own or 0, and from says which; both give way to depths found in
// the file.
void read_file(const source_file& f, const section& s, bool geographic, station_set& set, double depth,
               scene_depths& from) {
  const std::string path = joined(f, s.text("file"));
  station_columns c = read_station_file(path);
  // Columns of the other kind are refused, not converted.
  if (c.geographic != geographic)
    reading_error(s.at("file"), "station file '" + path + "' gives " + (c.geographic ? "lon, lat" : "x, y") + " in a " +
                                    (geographic ? "geographic" : "local") + " run; " +
                                    (geographic ? "lon, lat" : "x, y") + " columns expected");
  set.form = station_set::layout::file;
  // Replaces the place of the entry with the file's path, which to_local joins with the line
  // numbers to point at a single station.
  set.origin = path;
  set.names = std::move(c.names);
  set.lines = std::move(c.lines);
  (geographic ? set.lon : set.x) = std::move(c.a);
  (geographic ? set.lat : set.y) = std::move(c.b);
  // Every station first gets the set's depth, which a value in the file then replaces. With a set
  // depth of 100, a column holding 5 and NaN gives 5 and 100.
  set.depth.assign(set.names.size(), depth);
  if (c.has_depth) {
    bool any = false;
    for (std::size_t i = 0; i < c.depth.size(); ++i) {
      // A NaN stands for a station without a depth of its own. It has to be skipped before the
      // sign test, which it would pass.
      if (std::isnan(c.depth[i])) continue;
      if (c.depth[i] < 0)
        check_error({path, set.lines[i], 0}, "station '" + set.names[i] + "' has depth " + shown(c.depth[i]) +
                                                 " m; a depth >= 0 (positive down) expected");
      set.depth[i] = c.depth[i];
      any = true;
    }
    // The file counts as the origin of the depths once a single station has its own; a column of
    // nothing but NaN leaves the origin unchanged.
    if (any) from = {scene_depths::from::file, {path, 0, 0}};
  }
  if (c.has_los) {
    set.los_e = std::move(c.los_e);
    set.los_n = std::move(c.los_n);
    set.los_u = std::move(c.los_u);
  }
}

// Geographic sets: lon and lat checked (each station at its file line, or the
// set's entry), then projected with the convergence at every station.
void to_local(const section& s, const frame& fr, station_set& set) {
  // In a local run x and y are final as read, and there is nothing to check or turn.
  if (!fr.geographic()) return;
  for (std::size_t i = 0; i < set.lon.size(); ++i) {
    const place p = set.lines.empty() ? s.here() : place{set.origin, set.lines[i], 0};
    // All positions are checked before any is projected, so the first bad station in the order of
    // the set is the one reported.
    frame::check_lon_lat(p, set.lon[i], set.lat[i], "station '" + set.names[i] + "' of set '" + set.name + "'");
  }
  set.x.resize(set.lon.size());
  set.y.resize(set.lon.size());
  set.convergence.resize(set.lon.size());
  fr.proj().to_local(set.lon, set.lat, set.x, set.y);
  fr.proj().convergence(set.lon, set.lat, set.convergence);
  // A longitude and latitude may pass the range check and still have no finite image, so the
  // results are tested too.
  for (std::size_t i = 0; i < set.x.size(); ++i)
    if (!std::isfinite(set.x[i]) || !std::isfinite(set.y[i]))
      check_error(set.lines.empty() ? s.here() : place{set.origin, set.lines[i], 0},
                  "the projection cannot project station '" + set.names[i] + "' of set '" + set.name + "' at [" +
                      shown(set.lon[i]) + ", " + shown(set.lat[i]) + "]");
}

} // namespace

// Appends one entry to depths for each set returned, in the same order; if depths starts out
// empty, an index serves both vectors.
std::vector<station_set> read_stations(const source_file& f, frame& fr, std::vector<scene_depths>& depths) {
  std::vector<station_set> out;
  std::map<std::string, place> names;
  int number = 0;
  for (const toml::table* t : tables_under(f, "stations")) {
    ++number;
    const section s(*t, f.path, "[[stations]] " + std::to_string(number),
                    {"name", "file", "list", "grid", "profile", "depth"});
    station_set set;
    set.name = s.text("name");
    if (set.name.empty()) s.bad_value("name", "is empty; a set's name names its files");
    // emplace keeps the first entry, so on a repeat "it" gives the place where the name was first
    // used.
    const auto [it, fresh] = names.emplace(set.name, s.at("name"));
    if (!fresh)
      reading_error(s.at("name"), "station set name '" + set.name + "' is given twice (first at " +
                                      scene_values::where(it->second, false) + ")");
    set.geographic = fr.geographic();
    set.origin = scene_values::where(s.here(), false);
    const double depth = s.number_if("depth").value_or(0);
    if (depth < 0) s.refuse("depth", "is " + shown(depth) + " m; a depth >= 0 (positive down) expected");
    // Records where the depths come from: the depth key or the default for now, which read_file
    // may change to the file.
    scene_depths from{s.has("depth") ? scene_depths::from::set_depth : scene_depths::from::default_depth,
                      s.at("depth")};

    const std::string form = s.one_of({"file", "list", "grid", "profile"}, "station form");
    if (form == "file") {
      read_file(f, s, set.geographic, set, depth, from);
    } else {
      if (form == "list")
        read_list(s, set.geographic, set);
      else if (form == "grid")
        read_grid(s, set.geographic, set);
      else
        read_profile(s, set.geographic, set);
      // The three forms without names of their own get numbers. The depths below are sized by
      // these names, so the order matters.
      numbered(set);
      set.depth.assign(set.names.size(), depth);
    }
    to_local(s, fr, set);
    out.push_back(std::move(set));
    depths.push_back(from);
  }
  return out;
}

} // namespace korva::scene_reading

#endif
