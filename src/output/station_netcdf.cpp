/*
 * Writes one station set and its results as a classic-format NetCDF file. The dataset is first
 * described in memory: dimensions, attributes, and variables whose values come from callbacks that
 * copy a requested range out of the existing arrays. A grid gets two dimensions with increasing
 * axes, and a permutation maps file positions to stations; other sets keep input order along one
 * station dimension and carry their names. The callbacks refer to local objects and to the
 * caller's arrays, so the dataset has to be written before the function that built it returns.
 */
#include "output/station_netcdf.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/errors.hpp"
#include "output/cdf2.hpp"

namespace korva {

namespace {

// The file's order of the stations: file value j is station order[j]; empty
// for input order.
struct layout_of_set {
  bool grid = false;
  std::vector<std::int64_t> order;
  std::vector<double> rows, cols; // the grid's axes, increasing
};

// Compares just the two ends, so the axis must already be monotonic; this reverses it but does not
// sort. {30, 20, 10} comes back as {10, 20, 30} with turned set, and the caller must then mirror
// the station index along that axis too. An axis of one value counts as not turned.
std::vector<double> increasing(const std::vector<double>& axis, bool& turned) {
  turned = axis.size() > 1 && axis.front() > axis.back();
  std::vector<double> a = axis;
  if (turned) std::reverse(a.begin(), a.end());
  return a;
}

layout_of_set layout(const station_set& set) {
  layout_of_set l;
  // A set that is not a grid returns with an empty order, which the callbacks below take as input
  // order.
  if (set.form != station_set::layout::grid) return l;
  const std::int64_t nx = set.n_x, ny = set.n_y;
  // The permutation is computed from nx and ny alone, so these checks are what keep its station
  // numbers within 0 .. size - 1 and the axes as long as their dimensions.
  if (nx <= 0 || ny <= 0 || nx * ny != set.size() || static_cast<std::int64_t>(set.axis_x.size()) != nx ||
      static_cast<std::int64_t>(set.axis_y.size()) != ny)
    throw std::invalid_argument("station set " + set.name + ": a grid of " + std::to_string(nx) + " x " +
                                std::to_string(ny) + " with axes of " + std::to_string(set.axis_x.size()) + " and " +
                                std::to_string(set.axis_y.size()) + " values for " + std::to_string(set.size()) +
                                " stations");
  l.grid = true;
  bool turn_x = false, turn_y = false;
  l.rows = increasing(set.axis_x, turn_x);
  l.cols = increasing(set.axis_y, turn_y);
  // Station k = iy * nx + ix (x running fastest); the file holds row r (x)
  // after row, column c (y) fastest.
  l.order.resize(static_cast<std::size_t>(nx * ny));
  // Even without a turned axis the order changes, since x runs fastest in the set and y in the
  // file. With nx = 2, ny = 3 and only y turned, r = 1 and c = 0 give ix = 1 and iy = 2, so file
  // value 3 is station 2 * 2 + 1 = 5.
  for (std::int64_t r = 0; r < nx; ++r)
    for (std::int64_t c = 0; c < ny; ++c) {
      const std::int64_t ix = turn_x ? nx - 1 - r : r;
      const std::int64_t iy = turn_y ? ny - 1 - c : c;
      l.order[static_cast<std::size_t>(r * ny + c)] = iy * nx + ix;
    }
  return l;
}

// The least and the greatest finite value of each column, in one parallel
// region (a region per column would cost a team's start and end each time);
// empty for a column with no finite value.
std::vector<std::vector<double>> finite_ranges(const std::vector<station_column>& columns, std::int64_t n,
                                               int threads) {
  std::vector<std::vector<double>> ranges(columns.size());
  const auto ncol = static_cast<std::int64_t>(columns.size());
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (n * ncol > 65536)
  // An iteration writes its own entry of ranges, which was sized beforehand, so the threads need
  // no lock.
  for (std::int64_t k = 0; k < ncol; ++k) {
    const double* const values = columns[static_cast<std::size_t>(k)].data;
    // Starting with lo above hi marks "nothing found yet". The values NaN, 2, infinity, -1 end as
    // {-1, 2}; a column of NaN alone keeps lo > hi, and its range stays empty.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::int64_t i = 0; i < n; ++i)
      if (std::isfinite(values[i])) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
      }
    if (lo <= hi) ranges[static_cast<std::size_t>(k)] = {lo, hi};
  }
  return ranges;
}

// Values begin .. end-1 of a column in the file's order.
cdf2::variable column_variable(const std::string& name, const std::vector<int>& dims, const layout_of_set& l,
                               const double* data) {
  // The callback keeps this bare pointer into l.order, so l must neither be destroyed nor have its
  // order changed until the file is written.
  const std::int64_t* const order = l.order.empty() ? nullptr : l.order.data();
  return {name, cdf2::nc_double, dims, {}, [data, order](std::uint64_t begin, std::uint64_t end, void* out) {
            auto* o = static_cast<double*>(out);
            if (!order) {
              std::memcpy(o, data + begin, (end - begin) * sizeof(double));
              return;
            }
            // begin and end count file positions, not stations; the output starts at out whatever
            // begin is, as in the plain copy above.
            for (std::uint64_t j = begin; j < end; ++j) *o++ = data[order[j]];
          }};
}

// The callback holds the axis by reference, so the caller must pass a vector that lives until the
// write, not a temporary. Taking the ends as actual_range relies on the axis being nonempty and
// increasing, which layout() ensures. With north set, the variable is the set's x axis, although
// its CF axis letter is "Y".
cdf2::variable axis_variable(const char* name, int dim, const std::vector<double>& axis, bool geographic, bool north) {
  cdf2::variable v{name, cdf2::nc_double, {dim}, {}, [&axis](std::uint64_t begin, std::uint64_t end, void* out) {
                     std::memcpy(out, axis.data() + begin, (end - begin) * sizeof(double));
                   }};
  const char* units = geographic ? (north ? "degrees_north" : "degrees_east") : "m";
  const char* long_name = geographic ? (north ? "latitude (WGS 84)" : "longitude (WGS 84)")
                                     : (north ? "local northing from the origin" : "local easting from the origin");
  const char* standard =
      geographic ? (north ? "latitude" : "longitude") : (north ? "projection_y_coordinate" : "projection_x_coordinate");
  v.attributes = {cdf2::text("units", units), cdf2::text("long_name", long_name), cdf2::text("standard_name", standard),
                  cdf2::text("axis", north ? "Y" : "X"), cdf2::doubles("actual_range", {axis.front(), axis.back()})};
  return v;
}

} // namespace

