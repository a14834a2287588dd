#include "output/station_netcdf.hpp"

#include "base/errors.hpp"

#if KORVA_HAVE_NETCDF
#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>
#endif

namespace korva {

#if KORVA_HAVE_NETCDF

namespace {

// A dataset being assembled in memory; abandoned unless handed over.
class memory_dataset {
public:
  memory_dataset(const std::string& path, std::size_t size) : path_(path) {
    check(nc_create_mem("korva.nc", NC_64BIT_OFFSET, size, &id_));
  }
  ~memory_dataset() {
    if (id_ >= 0) nc_abort(id_);
  }
  memory_dataset(const memory_dataset&) = delete;
  memory_dataset& operator=(const memory_dataset&) = delete;

  void check(int status) const {
    if (status != NC_NOERR) throw io_error(path_ + ": NetCDF: " + nc_strerror(status));
  }
  int id() const { return id_; }

  int dim(const char* name, std::size_t n) {
    int d = -1;
    check(nc_def_dim(id_, name, n, &d));
    return d;
  }
  int var(const char* name, nc_type type, const std::vector<int>& dims) {
    int v = -1;
    check(nc_def_var(id_, name, type, static_cast<int>(dims.size()), dims.data(), &v));
    return v;
  }
  void text(int var, const char* name, const std::string& value) {
    check(nc_put_att_text(id_, var, name, value.size(), value.data()));
  }
  void doubles(int var, const char* name, const std::vector<double>& values) {
    check(nc_put_att_double(id_, var, name, NC_DOUBLE, values.size(), values.data()));
  }

  // The file's bytes, once every variable is written.
  NC_memio close() {
    NC_memio memory{};
    const int id = id_;
    id_ = -1;
    check(nc_close_memio(id, &memory));
    return memory;
  }

private:
  const std::string& path_;
  int id_ = -1;
};

constexpr double fill = std::numeric_limits<double>::quiet_NaN();

// The file's order of the stations: file value j is station order[j]; empty
// for input order.
struct layout_of_set {
  bool grid = false;
  std::vector<std::int64_t> order;
  std::vector<double> rows, cols; // the grid's axes, increasing
};

std::vector<double> increasing(const std::vector<double>& axis, bool& turned) {
  turned = axis.size() > 1 && axis.front() > axis.back();
  std::vector<double> a = axis;
  if (turned) std::reverse(a.begin(), a.end());
  return a;
}

layout_of_set layout(const station_set& set) {
  layout_of_set l;
  if (set.form != station_set::layout::grid) return l;
  const std::int64_t nx = set.n_x, ny = set.n_y;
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
  for (std::int64_t r = 0; r < nx; ++r)
    for (std::int64_t c = 0; c < ny; ++c) {
      const std::int64_t ix = turn_x ? nx - 1 - r : r;
      const std::int64_t iy = turn_y ? ny - 1 - c : c;
      l.order[static_cast<std::size_t>(r * ny + c)] = iy * nx + ix;
    }
  return l;
}

// The values of a column in the file's order.
template <class T, class Get>
std::vector<T> gathered(const layout_of_set& l, std::int64_t n, Get get) {
  std::vector<T> out(static_cast<std::size_t>(n));
  for (std::int64_t j = 0; j < n; ++j)
    out[static_cast<std::size_t>(j)] = get(l.order.empty() ? j : l.order[static_cast<std::size_t>(j)]);
  return out;
}

// The least and the greatest finite value; empty when none is finite.
std::vector<double> finite_range(const double* values, std::int64_t n) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::int64_t i = 0; i < n; ++i)
    if (std::isfinite(values[i])) {
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
  if (lo > hi) return {};
  return {lo, hi};
}

std::vector<double> range_of(const std::vector<double>& axis) { return {axis.front(), axis.back()}; }

} // namespace

bool netcdf_available() { return true; }

