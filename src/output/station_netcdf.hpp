#pragma once
// The results of one station set as a NetCDF file: the classic format with
// 64-bit offsets (CDF-2), whose bytes depend on the values alone (no dates,
// no history), following the CF conventions (CF-1.8) so that xarray, GMT and
// a GIS read it without help.
//
// A grid set is laid out as an image, north up and east across:
//   local grids       dimensions (north, east), coordinate variables north,
//                     east in m (projection_y/x_coordinate, axis Y/X)
//   geographic grids  dimensions (lat, lon), degrees_north, degrees_east
// east (lon) running fastest; a geographic grid's local x, y are not written
// (the projection gives them). Each axis increases with its index (a grid
// given from its larger end is written turned round), carries actual_range,
// and the global node_offset = 0 states gridline registration: the values
// are nodes at the axes' values, not cells around them.
//
// Any other set has a dimension station (input order) with the station's
// name as a char array name(station, name_strlen) (the classic format has no
// strings), the positions lon, lat (geographic), x, y and depth as variables
// of station, named by each result's coordinates attribute.
//
// Every variable has units and long_name; uz is positive="down", uu
// positive="up"; the results are doubles with _FillValue NaN (a value that is
// not finite); flag is an int with CF flag_masks and flag_meanings (the
// station_flag words). The depth of a grid whose stations share one is a
// scalar variable.
//
// The file is korva's own encoding of the classic format (output/cdf2.hpp),
// its values encoded on all threads and written in order through a
// replacing_file, so that it appears only whole and costs no copy of the
// results in memory. libnetcdf is not needed to write it; the build offers
// NetCDF output where it found the library, as its configure step says, and
// the tests read the files back through it.

#include <string>

#include "base/replacing_file.hpp"
#include "model/set_fields.hpp"
#include "model/station_set.hpp"
#include "output/station_columns.hpp"

namespace korva {

// Whether this build writes NetCDF (libnetcdf was found).
bool netcdf_available();

// Writes into file and leaves its commit to the caller; the path form commits
// it at once. The values are encoded on `threads` threads (0: as many as
// OpenMP runs), the same bytes for any number. stop_error when the build has
// no NetCDF output; io_error naming the file when the file system fails;
// std::invalid_argument when a column of results is shorter than the set, the
// set is empty or a grid's axes do not match its stations.
void write_station_netcdf(replacing_file& file, const station_set& set, const set_fields& results,
                          const field_selection& fields, int threads = 0);
void write_station_netcdf(const std::string& path, const station_set& set, const set_fields& results,
                          const field_selection& fields, int threads = 0);

} // namespace korva
