#include "sequence/scene_run.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/errors.hpp"
#include "base/shortest.hpp"
#include "layered/coverage.hpp"
#include "layered/discretise.hpp"
#include "layered/layered_sources.hpp"
#include "layered/superpose.hpp"
#include "okada/point_sources.hpp"
#include "output/result_tables.hpp"
#include "post/plane.hpp"
#include "post/station_values.hpp"
#include "scene/read_scene.hpp"
#include "sequence/route.hpp"
#include "sequence/scene_writers.hpp"
#include "tables/green_store.hpp"

namespace korva {

namespace {

std::string where_text(const place& p) {
  std::string t = p.file;
  if (p.line > 0) t += ", line " + std::to_string(p.line);
  return t;
}

[[noreturn]] void refuse(const place& p, const std::string& why) { throw stop_error(where_text(p) + ": " + why); }

moment_tensor tensor_of(const scene_point& p) { return {p.m[0], p.m[1], p.m[2], p.m[3], p.m[4], p.m[5]}; }

// A double couple of moment m0 on the plane (strike, dip, rake): m0 (n u + u n),
// n the plane's normal and u the slip direction.
moment_tensor double_couple_tensor(const scene_point& p) {
  const plane_vectors v = plane_from_angles({p.strike, p.dip, p.rake});
  const auto c = [&](int a, int b) { return p.moment * (v.normal[a] * v.slip[b] + v.slip[a] * v.normal[b]); };
  return {c(0, 0), c(1, 1), c(2, 2), c(0, 1), c(1, 2), c(2, 0)};
}

std::string joined(const std::string& directory, const std::string& name) {
  if (name.empty()) return {};
  return (std::filesystem::path(directory) / name).string();
}

homogeneous_earth homogeneous_model(const scene& s) {
  homogeneous_earth h;
  h.elastic = s.earth.elastic;
  h.zrec0 = 0;
  for (const named_rectangle& r : s.rectangles) h.rects.push_back(r.r);
  for (const scene_point& p : s.points) {
    switch (p.what) {
    case scene_point::kind::moment_tensor:
      add_moment_tensor(p.x, p.y, p.depth, tensor_of(p), h.elastic, h.rects);
      break;
    case scene_point::kind::double_couple:
      // A point rectangle of potency M0 / mu: dc3d0's double couple of moment
      // mu P (n u + u n).
      h.rects.push_back({p.moment / h.elastic.mu, p.x, p.y, p.depth, 0, 0, p.strike, p.dip, p.rake, 0});
      break;
    case scene_point::kind::mogi: add_mogi(p.x, p.y, p.depth, p.dv, h.elastic, h.rects); break;
    case scene_point::kind::opening:
      h.rects.push_back(point_opening(p.x, p.y, p.depth, p.potency, p.strike, p.dip));
      break;
    }
  }
  return h;
}

green_table_files table_files_of(const scene_earth& e) {
  green_table_files f;
  for (std::size_t k = 0; k < 3; ++k) f.tables[k] = joined(e.tables, e.table_files[k]);
  // The explosion table and the source constants are read when they are there.
  const std::string ex = joined(e.tables, e.table_files[3]), sc = joined(e.tables, e.table_files[4]);
  if (!ex.empty() && std::filesystem::exists(ex)) f.explosion = ex;
  if (!sc.empty() && std::filesystem::exists(sc)) f.constants = sc;
  return f;
}

layered_earth layered_model(const scene& s, diagnostics_sink& sink) {
  layered_earth e;
  e.tables = read_green_table_set(table_files_of(s.earth), sink);
  const green_tables& g = *e.tables;
  std::vector<rectangle> rects;
  for (const named_rectangle& r : s.rectangles) rects.push_back(r.r);
  try {
    check_rectangle_openings(rects, g);
    e.sources = kordisc(rects, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, sink);
    // Without the source constants a source is interpolated across an
    // interface in its depth cell: say which rectangles have such sources.
    if (g.sources.empty())
      for (std::size_t k : rectangles_in_cells(g, rects, apparent_jump_cells(g)))
        sink.line("note: rectangle '" + s.rectangles[k].name +
                  "' has point sources in a depth cell of the tables across which their values jump (an "
                  "interface); without the tables' source constants (sources.dat, korva-grn --explosion) they are "
                  "interpolated across it");
  } catch (const stop_error& x) {
    const int n = x.context ? x.context->rectangle : 0;
    if (n >= 1 && static_cast<std::size_t>(n) <= s.rectangles.size()) {
      const named_rectangle& r = s.rectangles[static_cast<std::size_t>(n - 1)];
      refuse(r.where, "rectangle '" + r.name + "':" + std::string(x.what()) +
                          (x.context && !x.context->value.empty() ? " (" + x.context->value + ")" : ""));
    }
    throw;
  }
  for (std::size_t k = 0; k < s.points.size(); ++k) {
    const scene_point& p = s.points[k];
    try {
      switch (p.what) {
      case scene_point::kind::moment_tensor:
        add_layered_tensor(p.x, p.y, p.depth, tensor_of(p), g, k + 1, e.sources, sink);
        break;
      case scene_point::kind::double_couple:
        add_layered_tensor(p.x, p.y, p.depth, double_couple_tensor(p), g, k + 1, e.sources, sink);
        break;
      case scene_point::kind::mogi: add_layered_mogi(p.x, p.y, p.depth, p.dv, g, k + 1, e.sources); break;
      case scene_point::kind::opening:
        add_layered_opening(p.x, p.y, p.depth, p.potency, p.strike, p.dip, g, k + 1, e.sources);
        break;
      }
    } catch (const stop_error& x) {
      refuse(p.where, "point source '" + p.name + "':" + std::string(x.what()));
    }
  }
  return e;
}

// The layered model from the scene's store: its tables in the
// superposition's form, the rectangles cut by the store's grid (and at its
// interfaces for the exact near field).
store_earth store_model(const scene& s, diagnostics_sink& sink) {
  if (!s.points.empty())
    refuse(s.points.front().where, "point source '" + s.points.front().name +
                                       "': point sources are not computed from a Green-function store yet (give "
                                       "tables = \"DIR\" with korva-grn --explosion's tables)");
  store_earth e;
  e.mode = s.earth.exact_near_field ? near_field::exact : near_field::sum;
  e.tables = std::make_shared<const store_tables>(read_green_store(s.earth.store, sink));
  std::vector<rectangle> rects;
  for (const named_rectangle& r : s.rectangles) rects.push_back(r.r);
  e.sources = prepare_store_sources(e.tables->depths(), rects, {}, e.mode, sink);
  return e;
}

// The depths of set k's stations in model e: in the layered model a set
// given no depth takes the tables' observation depth, and a set whose
// depths differ from it has no Green functions to take.
std::vector<double> station_depths(const scene& s, std::size_t k, const earth& e) {
  const station_set& set = s.station_sets[k];
  if (!std::holds_alternative<layered_earth>(e.model)) return set.depth;
  const double zrec0 = e.zrec0();
  const bool given = k < s.station_depths.size() && s.station_depths[k].source != scene_depths::from::default_depth;
  if (!given) return std::vector<double>(set.depth.size(), zrec0);
  for (std::size_t i = 0; i < set.depth.size(); ++i) {
    if (set.depth[i] == zrec0) continue;
    refuse(s.station_depths[k].where, "station set '" + set.name + "': station '" + set.names[i] + "' is at depth " +
                                          shortest(set.depth[i]) + " m, but the layered tables observe at " +
                                          shortest(zrec0) + " m only (leave the depth out to take theirs)");
  }
  return set.depth;
}

// With [earth] strict = true (the default) a layered run whose tables leave
// out pairs stops before computing, naming what is missing and the tables
// that would cover it; with strict = false it computes and flags the
// stations (partial, skipped).
void check_coverage(const scene& s, const green_tables& g, const point_sources& points) {
  if (!s.earth.strict) return;
  std::vector<rectangle> rects;
  std::vector<std::string> names;
  for (const named_rectangle& r : s.rectangles) {
    rects.push_back(r.r);
    names.push_back(r.name);
  }
  std::vector<stations> sets;
  for (const station_set& set : s.station_sets) sets.push_back(station_arrays(set.x.data(), set.y.data(), set.size()));
  const table_coverage c = coverage_of(g, rects, points, sets);
  if (c.complete()) return;
  refuse(s.earth.where, "the layered model's tables do not cover every pair: " + missing_text(c, g, names) +
                            ". Tables that do: " + covering_command(c, g, {}) +
                            " (or strict = false in [earth] to compute without those pairs, the stations flagged "
                            "'partial')");
}

} // namespace

scene_plan plan_scene_outputs(const scene& s) {
  scene_plan plan = planned_files(s);
  check_outputs(plan.writes, plan.reads, s.output.directory);
  return plan;
}

earth prepare_scene_earth(const scene& s, diagnostics_sink& sink) {
  if (!s.earth.layered) return {homogeneous_model(s)};
  if (!s.earth.store.empty()) {
    earth e{store_model(s, sink)};
    check_coverage(s, std::get<store_earth>(e.model).tables->depths().grid(), {});
    return e;
  }
  earth e{layered_model(s, sink)};
  for (std::size_t k = 0; k < s.station_sets.size(); ++k) station_depths(s, k, e);
  point_sources given; // the point sources given as such count for the distances
  for (const scene_point& p : s.points) given.push_back(p.x, p.y, p.depth, {});
  check_coverage(s, *std::get<layered_earth>(e.model).tables, given);
  return e;
}

scene_solution solve_scene(const scene& s, const earth& e, diagnostics_sink& sink) {
  scene_solution r;
  r.elastic = e.elastic();
  r.tables_depth = e.zrec0();
  std::optional<std::array<double, 3>> look;
  if (s.output.los) look = look_vector(s.output.los->heading, s.output.los->incidence, s.output.los->left);
  for (std::size_t k = 0; k < s.station_sets.size(); ++k) {
    const station_set& set = s.station_sets[k];
    const std::vector<double> depth = station_depths(s, k, e);
    set_fields f;
    std::vector<medium> elastic; // per station, from a store
    f.count = set.size();
    f.fields = result_columns(f.count);
    f.flags.assign(static_cast<std::size_t>(f.count), 0u);
    if (f.count > 0) {
      const stations st = station_arrays(set.x.data(), set.y.data(), depth.data(), f.count);
      std::vector<unsigned char> edge(static_cast<std::size_t>(f.count), 0);
      results_view out = f.fields.view();
      out.edge = edge.data();
      if (const auto* se = std::get_if<store_earth>(&e.model)) {
        // Each station with its layer's constants, and flagged near an interface.
        elastic.resize(static_cast<std::size_t>(f.count));
        f.skipped.assign(static_cast<std::size_t>(f.count), 0.0);
        store_superpose(se->tables->depths(), se->sources, se->mode, 0, st, 0, f.count, out,
                        {elastic.data(), f.flags.data(), f.skipped.data()}, sink);
        if (std::all_of(f.skipped.begin(), f.skipped.end(), [](double v) { return v == 0; })) f.skipped.clear();
      } else if (const auto* le = std::get_if<layered_earth>(&e.model)) {
        // The share of the sources each station misses, and the flags
        // partial and near_source (the singular pairs of the sum).
        f.skipped.assign(static_cast<std::size_t>(f.count), 0.0);
        superpose(le->tables, le->sources, st, 0, f.count, out, sink, nullptr, instruction_set::automatic,
                  {f.skipped.data(), f.flags.data(), true});
        if (std::all_of(f.skipped.begin(), f.skipped.end(), [](double v) { return v == 0; })) f.skipped.clear();
      } else {
        compute(e, st, 0, f.count, out, sink);
      }
      for (std::size_t i = 0; i < edge.size(); ++i)
        if (edge[i]) f.flags[i] |= flag_edge;
    }
    derive_station_values(set, depth, r.elastic, look, f, elastic);
    r.sets.push_back(std::move(f));
  }
  return r;
}

scene_run run_scene_file(const std::string& path, diagnostics_sink& sink, bool write) {
  scene_run run;
  run.problem = read_scene(path, sink);
  const scene& s = run.problem;
  scene_plan plan;
  if (write) plan = plan_scene_outputs(s);
  const earth e = prepare_scene_earth(s, sink);
  run.result = solve_scene(s, e, sink);
  if (write) write_scene_outputs(s, plan, run.result, run.written);
  return run;
}

} // namespace korva
