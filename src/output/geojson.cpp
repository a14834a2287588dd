/*
 * Builds the whole GeoJSON text in one string and hands it to the file in a single write.
 * Rectangles come first, then points; both end in put_feature, which appends the geometry and then
 * the properties through the small put_ helpers. Local coordinates pass through the caller's
 * to_geographic before they are formatted. The helpers share nothing but the growing string, so
 * the order of calls is the order of the text.
 */
#include "output/geojson.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/shortest.hpp"

namespace korva {

namespace {

// Radians in one degree; angles are multiplied by it before std::cos and std::sin.
constexpr double degree = 3.14159265358979323846 / 180;

// JSON has no literal for NaN or infinity, so null keeps the text parseable. This holds for
// coordinates as well as properties.
void put_number(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  out += shortest(v);
}

void put_string(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    // Where char is signed, a byte such as 0xC3 would be negative and fall into the control
    // character branch without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  out += '"';
}

struct lonlat {
  double lon, lat;
};

// Longitude goes first, as GeoJSON orders a position, although local x, the first coordinate here,
// points north.
void put_position(std::string& out, const lonlat& p) {
  out += '[';
  put_number(out, p.lon);
  out += ',';
  put_number(out, p.lat);
  out += ']';
}

void put_positions(std::string& out, const std::vector<lonlat>& ps) {
  out += '[';
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i) out += ',';
    put_position(out, ps[i]);
  }
  out += ']';
}

// A Point, a LineString or a Polygon (ring closed here) of the positions.
void put_geometry(std::string& out, const char* type, const std::vector<lonlat>& ps) {
  out += "{\"type\":\"";
  out += type;
  out += "\",\"coordinates\":";
  // The nesting differs by type: a Point holds one bare position, a LineString an array of them, a
  // Polygon an array of rings. Since front() is used, ps must hold at least one position.
  if (std::string(type) == "Point") {
    put_position(out, ps.front());
  } else if (std::string(type) == "LineString") {
    put_positions(out, ps);
  } else {
    // The ring repeats its first position at the end, so four corners are written as five
    // positions.
    std::vector<lonlat> ring = ps;
    ring.push_back(ps.front());
    out += '[';
    put_positions(out, ring);
    out += ']';
  }
  out += '}';
}

using properties = std::vector<std::pair<std::string, double>>;

// type and text_key are appended without escaping and must be plain literals; name, text_value and
// the keys of values go through put_string.
void put_feature(std::string& out, const char* type, const std::vector<lonlat>& ps, const std::string& name,
                 const char* text_key, const std::string& text_value, const properties& values) {
  out += "{\"type\":\"Feature\",\"geometry\":";
  put_geometry(out, type, ps);
  out += ",\"properties\":{\"name\":";
  put_string(out, name);
  out += ",\"";
  out += text_key;
  out += "\":";
  put_string(out, text_value);
  for (const auto& [key, v] : values) {
    out += ',';
    put_string(out, key);
    out += ':';
    put_number(out, v);
  }
  out += "}}";
}

// x and y must have the same length. The callback fills lon and lat in place, so both are sized
// beforehand.
std::vector<lonlat> geographic(const std::vector<double>& x, const std::vector<double>& y,
                               const to_geographic_fn& to_geographic) {
  std::vector<double> lon(x.size()), lat(x.size());
  to_geographic(x, y, lon, lat);
  std::vector<lonlat> ps(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) ps[i] = {lon[i], lat[i]};
  return ps;
}

// Twice the signed area of the ring (counter-clockwise positive), in the
// plane of longitude across and latitude up.
double signed_area(const std::vector<lonlat>& ring) {
  // Shoelace sum: the unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, and the
  // reverse order gives -2.
  double a = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const lonlat& p = ring[i];
    // The modulo joins the last corner to the first, so the ring is passed in open.
    const lonlat& q = ring[(i + 1) % ring.size()];
    a += p.lon * q.lat - q.lon * p.lat;
  }
  return a;
}

