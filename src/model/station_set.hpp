#pragma once
// A named set of stations as a problem file gives them, with what the writers
// need beside the positions: the stations' names, the coordinates as given,
// the line-of-sight vectors of radar data, the axes of a grid.

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

// Words of a station's flag, written as a ';'-separated list in the CSV and
// as CF flag_masks in NetCDF. The order of the bits is the order of the
// words in every list.
enum station_flag : std::uint32_t {
  flag_edge = 1u << 0,           // in a rectangle's edge band: the kernels return exact zeros there
  flag_nan = 1u << 1,            // a value is not finite
  flag_partial = 1u << 2,        // some point sources were outside the tables (layered)
  flag_near_source = 1u << 3,    // a pair closer than one table step (layered)
  flag_near_interface = 1u << 4, // within two table steps of an interface (layered)
};
inline constexpr const char* station_flag_words[] = {"edge", "nan", "partial", "near_source", "near_interface"};
inline constexpr int station_flag_count = 5;

struct station_set {
  enum class layout { list, file, grid, profile };

  std::string name; // the set's name: its CSV file is NAME.csv
  layout form = layout::list;
  bool geographic = false; // positions given as lon, lat (degrees, WGS 84)

  // One value per station, in input order.
  std::vector<std::string> names; // unique within the set; list, grid and profile stations are "1", "2", ...
  std::vector<double> x, y;       // local position, m (x north, y east)
  std::vector<double> depth;      // m, positive down
  std::vector<double> lon, lat;   // as given (geographic sets only, else empty)
  // Unit vectors from the ground towards the satellite in (east, north, up),
  // true directions; empty when the set has none, NaN for a station without.
  std::vector<double> los_e, los_n, los_u;
  // Grid azimuth minus true azimuth at each station, degrees (the meridian
  // convergence of the projection); empty in local runs.
  std::vector<double> convergence;
  // The line of each station in its file (file sets), for messages.
  std::vector<long> lines;

  // Grids: n_x values along x (north, or lat) and n_y along y (east, or lon),
  // station k = iy * n_x + ix (x running fastest, as the input file's grids);
  // axis_x and axis_y hold the axes' values (m, or degrees in geographic
  // grids).
  std::int64_t n_x = 0, n_y = 0;
  std::vector<double> axis_x, axis_y;

  std::string origin; // where the set was given (the station file, or the problem file and its line), for messages
  std::int64_t size() const { return static_cast<std::int64_t>(x.size()); }
};

} // namespace korva