void write_station_netcdf(replacing_file& file, const station_set& set, const set_fields& results,
                          const field_selection& fields) {
  const std::int64_t n = set.size();
  const layout_of_set l = layout(set);
  const std::vector<station_column> data = result_columns_of(set, results, fields);
  const std::vector<station_column> positions = position_columns(set);
  if (!results.flags.empty() && static_cast<std::int64_t>(results.flags.size()) < n)
    throw std::invalid_argument("the results of station set " + set.name + ": " + std::to_string(results.flags.size()) +
                                " flags for " + std::to_string(n) + " stations");

  const std::size_t count = (data.size() + positions.size() + 2) * static_cast<std::size_t>(n);
  memory_dataset nc(file.path(), 8 * count + 65536);
  const int global = NC_GLOBAL;
  nc.text(global, "Conventions", "CF-1.8");
  nc.text(global, "title", "korva results of the station set " + set.name);
  nc.text(global, "source", "korva");
  nc.text(global, "comment",
          "every value the double computed; the homogeneous kernels carry about seven significant digits, the "
          "layered tables nine");

  // Dimensions and the variables that place the values.
  std::vector<int> dims;
  std::vector<std::pair<int, std::vector<double>>> coordinates; // variable, values in the file's order
  std::vector<station_column> placed;                           // the position columns written as data
  std::string names_of_coordinates;
  int name_var = -1;
  std::size_t name_length = 1;
  if (l.grid) {
    const bool geo = set.geographic;
    const int rows = nc.dim(geo ? "lat" : "north", l.rows.size());
    const int cols = nc.dim(geo ? "lon" : "east", l.cols.size());
    dims = {rows, cols};
    const int north = nc.var(geo ? "lat" : "north", NC_DOUBLE, {rows});
    nc.text(north, "units", geo ? "degrees_north" : "m");
    nc.text(north, "long_name", geo ? "latitude (WGS 84)" : "local northing from the origin");
    nc.text(north, "standard_name", geo ? "latitude" : "projection_y_coordinate");
    nc.text(north, "axis", "Y");
    nc.doubles(north, "actual_range", range_of(l.rows));
    const int east = nc.var(geo ? "lon" : "east", NC_DOUBLE, {cols});
    nc.text(east, "units", geo ? "degrees_east" : "m");
    nc.text(east, "long_name", geo ? "longitude (WGS 84)" : "local easting from the origin");
    nc.text(east, "standard_name", geo ? "longitude" : "projection_x_coordinate");
    nc.text(east, "axis", "X");
    nc.doubles(east, "actual_range", range_of(l.cols));
    coordinates = {{north, l.rows}, {east, l.cols}};
    // Gridline registration, as GMT reads it: the values are at the nodes.
    const int node_offset = 0;
    nc.check(nc_put_att_int(nc.id(), global, "node_offset", NC_INT, 1, &node_offset));
    // The depth: one scalar when every station has the same.
    const bool one_depth =
        n > 0 && std::all_of(set.depth.begin(), set.depth.end(), [&](double d) { return d == set.depth.front(); });
    const station_column depth = positions.back();
    if (one_depth) {
      const int v = nc.var("depth", NC_DOUBLE, {});
      nc.text(v, "units", depth.units);
      nc.text(v, "long_name", depth.long_name);
      nc.text(v, "positive", "down");
      coordinates.push_back({v, {set.depth.front()}});
    } else {
      placed.push_back(depth);
    }
  } else {
    for (const std::string& s : set.names) name_length = std::max(name_length, s.size());
    const int station = nc.dim("station", static_cast<std::size_t>(n));
    const int strlen = nc.dim("name_strlen", name_length);
    dims = {station};
    name_var = nc.var("name", NC_CHAR, {station, strlen});
    nc.text(name_var, "long_name", "station name");
    placed = positions;
    names_of_coordinates = set.geographic ? "lon lat" : "x y";
  }

  // The values, each with what it is.
  std::vector<station_column> columns = placed;
  columns.insert(columns.end(), data.begin(), data.end());
  std::vector<int> vars;
  for (const station_column& c : columns) {
    const int v = nc.var(c.name, NC_DOUBLE, dims);
    nc.text(v, "units", c.units);
    nc.text(v, "long_name", c.long_name);
    if (c.positive) nc.text(v, "positive", c.positive);
    if (!l.grid && std::string(c.name) == "lon") nc.text(v, "standard_name", "longitude");
    if (!l.grid && std::string(c.name) == "lat") nc.text(v, "standard_name", "latitude");
    nc.doubles(v, "_FillValue", {fill});
    // The range of the finite values: GMT takes the grid's z range from it.
    const std::vector<double> range = finite_range(c.data, n);
    if (!range.empty()) nc.doubles(v, "actual_range", range);
    if (!names_of_coordinates.empty() && std::string(c.name) != "lon" && std::string(c.name) != "lat")
      nc.text(v, "coordinates", names_of_coordinates);
    vars.push_back(v);
  }
  const int flag = nc.var("flag", NC_INT, dims);
  nc.text(flag, "units", "1");
  nc.text(flag, "long_name", "station flags");
  std::vector<int> masks;
  std::string meanings;
  for (int b = 0; b < station_flag_count; ++b) {
    masks.push_back(1 << b);
    meanings += (b ? " " : "") + std::string(station_flag_words[b]);
  }
  nc.check(nc_put_att_int(nc.id(), flag, "flag_masks", NC_INT, masks.size(), masks.data()));
  nc.text(flag, "flag_meanings", meanings);
  if (!names_of_coordinates.empty()) nc.text(flag, "coordinates", names_of_coordinates);
  nc.check(nc_enddef(nc.id()));

  for (const auto& [v, values] : coordinates) nc.check(nc_put_var_double(nc.id(), v, values.data()));
  if (name_var >= 0) {
    std::vector<char> text(static_cast<std::size_t>(n) * name_length, '\0');
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
      std::copy(set.names[i].begin(), set.names[i].end(), text.begin() + static_cast<std::ptrdiff_t>(i * name_length));
    nc.check(nc_put_var_text(nc.id(), name_var, text.data()));
  }
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const double* const values = columns[k].data;
    const std::vector<double> out = gathered<double>(l, n, [&](std::int64_t i) { return values[i]; });
    nc.check(nc_put_var_double(nc.id(), vars[k], out.data()));
  }
  const std::vector<int> flags = gathered<int>(l, n, [&](std::int64_t i) {
    return results.flags.empty() ? 0 : static_cast<int>(results.flags[static_cast<std::size_t>(i)]);
  });
  nc.check(nc_put_var_int(nc.id(), flag, flags.data()));

  NC_memio memory = nc.close();
  const std::unique_ptr<void, decltype(&std::free)> owned(memory.memory, &std::free);
  file.write(static_cast<const char*>(memory.memory), memory.size);
}

#else

bool netcdf_available() { return false; }

void write_station_netcdf(replacing_file&, const station_set&, const set_fields&, const field_selection&) {
  throw stop_error(" this build of korva has no NetCDF output (it was built without libnetcdf)");
}

#endif

void write_station_netcdf(const std::string& path, const station_set& set, const set_fields& results,
                          const field_selection& fields) {
  replacing_file file(path);
  write_station_netcdf(file, set, results, fields);
  file.commit();
}

} // namespace korva
