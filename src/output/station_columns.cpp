/*
 * Builds the column lists for one station set: descriptors with a name, a unit, a description and
 * a pointer to the values. No numbers are copied, so the set and the results must outlive the
 * returned columns, and their vectors must not be resized meanwhile. Both builders hand their
 * columns to one helper, which refuses a vector too short for the set before it takes the pointer.
 * The order of those calls is the order of the columns in the list.
 */
#include "output/station_columns.hpp"

#include <algorithm>
#include <stdexcept>

namespace korva {

namespace {

// Appends the column at values[offset .. offset + n) after checking that it
// is there.
void add(std::vector<station_column>& cols, const station_set& set, station_column c, const std::vector<double>& values,
         std::int64_t offset) {
  const std::int64_t n = set.size();
  const auto have = static_cast<std::int64_t>(values.size());
  // The last value needed is at offset + n - 1. With 3 stations and an offset of 10, a vector of
  // 12 values is refused with "holds 2 values for 3 stations". An offset beyond the end would make
  // the count negative, so the message shows 0 instead.
  if (have < offset + n)
    throw std::invalid_argument("the results of station set " + set.name + ": column " + c.name + " holds " +
                                std::to_string(std::max<std::int64_t>(0, have - offset)) + " values for " +
                                std::to_string(n) + " stations");
  c.data = values.data() + offset;
  cols.push_back(c);
}

} // namespace

std::vector<station_column> position_columns(const station_set& set) {
  std::vector<station_column> cols;
  if (set.geographic) {
    add(cols, set, {"lon", "degrees_east", "longitude (WGS 84)", nullptr, nullptr}, set.lon, 0);
    add(cols, set, {"lat", "degrees_north", "latitude (WGS 84)", nullptr, nullptr}, set.lat, 0);
  }
  add(cols, set, {"x", "m", "local x, grid north of the origin", nullptr, nullptr}, set.x, 0);
  add(cols, set, {"y", "m", "local y, grid east of the origin", nullptr, nullptr}, set.y, 0);
  // Depth has to stay last: the NetCDF writer fetches it with positions.back().
  add(cols, set, {"depth", "m", "depth of the station", "down", nullptr}, set.depth, 0);
  return cols;
}

std::vector<station_column> result_columns_of(const station_set& set, const set_fields& r,
                                              const field_selection& fields) {
  std::vector<station_column> cols;
  // Two spacings occur: the components in r.fields lie r.fields.count values apart, those in enu
  // and stress n apart. With a count of 5 and 3 stations, uz begins at 2 * 5 = 10 but uu at 2 * 3
  // = 6. Using the wrong spacing can pass the length check and still yield values of another
  // station or component.
  const std::int64_t leading = r.fields.count; // the routes' columns
  const std::int64_t n = set.size();           // the derived ones
  if (fields[0]) {
    const station_column disp[3] = {{"ux", "m", "displacement along x (grid north)", nullptr, nullptr},
                                    {"uy", "m", "displacement along y (grid east)", nullptr, nullptr},
                                    {"uz", "m", "displacement along z (down)", "down", nullptr}};
    const station_column enu[3] = {{"ue", "m", "displacement towards true east", nullptr, nullptr},
                                   {"un", "m", "displacement towards true north", nullptr, nullptr},
                                   {"uu", "m", "upward displacement", "up", nullptr}};
    for (int c = 0; c < 3; ++c) add(cols, set, disp[c], r.fields.disp, c * leading);
    for (int c = 0; c < 3; ++c) add(cols, set, enu[c], r.enu, c * n);
  }
  if (fields[1]) {
    const station_column strn[6] = {{"exx", "1", "strain xx", nullptr, nullptr},
                                    {"eyy", "1", "strain yy", nullptr, nullptr},
                                    {"ezz", "1", "strain zz", nullptr, nullptr},
                                    {"exy", "1", "strain xy (tensor component)", nullptr, nullptr},
                                    {"eyz", "1", "strain yz (tensor component)", nullptr, nullptr},
                                    {"ezx", "1", "strain zx (tensor component)", nullptr, nullptr}};
    for (int c = 0; c < 6; ++c) add(cols, set, strn[c], r.fields.strn, c * leading);
  }
  if (fields[2]) {
    const station_column strs[6] = {
        {"sxx", "Pa", "stress xx", nullptr, nullptr}, {"syy", "Pa", "stress yy", nullptr, nullptr},
        {"szz", "Pa", "stress zz", nullptr, nullptr}, {"sxy", "Pa", "stress xy", nullptr, nullptr},
        {"syz", "Pa", "stress yz", nullptr, nullptr}, {"szx", "Pa", "stress zx", nullptr, nullptr}};
    for (int c = 0; c < 6; ++c) add(cols, set, strs[c], r.stress, c * n);
  }
  if (fields[3]) {
    const station_column tilt[2] = {{"duxdz", "1", "tilt d(ux)/dz", nullptr, nullptr},
                                    {"duydz", "1", "tilt d(uy)/dz", nullptr, nullptr}};
    for (int c = 0; c < 2; ++c) add(cols, set, tilt[c], r.fields.tilt, c * leading);
  }
  // An empty vector means the quantity was not supplied, so the column is left out rather than
  // filled with zeros.
  if (!r.los.empty())
    add(cols, set,
        {"los", "m", "displacement along the line of sight, positive towards the satellite", nullptr, nullptr}, r.los,
        0);
  if (!r.skipped.empty())
    add(cols, set, {"skipped", "1", "share of the point sources skipped", nullptr, nullptr}, r.skipped, 0);
  return cols;
}

} // namespace korva