// The two Features of one rectangle.
void put_rectangle(std::string& out, const geojson_rectangle& g, const to_geographic_fn& to_geographic) {
  const rectangle& r = g.r;
  const double c = std::cos(r.strike * degree), s = std::sin(r.strike * degree);
  // Along strike (c, s) in (x, y); down dip its horizontal part points to the
  // right of the strike, (-s, c), by width cos(dip).
  const double across = r.width * std::cos(r.dip * degree);
  // Depth is positive down: a top at 1000 m, a width of 2000 m and a dip of 30 degrees put the
  // bottom at 2000 m.
  const double bottom = r.zs + r.width * std::sin(r.dip * degree);
  const double x0 = r.xs, y0 = r.ys;
  const double x1 = x0 + r.length * c, y1 = y0 + r.length * s;
  const double dx = -across * s, dy = across * c;
  // Extents below a billionth of the rectangle's size are rounding (the
  // cosine of 90 degrees is 6e-17, not zero): there is nothing there to see
  // from above.
  const double tiny = 1e-9 * std::max(r.length, r.width);
  // A dip beyond 90 degrees makes across negative, hence the absolute value. The strict
  // comparisons also make a rectangle of zero length and width a Point, since 0 > 0 is false.
  const bool along = r.length > tiny, wide = std::abs(across) > tiny;

  const properties values{
      {"slip", r.slip}, {"rake", r.rake}, {"opening", r.opening}, {"top_depth", r.zs}, {"bottom_depth", bottom}};
  std::vector<double> px, py;
  const char* type = "Point";
  if (along && wide) {
    // The corners go round the outline, along the upper edge and back along the lower one; any
    // other order would cross itself.
    px = {x0, x1, x1 + dx, x0 + dx};
    py = {y0, y1, y1 + dy, y0 + dy};
    type = "Polygon";
  } else if (along) {
    px = {x0, x1};
    py = {y0, y1};
    type = "LineString";
  } else if (wide) {
    px = {x0, x0 + dx};
    py = {y0, y0 + dy};
    type = "LineString";
  } else {
    px = {x0};
    py = {y0};
  }
  std::vector<lonlat> surface = geographic(px, py, to_geographic);
  // With strike 0 and a dip below 90 degrees the corners run north, east, then south, which is
  // clockwise and gives a negative area, so they are reversed. A dip above 90 degrees puts the
  // lower edge on the other side and the order already fits.
  if (std::string(type) == "Polygon" && signed_area(surface) < 0) std::reverse(surface.begin(), surface.end());
  put_feature(out, type, surface, g.name, "part", "surface_projection", values);
  out += ",\n";

  // Converted afresh from the local corners: after a reversal the first two positions of surface
  // are the lower edge.
  const std::vector<lonlat> edge =
      along ? geographic({x0, x1}, {y0, y1}, to_geographic) : geographic({x0}, {y0}, to_geographic);
  put_feature(out, along ? "LineString" : "Point", edge, g.name, "part", "upper_edge", values);
}

} // namespace

std::string geojson_text(std::span<const geojson_rectangle> rectangles, std::span<const geojson_point> points,
                         const to_geographic_fn& to_geographic) {
  std::string out = "{\"type\":\"FeatureCollection\",\"features\":[\n";
  bool first = true;
  // Puts the separator before each feature but the first, so no trailing comma appears.
  // put_rectangle writes the one between its own two features itself.
  auto next = [&] {
    if (!first) out += ",\n";
    first = false;
  };
  for (const geojson_rectangle& g : rectangles) {
    next();
    put_rectangle(out, g, to_geographic);
  }
  for (const geojson_point& p : points) {
    next();
    // Depth leads, then the point's own values in their given order.
    properties values{{"depth", p.depth}};
    values.insert(values.end(), p.values.begin(), p.values.end());
    put_feature(out, "Point", geographic({p.x}, {p.y}, to_geographic), p.name, "kind", p.kind, values);
  }
  out += "\n]}\n";
  return out;
}

void write_geojson(replacing_file& file, std::span<const geojson_rectangle> rectangles,
                   std::span<const geojson_point> points, const to_geographic_fn& to_geographic) {
  // The text is complete before the file is touched, so an exception from to_geographic leaves
  // nothing half written.
  const std::string text = geojson_text(rectangles, points, to_geographic);
  file.write(text.data(), text.size());
}

void write_geojson(const std::string& path, std::span<const geojson_rectangle> rectangles,
                   std::span<const geojson_point> points, const to_geographic_fn& to_geographic) {
  replacing_file file(path);
  write_geojson(file, rectangles, points, to_geographic);
  // Reached only when the write has not thrown.
  file.commit();
}

} // namespace korva
