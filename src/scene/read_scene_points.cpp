/*
 * Reads the [[points]] entries into scene_points in korva's local frame. For each entry
 * read_points looks up the kind, refuses keys of other kinds, and places the position before
 * anything else, because the frame returns the convergence that turns strikes and tensors into
 * grid axes. The depth is tested and the name recorded before the point is appended, so errors
 * come in file order.
 */
#if KORVA_HAVE_TOML

#include <cmath>
#include <map>
#include <numbers>

#include "base/errors.hpp"
#include "okada/point_sources.hpp"
#include "scene/read_scene_sections.hpp"

namespace korva::scene_reading {

using scene_values::quoted;

namespace {

using scene_values::reading_error;

// The keys each kind takes beside name, kind and position.
const std::map<std::string, std::vector<const char*>> kind_keys = {
    {"moment_tensor", {"m", "m_rtp"}},
    {"double_couple", {"strike", "dip", "rake", "moment", "mw"}},
    {"mogi", {"dV"}},
    {"opening", {"potency", "strike", "dip"}},
};

// A moment tensor given in true (north, east, down) axes, in the grid's: the
// grid axes are the true ones turned about z by the convergence c, so
// M' = R M R^T with R the turn by c from x towards y.
moment_tensor turned(const moment_tensor& m, double c_degrees) {
  // Without a turn the tensor comes back unchanged, free of rounding.
  if (c_degrees == 0) return m;
  const double c = std::cos(c_degrees * std::numbers::pi / 180), s = std::sin(c_degrees * std::numbers::pi / 180);
  moment_tensor t;
  // A turn by 90 degrees shows the signs: up to rounding, xx and yy change places and xy changes
  // sign. The sum xx + yy is kept for every angle.
  t.xx = c * c * m.xx - 2 * c * s * m.xy + s * s * m.yy;
  t.yy = s * s * m.xx + 2 * c * s * m.xy + c * c * m.yy;
  t.xy = c * s * (m.xx - m.yy) + (c * c - s * s) * m.xy;
  // zx and yz turn like the x and y parts of a vector, and zz below stays, because the turn is
  // about z.
  t.zx = c * m.zx - s * m.yz;
  t.yz = s * m.zx + c * m.yz;
  t.zz = m.zz;
  return t;
}

// Takes either form of the tensor, brings it to north, east, down axes and then turns it to the
// grid's; the turn must come last, as turned expects those axes.
void tensor_of(const section& s, scene_point& p, double convergence) {
  const char* form = s.one_of({"m", "m_rtp"}, "moment tensor");
  const std::vector<double> v = s.numbers(form, 6);
  moment_tensor m = std::string(form) == "m" ? moment_tensor{v[0], v[1], v[2], v[3], v[4], v[5]}
                                             : from_rtp(v[0], v[1], v[2], v[3], v[4], v[5]);
  m = turned(m, convergence);
  // The order stored in p.m is xx, yy, zz, xy, yz, zx; readers of the array depend on it.
  p.m = {m.xx, m.yy, m.zz, m.xy, m.yz, m.zx};
}

} // namespace

std::vector<scene_point> read_points(const source_file& f, frame& fr) {
  std::vector<scene_point> out;
  std::map<std::string, place> names;
  int number = 0;
  for (const toml::table* t : tables_under(f, "points")) {
    // Counts from 1 and also serves as the default name: an unnamed third point is called "3" and
    // clashes with another point given name = "3".
    ++number;
    // The union of the keys of all kinds; the loop below narrows it to those of the kind at hand.
    const section s(
        *t, f.path, "[[points]] " + std::to_string(number),
        {"name", "kind", "position", "m", "m_rtp", "strike", "dip", "rake", "moment", "mw", "dV", "potency"});
    scene_point p;
    p.name = s.text_if("name").value_or(std::to_string(number));
    p.where = s.here();
    const std::string kind = s.text("kind");
    const auto k = kind_keys.find(kind);
    if (k == kind_keys.end())
      s.bad_value("kind",
                  "is \"" + kind + "\"; \"moment_tensor\", \"double_couple\", \"mogi\" or \"opening\" expected");
    // A known key of the wrong kind, such as strike on a mogi point, is reported at its own value.
    // Ignored, it would leave the user believing that it counts.
    for (auto&& [key, value] : *t) {
      const std::string_view name = key.str();
      if (name == "name" || name == "kind" || name == "position") continue;
      bool takes = false;
      for (const char* c : k->second) takes = takes || name == c;
      if (!takes)
        reading_error(scene_values::place_of(f.path, value),
                      quoted(name) + " in " + s.title() + " does not belong to a point of kind \"" + kind + "\"");
    }
    const std::vector<double> pos = s.numbers("position", 3);
    // Has to precede the branches below, which need l.convergence.
    const frame::local l = fr.position(s, *s.node("position"), pos[0], pos[1]);
    p.x = l.x;
    p.y = l.y;
    p.depth = pos[2];
    if (kind == "moment_tensor") {
      p.what = scene_point::kind::moment_tensor;
      tensor_of(s, p, l.convergence);
    } else if (kind == "double_couple") {
      p.what = scene_point::kind::double_couple;
      // The strike is an azimuth from true north, so 30 with a convergence of 1.5 becomes 31.5 on
      // the grid. Dip and rake are measured relative to the fault and need no turn.
      p.strike = s.number("strike") + l.convergence;
      p.dip = s.number("dip");
      p.rake = s.number("rake");
      // Exactly one size is taken. mw = 6 gives 10^(9 + 9.1), about 1.26e18 N m.
      const char* size = s.one_of({"moment", "mw"}, "size (the moment in N m or the magnitude)");
      // Hanks and Kanamori's moment magnitude with M0 in N m.
      p.moment = std::string(size) == "moment" ? s.number("moment") : std::pow(10.0, 1.5 * s.number("mw") + 9.1);
    } else if (kind == "mogi") {
      p.what = scene_point::kind::mogi;
      p.dv = s.number("dV");
    } else {
      // Only "opening" is left here, since the lookup has refused unknown kinds. A kind added to
      // kind_keys needs a branch above this one, or it would be read as an opening.
      p.what = scene_point::kind::opening;
      p.potency = s.number("potency");
      p.strike = s.number("strike") + l.convergence;
      p.dip = s.number("dip");
    }
    // The shared check throws a stop_error in its own words; it is caught to report the depth at
    // the position key of this point.
    try {
      static constexpr const char* value_names[] = {"x", "y", "depth"};
      const double values[] = {p.x, p.y, p.depth};
      check_point_source(values, value_names, out.size());
    } catch (const stop_error&) {
      s.refuse("position", std::string("puts the point at depth ") + shown(p.depth) +
                               " m; a point source must lie below the surface (depth > 0)");
    }
    // emplace leaves an existing entry alone, so on a repeat "it" holds the place of the first
    // point with the name. This comes before p is moved from.
    const auto [it, fresh] = names.emplace(p.name, p.where);
    if (!fresh)
      reading_error(s.at("name"), "point name '" + p.name + "' is given twice (first at " +
                                      scene_values::where(it->second, false) + ")");
    out.push_back(std::move(p));
  }
  return out;
}

} // namespace korva::scene_reading

#endif