// Decided when the program is built; an undefined KORVA_HAVE_NETCDF counts as 0 in the #if and
// gives false.
bool netcdf_available() {
#if KORVA_HAVE_NETCDF
  return true;
#else
  return false;
#endif
}

void write_station_netcdf(replacing_file& file, const station_set& set, const set_fields& results,
                          const field_selection& fields, int threads) {
  if (!netcdf_available())
    throw stop_error(" this build of korva has no NetCDF output (it was built without libnetcdf)");
  const std::int64_t n = set.size();
  const int team = threads > 0 ? threads : omp_get_max_threads();
  const layout_of_set l = layout(set);
  const std::vector<station_column> data = result_columns_of(set, results, fields);
  const std::vector<station_column> positions = position_columns(set);
  if (!results.flags.empty() && static_cast<std::int64_t>(results.flags.size()) < n)
    throw std::invalid_argument("the results of station set " + set.name + ": " + std::to_string(results.flags.size()) +
                                " flags for " + std::to_string(n) + " stations");
  // A dimension of length zero is the classic format's record dimension,
  // which would make every variable a record variable of no records.
  if (n == 0) throw std::invalid_argument("station set " + set.name + " has no stations to write as NetCDF");
  // Below this bound the later casts of n and of the axis lengths to 32 bits lose nothing.
  if (n > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument("station set " + set.name + ": " + std::to_string(n) +
                                " stations are more than a dimension of the classic NetCDF format holds");

  cdf2::dataset d;
  d.attributes = {cdf2::text("Conventions", "CF-1.8"),
                  cdf2::text("title", "korva results of the station set " + set.name), cdf2::text("source", "korva"),
                  cdf2::text("comment", "every value the double computed; the homogeneous kernels carry about seven "
                                        "significant digits, the layered tables nine")};

  // Dimensions and the variables that place the values.
  std::vector<int> dims;
  std::vector<station_column> placed; // the position columns written as data
  std::string coordinates;            // the auxiliary coordinates of a set that is not a grid
  std::vector<char> name_text;
  std::size_t name_length = 1;
  const double one_depth = n > 0 ? set.depth.front() : 0;
  if (l.grid) {
    const bool geo = set.geographic;
    d.dimensions = {{geo ? "lat" : "north", static_cast<std::uint32_t>(l.rows.size())},
                    {geo ? "lon" : "east", static_cast<std::uint32_t>(l.cols.size())}};
    // Indices into d.dimensions, slowest first: rows (north), then columns (east), matching the r
    // * ny + c numbering of layout().
    dims = {0, 1};
    d.variables.push_back(axis_variable(geo ? "lat" : "north", 0, l.rows, geo, true));
    d.variables.push_back(axis_variable(geo ? "lon" : "east", 1, l.cols, geo, false));
    // Gridline registration, as GMT reads it: the values are at the nodes.
    d.attributes.push_back(cdf2::ints("node_offset", {0}));
    // The depth: one scalar when every station has the same.
    const station_column depth = positions.back();
    // The comparison is exact, so one differing station turns depth into a full column over both
    // dimensions. A NaN depth does the same, since NaN does not equal itself.
    if (std::all_of(set.depth.begin(), set.depth.end(), [&](double z) { return z == one_depth; })) {
      cdf2::variable v{"depth", cdf2::nc_double, {}, {}, [&one_depth](std::uint64_t, std::uint64_t, void* out) {
                         std::memcpy(out, &one_depth, sizeof one_depth);
                       }};
      v.attributes = {cdf2::text("units", depth.units), cdf2::text("long_name", depth.long_name),
                      cdf2::text("positive", "down")};
      d.variables.push_back(std::move(v));
    } else {
      placed.push_back(depth);
    }
  } else {
    // The length starts at 1, so a set whose names are all empty still avoids a dimension of
    // length zero.
    for (const std::string& s : set.names) name_length = std::max(name_length, s.size());
    d.dimensions = {{"station", static_cast<std::uint32_t>(n)},
                    {"name_strlen", static_cast<std::uint32_t>(name_length)}};
    dims = {0};
    // Names have a fixed width and are padded with NUL characters: "A" and "BCD" give a width of 3
    // and the six characters A, NUL, NUL, B, C, D. Station i therefore begins at i * name_length.
    name_text.assign(static_cast<std::size_t>(n) * name_length, '\0');
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
      std::copy(set.names[i].begin(), set.names[i].end(),
                name_text.begin() + static_cast<std::ptrdiff_t>(i * name_length));
    cdf2::variable v{
        "name", cdf2::nc_char, {0, 1}, {}, [&name_text](std::uint64_t begin, std::uint64_t end, void* out) {
          std::memcpy(out, name_text.data() + begin, end - begin);
        }};
    v.attributes = {cdf2::text("long_name", "station name")};
    d.variables.push_back(std::move(v));
    placed = positions;
    // These words must match the names that position_columns() gives, because readers look up the
    // coordinate variables by them.
    coordinates = set.geographic ? "lon lat" : "x y";
  }

  // The values, each with what it is.
  std::vector<station_column> columns = placed;
  // Positions come first, then results; ranges[k] belongs to columns[k], so nothing may be
  // inserted between computing the ranges and the loop.
  columns.insert(columns.end(), data.begin(), data.end());
  const std::vector<std::vector<double>> ranges = finite_ranges(columns, n, team);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const station_column& c = columns[k];
    cdf2::variable v = column_variable(c.name, dims, l, c.data);
    // A std::string makes the comparisons below compare text; c.name itself is a pointer.
    const std::string name = c.name;
    v.attributes = {cdf2::text("units", c.units), cdf2::text("long_name", c.long_name)};
    if (c.positive) v.attributes.push_back(cdf2::text("positive", c.positive));
    // The CF names of the positions: x runs north, the projection's y.
    if (!l.grid && (name == "lon" || name == "lat"))
      v.attributes.push_back(cdf2::text("standard_name", name == "lon" ? "longitude" : "latitude"));
    if (!l.grid && (name == "x" || name == "y"))
      v.attributes.push_back(
          cdf2::text("standard_name", name == "x" ? "projection_y_coordinate" : "projection_x_coordinate"));
    // Declares NaN as the missing value, so readers that honour the attribute leave out stations
    // without a result.
    v.attributes.push_back(cdf2::doubles("_FillValue", {std::numeric_limits<double>::quiet_NaN()}));
    // The range of the finite values: GMT takes the grid's z range from it.
    if (!ranges[k].empty()) v.attributes.push_back(cdf2::doubles("actual_range", ranges[k]));
    if (!coordinates.empty() && name != "lon" && name != "lat")
      v.attributes.push_back(cdf2::text("coordinates", coordinates));
    d.variables.push_back(std::move(v));
  }

  const std::int64_t* const order = l.order.empty() ? nullptr : l.order.data();
  const std::uint32_t* const flags = results.flags.empty() ? nullptr : results.flags.data();
  // The variable is written even when the results carry no flags, as zeros, so a file has it in
  // either case.
  cdf2::variable flag{
      "flag", cdf2::nc_int, dims, {}, [order, flags](std::uint64_t begin, std::uint64_t end, void* out) {
        auto* o = static_cast<std::int32_t*>(out);
        for (std::uint64_t j = begin; j < end; ++j)
          *o++ = flags ? static_cast<std::int32_t>(flags[order ? order[j] : static_cast<std::int64_t>(j)]) : 0;
      }};
  std::vector<std::int32_t> masks;
  std::string meanings;
  for (int b = 0; b < station_flag_count; ++b) {
    // Mask b and word b must stay in step, as readers pair flag_masks with the blank-separated
    // flag_meanings by position. The masks run 1, 2, 4 and so on; a station with bits 0 and 2 set
    // holds 5 and has the first and third meanings.
    masks.push_back(1 << b);
    meanings += (b ? " " : "") + std::string(station_flag_words[b]);
  }
  flag.attributes = {cdf2::text("units", "1"), cdf2::text("long_name", "station flags"),
                     cdf2::ints("flag_masks", masks), cdf2::text("flag_meanings", meanings)};
  if (!coordinates.empty()) flag.attributes.push_back(cdf2::text("coordinates", coordinates));
  d.variables.push_back(std::move(flag));

  // The callbacks read l, name_text and one_depth here, so this call must stay inside their scope.
  // The commit is left to the owner of file.
  cdf2::write(file, d, team);
}

void write_station_netcdf(const std::string& path, const station_set& set, const set_fields& results,
                          const field_selection& fields, int threads) {
  // Tested here as well so that a build without NetCDF stops before a temporary file is created.
  if (!netcdf_available())
    throw stop_error(" this build of korva has no NetCDF output (it was built without libnetcdf)");
  replacing_file file(path);
  write_station_netcdf(file, set, results, fields, threads);
  // Reached only if the write did not throw; otherwise the destructor of file removes the
  // temporary and an earlier result stays in place.
  file.commit();
}

} // namespace korva
