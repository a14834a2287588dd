/*
 * Reads the [[rectangles]] entries into named rectangles in the local frame, cut into patches
 * where asked. Each entry passes through placed for the geometry, slip_of for slip and opening,
 * and check_rectangle for the depth limits. The check may move the upper edge to the surface, so
 * it has to run before the cutting. A whole rectangle and a set of patches then take the same way
 * through the duplicate test into the result.
 */
#if KORVA_HAVE_TOML

#include <cmath>
#include <limits>
#include <map>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "input/problem.hpp"
#include "model/fault_position.hpp"
#include "model/patches.hpp"
#include "scene/read_scene_sections.hpp"

namespace korva::scene_reading {

namespace {

using scene_values::check_error;
using scene_values::reading_error;

// The rectangle as its position form gives it, in the local frame, with
// the strike a grid azimuth.
rectangle placed(const section& s, frame& fr) {
  const char* form = s.one_of({"corner", "centroid", "top_center", "trace"}, "position form");
  const double width = s.number("width"), dip = s.number("dip");
  if (std::string(form) == "trace") {
    // Both follow from the two ends, so a given value could disagree with them.
    for (const char* key : {"length", "strike"})
      if (s.has(key)) s.contradiction(key, "trace", "a trace fixes the strike and the length");
    const toml::array& a = s.array("trace");
    if (a.size() != 2)
      s.bad_value("trace", "holds " + std::to_string(a.size()) + " points; [[x1, y1], [x2, y2]] expected");
    const std::vector<double> p1 = s.numbers_at(*a.get(0), "'trace' (point 1)", 2);
    const std::vector<double> p2 = s.numbers_at(*a.get(1), "'trace' (point 2)", 2);
    // The ends in the local frame: the strike between them is a grid azimuth
    // already.
    const frame::local l1 = fr.position(s, *a.get(0), p1[0], p1[1]);
    const frame::local l2 = fr.position(s, *a.get(1), p2[0], p2[1]);
    // Compared after the frame has placed the ends, since that is where the strike is taken; with
    // equal ends there would be no direction to take it from.
    if (l1.x == l2.x && l1.y == l2.y) s.bad_value("trace", "has two equal ends; a trace needs a direction");
    // A trace without a depth lies at the surface. The other forms differ: a corner must have the
    // depth key, while centroid and top_center carry the depth as their third number.
    return along_trace(l1.x, l1.y, l2.x, l2.y, s.number_if("depth").value_or(0), width, dip);
  }
  const bool corner = std::string(form) == "corner";
  if (corner && !s.has("depth")) s.missing("depth");
  if (!corner && s.has("depth"))
    s.contradiction("depth", form, std::string(form) + " = [x, y, depth] holds the depth already");
  // Two numbers for a corner, three for the others; p[2] below is read in the three-number case
  // alone.
  const std::vector<double> p = s.numbers(form, corner ? 2 : 3);
  const frame::local l = fr.position(s, *s.node(form), p[0], p[1]);
  // The strike is given from true north and becomes a grid azimuth here. The trace form above
  // returns earlier because its strike is already one.
  const fault_extent e{s.number("length"), width, s.number("strike") + l.convergence, dip};
  const double depth = corner ? s.number("depth") : p[2];
  if (corner) return at_corner(l.x, l.y, depth, e);
  return std::string(form) == "centroid" ? at_centroid(l.x, l.y, depth, e) : at_top_center(l.x, l.y, depth, e);
}

// The slip as slip and rake, or as its two parts (positive left-lateral,
// rake 0; positive reverse, rake 90); the opening.
void slip_of(const section& s, rectangle& r) {
  // One of the parts is enough; the other counts as zero.
  const bool parts = s.has("strike_slip") || s.has("dip_slip");
  if (parts) {
    for (const char* key : {"slip", "rake"})
      if (s.has(key))
        s.contradiction(key, s.has("strike_slip") ? "strike_slip" : "dip_slip",
                        "give slip and rake, or strike_slip and dip_slip");
    const double ss = s.number_if("strike_slip").value_or(0), ds = s.number_if("dip_slip").value_or(0);
    // Parts 3 and 4 give a slip of 5 at a rake of about 53.13 degrees. The slip comes out >= 0 and
    // the rake carries the signs: a strike_slip of -1 alone becomes slip 1 at rake 180.
    r.slip = std::hypot(ss, ds);
    // The rake in the route's degrees, so that its turn gives back the parts.
    r.rake = std::atan2(ds, ss) / deg2rad_single;
  } else if (s.has("slip") || s.has("rake")) {
    // Either key leads here, and both are then read, so that a slip without its rake does not pass
    // for a rake of zero.
    r.slip = s.number("slip");
    r.rake = s.number("rake");
  } else if (!s.has("opening")) {
    // An opening alone is allowed, and slip and rake then stay as placed left them.
    reading_error(s.here(), s.title() + " needs 'slip' and 'rake', 'strike_slip' and 'dip_slip', or 'opening'");
  }
  // Read for every form, so an opening can be combined with slip.
  r.opening = s.number_if("opening").value_or(0);
}

// Takes the rectangle by reference because it may correct zs; the caller goes on with the
// corrected one.
void check_rectangle(const section& s, rectangle& r, int number) {
  if (r.length < 0) s.refuse("length", "is " + shown(r.length) + " m; a length >= 0 expected");
  if (r.width < 0) s.refuse("width", "is " + shown(r.width) + " m; a width >= 0 expected");
  // The corner of a fault whose upper edge lies at the surface may come out
  // a rounding below zero from a centroid: it lies at the surface.
  const double rounding = 4 * std::numeric_limits<float>::epsilon() * std::max(r.length, r.width);
  // The margin is about 4.8e-7 of the longer side: for 20 km it is close to 1 cm, so an edge at
  // -0.005 m is set to 0 and one at -1 m is refused below.
  if (r.zs < 0 && r.zs >= -rounding) r.zs = 0;
  if (r.zs < 0) {
    // Blames the key that held the depth; the last case is the trace, whose depth is a key of its
    // own.
    const char* key = s.has("corner")       ? "depth"
                      : s.has("centroid")   ? "centroid"
                      : s.has("top_center") ? "top_center"
                                            : "depth";
    s.refuse(key, "puts the upper edge at depth " + shown(r.zs) + " m, above the surface");
  }
  try {
    check_below_surface(r, number);
  } catch (const stop_error& e) {
    // Its message without the input file's framing: "... reaches above the
    // surface (its edge down dip lies at depth D m)".
    std::string why = e.what();
    // Depends on the wording of the caught message. Should "reaches" not occur in it, the whole
    // message is used.
    const std::size_t from = why.find("reaches");
    why = why.substr(from == std::string::npos ? 0 : from);
    if (!why.empty() && why.back() == '!') why.pop_back();
    s.refuse("dip", "is " + shown(r.dip) + " degrees: the rectangle " + why);
  }
}

} // namespace

std::vector<named_rectangle> read_rectangles(const source_file& f, frame& fr) {
  std::vector<named_rectangle> out;
  std::map<std::string, place> names;
  int number = 0;
  for (const toml::table* t : tables_under(f, "rectangles")) {
    ++number;
    const section s(*t, f.path, "[[rectangles]] " + std::to_string(number),
                    {"name", "corner", "depth", "centroid", "top_center", "trace", "length", "width", "strike", "dip",
                     "slip", "rake", "strike_slip", "dip_slip", "opening", "patches"});
    // Unnamed rectangles take their number in the file, counted from 1.
    const std::string name = s.text_if("name").value_or(std::to_string(number));
    if (name.empty()) s.bad_value("name", "is empty");
    rectangle r = placed(s, fr);
    slip_of(s, r);
    check_rectangle(s, r, number);

    std::vector<named_rectangle> parts;
    if (s.has("patches")) {
      const toml::array& a = s.array("patches");
      // The integer test makes the dereferences below valid and refuses counts such as 2.0.
      if (a.size() != 2 || !a.get(0)->is_integer() || !a.get(1)->is_integer())
        s.bad_value("patches", "is not [n_along_strike, n_down_dip] (two integers)");
      const std::int64_t na = *a.get(0)->value<std::int64_t>(), nd = *a.get(1)->value<std::int64_t>();
      if (na < 1 || nd < 1 || na * nd > 1000000)
        s.refuse("patches", "is [" + std::to_string(na) + ", " + std::to_string(nd) +
                                "]; at least 1 by 1 and at most 1000000 patches expected");
      const patch_grid g = cut_patches(r, static_cast<int>(na), static_cast<int>(nd));
      // Patches are stored row by row, n_along to a row. With 4 along strike, i = 1 and j = 2
      // reach index 9, and the name ends in ".2.3": along strike first, down dip second, both from
      // 1.
      for (int j = 0; j < g.n_down; ++j)
        for (int i = 0; i < g.n_along; ++i)
          parts.push_back({name + "." + std::to_string(i + 1) + "." + std::to_string(j + 1),
                           g.rects[static_cast<std::size_t>(j * g.n_along + i)], s.here()});
    } else {
      parts.push_back({name, r, s.here()});
    }
    for (named_rectangle& p : parts) {
      // Patch names share the map with whole rectangles, so a rectangle named "a.1.1" clashes with
      // the first patch of a cut rectangle "a".
      const auto [it, fresh] = names.emplace(p.name, p.where);
      if (!fresh)
        reading_error(s.at(s.has("name") ? "name" : "patches"), "rectangle name '" + p.name +
                                                                    "' is given twice (first at " +
                                                                    scene_values::where(it->second, false) + ")");
      out.push_back(std::move(p));
    }
  }
  return out;
}

} // namespace korva::scene_reading

#endif
