#pragma once
// The sources of a geographic run as GeoJSON (RFC 7946): one
// FeatureCollection in WGS 84 longitude, latitude (degrees, the only
// reference system the RFC allows, so no "crs" member), which a GIS lays
// under the station results.
//
// Each rectangle gives two Features with the same properties (name, slip,
// rake, opening, top_depth, bottom_depth; slip and opening in m, depths in
// m positive down; "part" tells them apart), rather than one
// GeometryCollection, which the RFC asks producers to avoid and many GIS
// layers cannot hold:
//   part "surface_projection"  the rectangle seen from above: a Polygon of
//                              its four corners, the ring closed and
//                              counter-clockwise (the RFC's exterior ring);
//                              a LineString where it has no area from above
//                              (a dip of 90 degrees, a line source), a Point
//                              for a point source;
//   part "upper_edge"          a LineString of its upper edge (a Point when
//                              its length is zero).
// Each point source is a Point with its name, kind, depth and values.
// Numbers are in the shortest form that reads back to the same double; a
// value that is not finite is null.

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/replacing_file.hpp"
#include "model/rectangle.hpp"

namespace korva {

struct geojson_rectangle {
  std::string name;
  rectangle r; // korva's reference corner and grid azimuths, local m
};

struct geojson_point {
  std::string name;
  std::string kind;               // "moment_tensor", "double_couple", "mogi", "opening"
  double x = 0, y = 0, depth = 0; // local m
  // Further properties in order, e.g. {"moment", M0}, {"dV", dV}.
  std::vector<std::pair<std::string, double>> values;
};

// Local positions (x north, y east, m) to longitude, latitude (degrees), as
// projection::to_geographic (geo/projection.hpp) turns them.
using to_geographic_fn = std::function<void(std::span<const double> x, std::span<const double> y, std::span<double> lon,
                                            std::span<double> lat)>;

// The whole text, one Feature a line.
std::string geojson_text(std::span<const geojson_rectangle> rectangles, std::span<const geojson_point> points,
                         const to_geographic_fn& to_geographic);

// Writes into file and leaves its commit to the caller; the path form commits
// it at once. io_error naming the file on any failure.
void write_geojson(replacing_file& file, std::span<const geojson_rectangle> rectangles,
                   std::span<const geojson_point> points, const to_geographic_fn& to_geographic);
void write_geojson(const std::string& path, std::span<const geojson_rectangle> rectangles,
                   std::span<const geojson_point> points, const to_geographic_fn& to_geographic);

} // namespace korva
