// korva-write-sample DIR: writes the NetCDF files of three small station sets
// into DIR, for the readers outside korva (xarray, GMT) to be tried on
// (tests/python/test_netcdf_output.py):
//   local_grid.nc  a local grid of 4 north values (given from the north end
//                  down) x 5 east values, per-station depths
//   geo_grid.nc    a geographic grid of 3 latitudes x 6 longitudes at one depth
//   list.nc        four named stations in lon, lat
// Each station's values say where it is: ux = un = x (north, m, or lat), uy =
// ue = y (east, or lon), uz = -uu = the station's number k (from 0, input
// order), every strain k + 0.25, stress 1e6 k, tilt -k; the flag is k % 4.
#include <cstdio>
#include <exception>
#include <string>

#include "model/set_fields.hpp"
#include "model/station_set.hpp"
#include "output/station_netcdf.hpp"

namespace {

using korva::station_set;

korva::set_fields results_of(const station_set& set) {
  const std::int64_t n = set.size();
  korva::set_fields r;
  r.count = n;
  r.fields = korva::result_columns(n);
  r.stress.resize(static_cast<std::size_t>(6 * n));
  r.enu.resize(static_cast<std::size_t>(3 * n));
  r.flags.resize(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const double north = set.geographic ? set.lat[i] : set.x[i];
    const double east = set.geographic ? set.lon[i] : set.y[i];
    r.fields.disp[i] = north;
    r.fields.disp[i + static_cast<std::size_t>(n)] = east;
    r.fields.disp[i + 2 * static_cast<std::size_t>(n)] = static_cast<double>(k);
    r.enu[i] = east;
    r.enu[i + static_cast<std::size_t>(n)] = north;
    r.enu[i + 2 * static_cast<std::size_t>(n)] = -static_cast<double>(k);
    for (std::size_t c = 0; c < 6; ++c) {
      r.fields.strn[i + c * static_cast<std::size_t>(n)] = static_cast<double>(k) + 0.25;
      r.stress[i + c * static_cast<std::size_t>(n)] = 1e6 * static_cast<double>(k);
    }
    for (std::size_t c = 0; c < 2; ++c) r.fields.tilt[i + c * static_cast<std::size_t>(n)] = -static_cast<double>(k);
    r.flags[i] = static_cast<std::uint32_t>(k % 4);
  }
  return r;
}

// A grid with x running fastest, as the problem file's grids are numbered.
station_set grid(bool geographic, const std::vector<double>& ax, const std::vector<double>& ay) {
  station_set s;
  s.name = geographic ? "geo_grid" : "local_grid";
  s.form = station_set::layout::grid;
  s.geographic = geographic;
  s.n_x = static_cast<std::int64_t>(ax.size());
  s.n_y = static_cast<std::int64_t>(ay.size());
  s.axis_x = ax;
  s.axis_y = ay;
  for (std::size_t iy = 0; iy < ay.size(); ++iy)
    for (std::size_t ix = 0; ix < ax.size(); ++ix) {
      s.names.push_back(std::to_string(s.names.size() + 1));
      if (geographic) {
        s.lat.push_back(ax[ix]);
        s.lon.push_back(ay[iy]);
        // Local positions as a projection near the origin would give them.
        s.x.push_back((ax[ix] - 45) * 111000);
        s.y.push_back((ay[iy] - 7) * 78600);
        s.depth.push_back(0);
      } else {
        s.x.push_back(ax[ix]);
        s.y.push_back(ay[iy]);
        s.depth.push_back(10.0 * static_cast<double>(s.names.size()));
      }
    }
  return s;
}

station_set list() {
  station_set s;
  s.name = "list";
  s.form = station_set::layout::file;
  s.geographic = true;
  s.names = {"ALGO", "P123", "a long station name", "Z"};
  s.lon = {7.25, 7.5, -179.5, 180};
  s.lat = {45.0, 45.5, -89.0, 0};
  s.x = {0, 55500, 1e6, 2e6};
  s.y = {19650, 39300, -1e6, 0};
  s.depth = {0, 0, 120, 3.5};
  return s;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korva-write-sample DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    const korva::field_selection all{true, true, true, true};
    const station_set local = grid(false, {3000, 2000, 1000, 0}, {-200, -100, 0, 100, 200});
    const station_set geo = grid(true, {44.5, 45, 45.5}, {6.5, 6.75, 7, 7.25, 7.5, 7.75});
    const station_set named = list();
    for (const station_set* s : {&local, &geo, &named})
      korva::write_station_netcdf(dir + "/" + s->name + ".nc", *s, results_of(*s), all);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva-write-sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
