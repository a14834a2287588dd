/*
 * Turns a solved scene into files, in two stages. The list of paths is built first, from the scene
 * alone; the writing later takes its paths from that list by position, so both stages must walk
 * the station sets and the output switches in the same order. The station files and the GeoJSON go
 * into place as one group, and the four tables, which hold the stations of all sets joined end to
 * end, follow through their own writer. The writing of a single set by format name stands apart
 * from the plan.
 */
#include "sequence/scene_writers.hpp"

#include <filesystem>
#include <memory>
#include <vector>

#include "base/errors.hpp"
#include "base/replace_set.hpp"
#include "geo/projection.hpp"
#include "output/geojson.hpp"
#include "output/result_tables.hpp"
#include "output/station_csv.hpp"
#include "output/station_netcdf.hpp"

namespace korva {

namespace {

// The path operator / lets an absolute name replace the directory. An empty name would give the
// directory itself, so optional names are tested before the call.
std::string in_directory(const std::string& directory, const std::string& name) {
  return (std::filesystem::path(directory) / name).string();
}

// Drops the directories and only the last extension: runs/a.b.toml gives a.b.
std::string stem_of(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Indexed like the scene's table_files, so the order here must stay that of the names.
const char* table_role[4] = {"the displacement table", "the strain table", "the stress table", "the tilt table"};

// The stations of every set, one after another, for the tables.
struct joined_sets {
  // Parallel to the rows of fields: x[i] and y[i] belong to row i.
  std::vector<double> x, y;
  result_columns fields;
};

// Needs one entry in r.sets per station set, in the same order, with as many rows as the set has
// stations.
joined_sets join_sets(const scene& s, const scene_solution& r) {
  joined_sets j;
  std::int64_t n = 0;
  for (const station_set& set : s.station_sets) n += set.size();
  j.fields = result_columns(n);
  const results_view out = j.fields.view();
  // Runs on across the sets while i restarts: with sets of 2 and 3 stations, station 0 of the
  // second set lands in row 2 of 5.
  std::int64_t at = 0;
  for (std::size_t k = 0; k < s.station_sets.size(); ++k) {
    const station_set& set = s.station_sets[k];
    const const_results_view in = r.sets[k].fields.view();
    for (std::int64_t i = 0; i < set.size(); ++i, ++at) {
      j.x.push_back(set.x[static_cast<std::size_t>(i)]);
      j.y.push_back(set.y[static_cast<std::size_t>(i)]);
      // Stresses are not copied; the table writer is handed the elastic constants along with these
      // columns.
      for (int c = 0; c < 3; ++c) out.disp(at, c) = in.disp(i, c);
      for (int c = 0; c < 6; ++c) out.strn(at, c) = in.strn(i, c);
      for (int c = 0; c < 2; ++c) out.tilt(at, c) = in.tilt(i, c);
    }
  }
  return j;
}

// The tables take one depth for all their stations. Outside the layered model it is that of the
// first station in the first set that has any; with no stations at all, the solution's own value
// is used.
double tables_depth(const scene& s, const scene_solution& r) {
  if (s.earth.layered) return r.tables_depth;
  for (const station_set& set : s.station_sets)
    if (set.size() > 0) return set.depth.front();
  return r.tables_depth;
}

void write_tables_of(const scene& s, const scene_plan& plan, const scene_solution& r,
                     std::vector<std::string>& written) {
  table_request t;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string& name = s.output.table_files[k];
    t.selected[k] = !name.empty();
    // Must build the same path as the plan does, since the check before computing was made on that
    // one.
    if (t.selected[k]) t.path[k] = in_directory(s.output.directory, name);
  }
  t.input_name = s.output.input_name;
  t.reads = plan.reads;
  const joined_sets j = join_sets(s, r);
  const auto n = static_cast<std::int64_t>(j.x.size());
  // Swallows the table writer's messages, so a scene run shows none of them; failures still arrive
  // as exceptions.
  struct quiet final : diagnostics_sink {
    void line(std::string_view) override {}
    void report(diag, std::int64_t) override {}
  } lines;
  write_tables(t, station_arrays(j.x.data(), j.y.data(), n), j.fields.view(), n, tables_depth(s, r), r.elastic, lines);
  // Reached only when the writer has returned, so a throw adds no table to the list.
  for (std::size_t k = 0; k < 4; ++k)
    if (t.selected[k]) written.push_back(t.path[k]);
}

std::vector<geojson_rectangle> geojson_rectangles(const scene& s) {
  std::vector<geojson_rectangle> v;
  for (const named_rectangle& r : s.rectangles) v.push_back({r.name, r.r});
  return v;
}

std::vector<geojson_point> geojson_points(const scene& s) {
  std::vector<geojson_point> v;
  for (const scene_point& p : s.points) {
    // The kind and the values start empty and are filled by the switch; a new kind of point needs
    // a case here to get them.
    geojson_point g{p.name, {}, p.x, p.y, p.depth, {}};
    switch (p.what) {
    case scene_point::kind::moment_tensor:
      g.kind = "moment_tensor";
      // The six components are stored as xx, yy, zz, xy, yz, zx, the order in which the run builds
      // its tensors; m[5] is therefore zx, not xz after xy.
      g.values = {{"mxx", p.m[0]}, {"myy", p.m[1]}, {"mzz", p.m[2]}, {"mxy", p.m[3]}, {"myz", p.m[4]}, {"mzx", p.m[5]}};
      break;
    case scene_point::kind::double_couple:
      g.kind = "double_couple";
      g.values = {{"moment", p.moment}, {"strike", p.strike}, {"dip", p.dip}, {"rake", p.rake}};
      break;
    case scene_point::kind::mogi:
      g.kind = "mogi";
      g.values = {{"dV", p.dv}};
      break;
    case scene_point::kind::opening:
      g.kind = "opening";
      g.values = {{"potency", p.potency}, {"strike", p.strike}, {"dip", p.dip}};
      break;
    }
    v.push_back(std::move(g));
  }
  return v;
}

} // namespace

// The order of writes is a contract with write_scene_outputs: per set the CSV before the NetCDF
// file, then the GeoJSON, then the tables.
scene_plan planned_files(const scene& s) {
  scene_plan plan;
  const scene_output& o = s.output;
  for (const station_set& set : s.station_sets) {
    if (o.csv)
      plan.writes.push_back(
          {"the CSV of station set '" + set.name + "'", in_directory(o.directory, set.name + ".csv")});
    if (o.netcdf)
      plan.writes.push_back(
          {"the NetCDF file of station set '" + set.name + "'", in_directory(o.directory, set.name + ".nc")});
  }
  if (o.geojson)
    plan.writes.push_back({"the sources' GeoJSON", in_directory(o.directory, stem_of(s.path) + ".geojson")});
  if (o.tables)
    for (std::size_t k = 0; k < 4; ++k)
      if (!o.table_files[k].empty())
        plan.writes.push_back({table_role[k], in_directory(o.directory, o.table_files[k])});

  plan.reads.push_back({"the problem file", s.path});
  // Only a set that came from a file has an origin to protect from being overwritten.
  for (const station_set& set : s.station_sets)
    if (set.form == station_set::layout::file)
      plan.reads.push_back({"the station file of set '" + set.name + "'", set.origin});
  if (!s.earth.store.empty()) plan.reads.push_back({"the Green-function store", s.earth.store});
  if (s.earth.layered) {
    static const char* what[5] = {"the strike-slip Green function table", "the dip-slip Green function table",
                                  "the clvd Green function table", "the explosion table", "the source constants"};
    // Every named table is listed, even the last two, which the run reads only if they exist.
    for (std::size_t k = 0; k < 5; ++k)
      if (!s.earth.table_files[k].empty())
        plan.reads.push_back({what[k], in_directory(s.earth.tables, s.earth.table_files[k])});
  }
  return plan;
}

void write_station_set(const std::string& format, const std::string& path, const station_set& set, const set_fields& f,
                       const std::array<bool, 4>& which) {
  // The format is matched exactly, so "CSV" is refused with std::invalid_argument.
  if (format == "csv")
    write_station_csv(path, set, f, which);
  else if (format == "netcdf")
    write_station_netcdf(path, set, f, which);
  else
    throw std::invalid_argument("format must be 'csv' or 'netcdf', not '" + format + "'");
}

void write_scene_outputs(const scene& s, const scene_plan& plan, const scene_solution& r,
                         std::vector<std::string>& written) {
  const scene_output& o = s.output;
  std::error_code ec;
  std::filesystem::create_directories(o.directory, ec);
  // The error code is tested, not the return value, which is also false when the directory already
  // exists.
  if (ec) throw io_error("cannot make the output directory '" + o.directory + "': " + ec.message());

  // The files of the station sets and the sources, written whole and
  // renamed into place together, at the paths of the plan: it lists them in
  // this order, and the check before computing was made on them.
  std::vector<std::unique_ptr<replacing_file>> files;
  std::size_t planned = 0;
  // Takes the next planned path. With two sets, both formats and the GeoJSON, the calls use
  // entries 0 to 4 and leave the tables' entries untouched; at() throws if the walk runs past the
  // plan.
  const auto next_file = [&]() -> replacing_file& {
    files.push_back(std::make_unique<replacing_file>(plan.writes.at(planned++).path));
    return *files.back();
  };
  for (std::size_t k = 0; k < s.station_sets.size(); ++k) {
    const station_set& set = s.station_sets[k];
    if (o.csv) write_station_csv(next_file(), set, r.sets[k], o.fields);
    if (o.netcdf) write_station_netcdf(next_file(), set, r.sets[k], o.fields);
  }
  if (o.geojson) {
    const projection frame(s.coordinates.lon0, s.coordinates.lat0, s.coordinates.projection);
    // Called for its effect: it appends the file that files.back() then names.
    next_file();
    write_geojson(*files.back(), geojson_rectangles(s), geojson_points(s),
                  [&](std::span<const double> x, std::span<const double> y, std::span<double> lon,
                      std::span<double> lat) { frame.to_geographic(x, y, lon, lat); });
  }
  // Borrowed pointers; files keeps the ownership and must outlive the replacement.
  std::vector<replacing_file*> set;
  for (const auto& f : files) set.push_back(f.get());
  // The group is empty when only tables are asked for.
  if (!set.empty()) replace_set(set);
  // Recorded after the replacement, so a throw before this leaves written as it was.
  for (const auto& f : files) written.push_back(f->path());
  if (o.tables) write_tables_of(s, plan, r, written);
}

} // namespace korva
