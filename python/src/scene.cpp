// Problem files: korva.load reads one through the library's reader into
// plain values (dicts of arrays, lists of names); korva.solve hands such
// values back as a scene and computes every station set through the one run
// sequence; the writers of the program write a set's results.

#include <pybind11/stl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arrays.hpp"
#include "bindings.hpp"
#include "diagnostics.hpp"
#include "interrupt.hpp"

#include "scene/read_scene.hpp"
#include "sequence/scene_run.hpp"
#include "sequence/scene_writers.hpp"
#include "sequence/transcript.hpp"

namespace korva::python {

namespace {

py::array_t<double> array_of(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// Copies the values, so the result does not depend on the Python array's lifetime. An empty
// one-dimensional array gives an empty vector, which is how a station set marks an optional column
// as absent.
std::vector<double> vector_of(const py::handle& h) {
  const contiguous_doubles a = py::cast<contiguous_doubles>(h);
  if (a.ndim() != 1) refuse("expected a one-dimensional array");
  return {a.data(), a.data() + a.size()};
}

// Columns of count values, component k at k * count, as rows (count, K).
py::array_t<double> rows_of_columns(const std::vector<double>& c, std::int64_t count, int k_count) {
  py::array_t<double> a({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(k_count)});
  double* v = a.mutable_data();
  // With count = 4 and k_count = 3, component 1 of station 2 is read from c[1 * 4 + 2] = c[6] and
  // written to v[2 * 3 + 1] = v[7]. c must hold at least count * k_count values; nothing here
  // checks that.
  for (std::int64_t i = 0; i < count; ++i)
    for (int k = 0; k < k_count; ++k) v[i * k_count + k] = c[static_cast<std::size_t>(k * count + i)];
  return a;
}

// The inverse of rows_of_columns: rows (count, k_count) from Python become columns with component
// k starting at k * count. The shape is checked first because the loop indexes the raw data
// without bounds; name only serves the message.
std::vector<double> columns_of_rows(const py::handle& h, std::int64_t count, int k_count, const char* name) {
  const contiguous_doubles a = py::cast<contiguous_doubles>(h);
  if (a.ndim() != 2 || a.shape(0) != count || a.shape(1) != k_count)
    refuse(std::string(name) + " must have shape (" + std::to_string(count) + ", " + std::to_string(k_count) + ")");
  std::vector<double> c(static_cast<std::size_t>(count * k_count));
  const double* v = a.data();
  for (std::int64_t i = 0; i < count; ++i)
    for (int k = 0; k < k_count; ++k) c[static_cast<std::size_t>(k * count + i)] = v[i * k_count + k];
  return c;
}

py::dict place_of(const place& p) {
  py::dict d;
  d["file"] = p.file;
  d["line"] = p.line;
  d["column"] = p.column;
  return d;
}

// None gives a default place, so values built in Python without a position in a file are accepted.
// A dict must have all three keys of place_of.
place place_from(const py::handle& h) {
  place p;
  if (h.is_none()) return p;
  const py::dict d = py::cast<py::dict>(h);
  p.file = py::cast<std::string>(d["file"]);
  p.line = py::cast<long>(d["line"]);
  p.column = py::cast<long>(d["column"]);
  return p;
}

// The strings are the ones form_from reads back; a new layout has to be added to both functions,
// or it returns from Python as a list.
const char* form_name(station_set::layout f) {
  switch (f) {
  case station_set::layout::list: return "list";
  case station_set::layout::file: return "file";
  case station_set::layout::grid: return "grid";
  case station_set::layout::profile: return "profile";
  }
  return "list";
}

// Any unknown string becomes a list, without an error; kind_from, in contrast, refuses unknown
// names.
station_set::layout form_from(const std::string& s) {
  if (s == "file") return station_set::layout::file;
  if (s == "grid") return station_set::layout::grid;
  if (s == "profile") return station_set::layout::profile;
  return station_set::layout::list;
}

const char* point_kind_name(scene_point::kind k) {
  switch (k) {
  case scene_point::kind::moment_tensor: return "moment_tensor";
  case scene_point::kind::double_couple: return "double_couple";
  case scene_point::kind::mogi: return "mogi";
  case scene_point::kind::opening: return "opening";
  }
  return "moment_tensor";
}

// The inverse of point_kind_name. No return follows the last line, so the function relies on
// refuse not returning.
scene_point::kind kind_from(const std::string& s) {
  if (s == "double_couple") return scene_point::kind::double_couple;
  if (s == "mogi") return scene_point::kind::mogi;
  if (s == "opening") return scene_point::kind::opening;
  if (s == "moment_tensor") return scene_point::kind::moment_tensor;
  refuse("unknown point source kind '" + s + "'");
}

// The keys are those set_from reads, so a set survives the way to Python and back. Optional
// columns that are absent go out as empty arrays, not as None.
py::dict set_dict(const station_set& s) {
  py::dict d;
  d["name"] = s.name;
  d["form"] = form_name(s.form);
  d["geographic"] = s.geographic;
  d["names"] = s.names;
  d["x"] = array_of(s.x);
  d["y"] = array_of(s.y);
  d["depth"] = array_of(s.depth);
  d["lon"] = array_of(s.lon);
  d["lat"] = array_of(s.lat);
  d["los_e"] = array_of(s.los_e);
  d["los_n"] = array_of(s.los_n);
  d["los_u"] = array_of(s.los_u);
  d["convergence"] = array_of(s.convergence);
  d["lines"] = s.lines;
  d["n_x"] = s.n_x;
  d["n_y"] = s.n_y;
  d["axis_x"] = array_of(s.axis_x);
  d["axis_y"] = array_of(s.axis_y);
  d["origin"] = s.origin;
  return d;
}

// Reads every key of set_dict and then checks the lengths against each other, since the arrays may
// have been changed or built in Python. Both solve and write_set take their sets through here.
station_set set_from(const py::dict& d) {
  station_set s;
  s.name = py::cast<std::string>(d["name"]);
  s.form = form_from(py::cast<std::string>(d["form"]));
  s.geographic = py::cast<bool>(d["geographic"]);
  s.names = py::cast<std::vector<std::string>>(d["names"]);
  s.x = vector_of(d["x"]);
  s.y = vector_of(d["y"]);
  s.depth = vector_of(d["depth"]);
  s.lon = vector_of(d["lon"]);
  s.lat = vector_of(d["lat"]);
  s.los_e = vector_of(d["los_e"]);
  s.los_n = vector_of(d["los_n"]);
  s.los_u = vector_of(d["los_u"]);
  s.convergence = vector_of(d["convergence"]);
  s.lines = py::cast<std::vector<long>>(d["lines"]);
  s.n_x = py::cast<std::int64_t>(d["n_x"]);
  s.n_y = py::cast<std::int64_t>(d["n_y"]);
  s.axis_x = vector_of(d["axis_x"]);
  s.axis_y = vector_of(d["axis_y"]);
  s.origin = py::cast<std::string>(d["origin"]);
  // The number of x values sets the station count that the other columns are measured against.
  const std::size_t n = s.x.size();
  if (s.y.size() != n || s.depth.size() != n || s.names.size() != n)
    refuse("station set '" + s.name + "': names, x, y and depth must have one value per station");
  // These columns may be left out, but each one is judged by itself: a set may have lon and lat
  // and no line of sight. A partly filled column is refused.
  for (const auto* v : {&s.lon, &s.lat, &s.los_e, &s.los_n, &s.los_u, &s.convergence})
    if (!v->empty() && v->size() != n)
      refuse("station set '" + s.name +
             "': lon, lat, los_e, los_n, los_u and convergence must be empty or have "
             "one value per station");
  // A grid with n_x = 3 and n_y = 2 needs 6 stations, 3 values in axis_x and 2 in axis_y. For the
  // other layouts n_x, n_y and the axes are taken as they come.
  if (s.form == station_set::layout::grid &&
      (s.n_x * s.n_y != static_cast<std::int64_t>(n) || s.axis_x.size() != static_cast<std::size_t>(s.n_x) ||
       s.axis_y.size() != static_cast<std::size_t>(s.n_y)))
    refuse("station set '" + s.name + "': a grid's n_x * n_y must be its station count, its axes n_x and n_y values");
  return s;
}

// Flattens the scene into plain dicts, lists and arrays with the keys that scene_from reads. A
// field added to one of the two functions has to be added to the other, or it is lost between
// loading and solving.
py::dict scene_dict(const scene& s) {
  py::dict d;
  d["path"] = s.path;
  d["directory"] = s.directory;
  d["format"] = s.format;
  py::dict earth;
  earth["model"] = s.earth.layered ? "layered" : "homogeneous";
  earth["lam"] = s.earth.elastic.lambda;
  earth["mu"] = s.earth.elastic.mu;
  earth["tables"] = s.earth.tables;
  earth["files"] = std::vector<std::string>(s.earth.table_files.begin(), s.earth.table_files.end());
  earth["where"] = place_of(s.earth.where);
  d["earth"] = earth;
  py::dict frame;
  frame["system"] = s.coordinates.geographic ? "geographic" : "local";
  frame["origin"] = py::make_tuple(s.coordinates.lon0, s.coordinates.lat0);
  frame["projection"] = s.coordinates.projection;
  d["coordinates"] = frame;

  // Ten columns, the opening last, in the order that the patches of a rectangle also use.
  py::array_t<double> values({static_cast<py::ssize_t>(s.rectangles.size()), py::ssize_t{10}});
  double* v = values.mutable_data();
  std::vector<std::string> names;
  py::list places;
  // Names, values and places are filled in the same pass, so index k means the same rectangle in
  // all three; scene_from joins them again by that index.
  for (const named_rectangle& r : s.rectangles) {
    const rectangle& q = r.r;
    const double row[10] = {q.slip, q.xs, q.ys, q.zs, q.length, q.width, q.strike, q.dip, q.rake, q.opening};
    v = std::copy_n(row, 10, v);
    names.push_back(r.name);
    places.append(place_of(r.where));
  }
  py::dict rects;
  rects["names"] = names;
  rects["values"] = values;
  rects["where"] = places;
  d["rectangles"] = rects;

  py::list points;
  // Each point carries the parameters of all kinds, whatever its own kind, so that scene_from can
  // read the same keys from every one.
  for (const scene_point& p : s.points) {
    py::dict q;
    q["name"] = p.name;
    q["kind"] = point_kind_name(p.what);
    q["position"] = py::make_tuple(p.x, p.y, p.depth);
    q["m"] = std::vector<double>(p.m.begin(), p.m.end());
    q["strike"] = p.strike;
    q["dip"] = p.dip;
    q["rake"] = p.rake;
    q["moment"] = p.moment;
    q["dv"] = p.dv;
    q["potency"] = p.potency;
    q["where"] = place_of(p.where);
    points.append(q);
  }
  d["points"] = points;

  py::list sets;
  for (const station_set& set : s.station_sets) sets.append(set_dict(set));
  d["station_sets"] = sets;

  py::dict out;
  const scene_output& o = s.output;
  out["directory"] = o.directory;
  py::list formats;
  if (o.csv) formats.append("csv");
  if (o.netcdf) formats.append("netcdf");
  if (o.geojson) formats.append("geojson");
  if (o.tables) formats.append("tables");
  out["formats"] = formats;
  // Four flags in the order displacement, strain, stress, tilt, the order scene_from and write_set
  // expect.
  out["fields"] = std::vector<bool>(o.fields.begin(), o.fields.end());
  // The line of sight is optional: None stands for an unset o.los, and scene_from leaves it unset
  // again.
  if (o.los) {
    py::dict los;
    los["heading"] = o.los->heading;
    los["incidence"] = o.los->incidence;
    los["look"] = o.los->left ? "left" : "right";
    out["los"] = los;
  } else {
    out["los"] = py::none();
  }
  out["table_files"] = std::vector<std::string>(o.table_files.begin(), o.table_files.end());
  out["input_name"] = o.input_name;
  out["where"] = place_of(o.where);
  d["output"] = out;
  return d;
}

// Rebuilds a scene from the dicts of scene_dict. The earth is read first because the reading of
// the rectangles depends on whether it is layered. The fixed-size arrays are filled by std::copy,
// which has no bound of its own, so each list's length is checked before its copy.
scene scene_from(const py::dict& d) {
  scene s;
  s.path = py::cast<std::string>(d["path"]);
  s.directory = py::cast<std::string>(d["directory"]);
  s.format = py::cast<int>(d["format"]);
  const py::dict earth = py::cast<py::dict>(d["earth"]);
  const std::string model = py::cast<std::string>(earth["model"]);
  if (model != "homogeneous" && model != "layered") refuse("earth model must be 'homogeneous' or 'layered'");
  s.earth.layered = model == "layered";
  s.earth.elastic = {py::cast<double>(earth["lam"]), py::cast<double>(earth["mu"])};
  // Only the homogeneous constants go through medium_of, as in the direct routes; for a layered
  // earth lam and mu are kept as given.
  if (!s.earth.layered) s.earth.elastic = medium_of(s.earth.elastic.lambda, s.earth.elastic.mu);
  s.earth.tables = py::cast<std::string>(earth["tables"]);
  const auto files = py::cast<std::vector<std::string>>(earth["files"]);
  if (files.size() != 5) refuse("earth files must name five tables");
  std::copy(files.begin(), files.end(), s.earth.table_files.begin());
  s.earth.where = place_from(earth["where"]);
  const py::dict frame = py::cast<py::dict>(d["coordinates"]);
  // Any system other than "geographic" counts as local.
  s.coordinates.geographic = py::cast<std::string>(frame["system"]) == "geographic";
  const auto origin = py::cast<std::pair<double, double>>(frame["origin"]);
  s.coordinates.lon0 = origin.first;
  s.coordinates.lat0 = origin.second;
  s.coordinates.projection = py::cast<std::string>(frame["projection"]);

  const py::dict rects = py::cast<py::dict>(d["rectangles"]);
  const auto names = py::cast<std::vector<std::string>>(rects["names"]);
  const contiguous_doubles values = py::cast<contiguous_doubles>(rects["values"]);
  // The flag is true for a homogeneous earth, the value the homogeneous routes pass as well.
  const std::vector<rectangle> rs = rectangles_of(values, !s.earth.layered);
  if (names.size() != rs.size()) refuse("rectangles: one name per rectangle");
  const py::list places = py::cast<py::list>(rects["where"]);
  // The list of places may be shorter than the list of rectangles: with 3 rectangles and 1 place,
  // the last two get a default place. Names, in contrast, must match one to one.
  for (std::size_t k = 0; k < rs.size(); ++k)
    s.rectangles.push_back({names[k], rs[k], k < places.size() ? place_from(places[k]) : place{}});

  for (const py::handle h : py::cast<py::list>(d["points"])) {
    const py::dict q = py::cast<py::dict>(h);
    scene_point p;
    p.name = py::cast<std::string>(q["name"]);
    p.what = kind_from(py::cast<std::string>(q["kind"]));
    const auto pos = py::cast<std::tuple<double, double, double>>(q["position"]);
    p.x = std::get<0>(pos);
    p.y = std::get<1>(pos);
    p.depth = std::get<2>(pos);
    const auto m = py::cast<std::vector<double>>(q["m"]);
    // Six components are required for every kind, also for those not given by a tensor, because
    // scene_dict writes them for each point.
    if (m.size() != 6) refuse("point source '" + p.name + "': m must have six components");
    std::copy(m.begin(), m.end(), p.m.begin());
    p.strike = py::cast<double>(q["strike"]);
    p.dip = py::cast<double>(q["dip"]);
    p.rake = py::cast<double>(q["rake"]);
    p.moment = py::cast<double>(q["moment"]);
    p.dv = py::cast<double>(q["dv"]);
    p.potency = py::cast<double>(q["potency"]);
    p.where = place_from(q["where"]);
    s.points.push_back(p);
  }
  for (const py::handle h : py::cast<py::list>(d["station_sets"]))
    s.station_sets.push_back(set_from(py::cast<py::dict>(h)));

  const py::dict out = py::cast<py::dict>(d["output"]);
  scene_output& o = s.output;
  o.directory = py::cast<std::string>(out["directory"]);
  // All four are cleared first, so that only the listed formats are on, whatever the defaults of
  // scene_output; an empty list leaves every format off.
  o.csv = o.netcdf = o.geojson = o.tables = false;
  for (const auto& f : py::cast<std::vector<std::string>>(out["formats"])) {
    if (f == "csv")
      o.csv = true;
    else if (f == "netcdf")
      o.netcdf = true;
    else if (f == "geojson")
      o.geojson = true;
    else if (f == "tables")
      o.tables = true;
    else
      refuse("unknown output format '" + f + "'");
  }
  const auto fields = py::cast<std::vector<bool>>(out["fields"]);
  if (fields.size() != 4) refuse("output fields: four flags (displacement, strain, stress, tilt)");
  std::copy(fields.begin(), fields.end(), o.fields.begin());
  // The key must be present even when there is no line of sight. A look other than "left" is read
  // as right.
  if (!out["los"].is_none()) {
    const py::dict los = py::cast<py::dict>(out["los"]);
    o.los = scene_los{py::cast<double>(los["heading"]), py::cast<double>(los["incidence"]),
                      py::cast<std::string>(los["look"]) == "left"};
  }
  const auto tables = py::cast<std::vector<std::string>>(out["table_files"]);
  if (tables.size() != 4) refuse("output table_files: four names");
  std::copy(tables.begin(), tables.end(), o.table_files.begin());
  o.input_name = py::cast<std::string>(out["input_name"]);
  o.where = place_from(out["where"]);
  return s;
}

// Turns the component columns into arrays with one row per station. A null sink leaves out nwarn
// and warnings; the other keys are set in either case.
py::dict fields_dict(const set_fields& f, const summary_sink* sink) {
  py::dict d;
  const std::int64_t n = f.count;
  d["disp"] = rows_of_columns(f.fields.disp, n, 3);
  d["strain"] = rows_of_columns(f.fields.strn, n, 6);
  d["tilt"] = rows_of_columns(f.fields.tilt, n, 2);
  d["stress"] = rows_of_columns(f.stress, n, 6);
  d["enu"] = rows_of_columns(f.enu, n, 3);
  // An empty vector means that the quantity was not formed and goes out as None; fields_from turns
  // None back into an empty vector.
  if (f.los.empty())
    d["los"] = py::none();
  else
    d["los"] = array_of(f.los);
  if (f.skipped.empty())
    d["skipped"] = py::none();
  else
    d["skipped"] = array_of(f.skipped);
  // The array is sized by the station count and filled from f.flags, which therefore must not hold
  // more than n values.
  py::array_t<std::uint32_t> flags(static_cast<py::ssize_t>(n));
  std::copy(f.flags.begin(), f.flags.end(), flags.mutable_data());
  d["flags"] = flags;
  if (sink) {
    d["nwarn"] = sink->nwarn();
    d["warnings"] = sink->kinds();
  }
  return d;
}

// The inverse of fields_dict for n stations, with n taken from the station set, so that fields
// belonging to a set of another size are refused. The warning counts are not read back.
set_fields fields_from(const py::dict& d, std::int64_t n) {
  set_fields f;
  f.count = n;
  f.fields = result_columns(n);
  f.fields.disp = columns_of_rows(d["disp"], n, 3, "disp");
  f.fields.strn = columns_of_rows(d["strain"], n, 6, "strain");
  f.fields.tilt = columns_of_rows(d["tilt"], n, 2, "tilt");
  f.stress = columns_of_rows(d["stress"], n, 6, "stress");
  f.enu = columns_of_rows(d["enu"], n, 3, "enu");
  if (!d["los"].is_none()) f.los = vector_of(d["los"]);
  // This key may be missing altogether, whereas "los" has to be there, if only as None.
  if (d.contains("skipped") && !d["skipped"].is_none()) f.skipped = vector_of(d["skipped"]);
  // forcecast accepts other number types and converts them to 32-bit flags; c_style makes the data
  // contiguous, which the pointer range below needs.
  const auto flags = py::cast<py::array_t<std::uint32_t, py::array::forcecast | py::array::c_style>>(d["flags"]);
  if (flags.size() != n) refuse("flags: one per station");
  f.flags.assign(flags.data(), flags.data() + n);
  // Empty is allowed for both, as they are optional; otherwise their length must equal the station
  // count.
  for (const auto* v : {&f.los, &f.skipped})
    if (!v->empty() && static_cast<std::int64_t>(v->size()) != n) refuse("los and skipped: one value per station");
  return f;
}

// The file is read without the interpreter, so no Python object may be touched in that block. The
// dict is built after it, and the messages gathered in the sink are returned with it as "notes".
py::dict load(const std::string& path) {
  summary_sink sink;
  scene s;
  {
    py::gil_scoped_release free;
    s = read_scene(path, sink);
  }
  py::dict d = scene_dict(s);
  d["notes"] = sink.lines();
  return d;
}

// Works in three steps: the dicts become a scene while the interpreter is held, the computation
// runs without it, and the results become dicts once it is held again. s and r live outside the
// block because they are used on both sides of it.
py::list solve(const py::dict& problem) {
  const scene s = scene_from(problem);
  summary_sink sink;
  scene_solution r;
  {
    // Declared before the release, so it is set up and torn down with the interpreter held, while
    // the objects declared after the release are destroyed before the interpreter is taken back.
    interruption stop;
    py::gil_scoped_release free;
    transcript_counts counts;
    transcript lines(sink, counts);
    // The earth is prepared once and shared by all station sets of the scene.
    const earth e = prepare_scene_earth(s, lines);
    r = solve_scene(s, e, lines);
    // The transcript is closed before the sink is read below, so that the counts are complete by
    // then.
    lines.close();
  }
  py::list sets;
  // All sets share one sink, so nwarn and warnings are the totals of the whole run, repeated in
  // every set's dict, not counts per set.
  for (const set_fields& f : r.sets) sets.append(fields_dict(f, &sink));
  return sets;
}

// Takes the set and its fields as separate dicts, as load and solve give them, and checks both
// again before anything is written, since they may have been changed in Python.
void write_set(const std::string& format, const std::string& path, const py::dict& set, const py::dict& fields,
               const std::vector<bool>& which) {
  const station_set s = set_from(set);
  const set_fields f = fields_from(fields, s.size());
  if (which.size() != 4) refuse("fields: four flags (displacement, strain, stress, tilt)");
  // The size check above has to come first: the four elements are read without bounds.
  const std::array<bool, 4> w{which[0], which[1], which[2], which[3]};
  // Released only after the last Python value has been converted; the release then lasts until the
  // function returns, also when writing throws.
  py::gil_scoped_release free;
  write_station_set(format, path, s, f, w);
}

} // namespace

// The py::arg names are the keywords Python callers may use, so renaming one changes the
// interface.
void bind_scene(py::module_& m) {
  m.def("load_problem", &load, py::arg("path"));
  m.def("solve_problem", &solve, py::arg("problem"));
  m.def("write_station_set", &write_set, py::arg("format"), py::arg("path"), py::arg("set"), py::arg("fields"),
        py::arg("which"));
}

} // namespace korva::python
