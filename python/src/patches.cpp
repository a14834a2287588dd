// What the inversion takes from the library besides the unit responses: the
// patches of one rectangle (cut_patches), the elastic constants at the
// source depths of a table set (the moduli that turn a slip model's potency
// into moment), and geographic positions of data in the local frame through
// the problem file's projection.

#include <pybind11/stl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "arrays.hpp"
#include "bindings.hpp"

#include "geo/projection.hpp"
#include "model/patches.hpp"
#include "tables/prepared_tables.hpp"

namespace korva::python {

namespace {

// The patches of one rectangle (shape (9,) or (10,), the input file's order
// and optionally the opening) as an (n_along * n_down, 10) array, patch (i, j)
// in row j * n_along + i.
py::array_t<double> patches(const contiguous_doubles& rect, int n_along, int n_down, double growth) {
  if (rect.ndim() != 1 || !(rect.shape(0) == 9 || rect.shape(0) == 10))
    refuse("the fault must be one rectangle of 9 or 10 values (slip, xs, ys, zs, length, width, strike, dip, "
           "rake and optionally opening)");
  contiguous_doubles row = new_array({1, rect.shape(0)});
  std::copy(rect.data(), rect.data() + rect.shape(0), row.mutable_data());
  const std::vector<rectangle> one = rectangles_of(row, false);
  patch_grid g;
  try {
    g = cut_patches(one[0], n_along, n_down, growth);
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
  py::array_t<double> out = new_array({static_cast<py::ssize_t>(g.rects.size()), 10});
  double* v = out.mutable_data();
  for (const rectangle& p : g.rects) {
    const double values[10] = {p.slip, p.xs, p.ys, p.zs, p.length, p.width, p.strike, p.dip, p.rake, p.opening};
    for (double x : values) *v++ = x;
  }
  return out;
}

// The tables' depths with lambda and mu there (empty arrays when the tables
// came without them).
py::tuple source_moduli(const std::shared_ptr<prepared_tables>& t) {
  const source_constants& s = (*t)->sources;
  auto array_of = [](const std::vector<double>& v) {
    py::array_t<double> a = new_array({static_cast<py::ssize_t>(v.size())});
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
  };
  return py::make_tuple(array_of(s.zs), array_of(s.lambda), array_of(s.mu));
}

// (x, y) in the local frame of (lon, lat) in degrees, for the frame at
// (lon0, lat0) with the projection's definition ("tmerc" for the default).
py::tuple to_local(const contiguous_doubles& lon, const contiguous_doubles& lat, double lon0, double lat0,
                   const std::string& definition) {
  if (lon.ndim() != 1 || lat.ndim() != 1 || lon.shape(0) != lat.shape(0))
    refuse("lon and lat must be one-dimensional arrays of equal length");
  const projection proj(lon0, lat0, definition);
  const auto n = static_cast<std::size_t>(lon.shape(0));
  py::array_t<double> x = new_array({lon.shape(0)}), y = new_array({lon.shape(0)});
  {
    py::gil_scoped_release free;
    proj.to_local({lon.data(), n}, {lat.data(), n}, {x.mutable_data(), n}, {y.mutable_data(), n});
  }
  return py::make_tuple(x, y);
}

} // namespace

void bind_patches(py::module_& m) {
  m.def("patches", &patches, py::arg("rect"), py::arg("n_along"), py::arg("n_down"), py::arg("growth"));
  m.def("source_moduli", &source_moduli, py::arg("tables"));
  m.def("to_local", &to_local, py::arg("lon"), py::arg("lat"), py::arg("lon0"), py::arg("lat0"), py::arg("definition"));
}

} // namespace korva::python
