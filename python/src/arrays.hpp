#pragma once
// From numpy arrays to the library's views and values, with the checks that
// turn a bad argument into a ValueError naming it, before anything is
// computed.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/rectangle.hpp"

namespace korva::python {

namespace py = pybind11;

// Any array-like of numbers as float64, copied only when it is not one
// already (a view with any strides is taken as it is).
using doubles = py::array_t<double, py::array::forcecast>;
// The same, C-contiguous.
using contiguous_doubles = py::array_t<double, py::array::forcecast | py::array::c_style>;

[[noreturn]] void refuse(const std::string& message);

// A number for messages: %.17g, the value as it is.
std::string show(double v);

// A finite scalar argument.
double finite(double v, const char* name);

// The observation points: x and y one-dimensional of equal length, finite.
// The view keeps the arrays' own strides.
stations stations_of(const doubles& x, const doubles& y);

// The same, each station at its own depth (m, positive down): depth
// one-dimensional as long as x and y, each value finite and not negative
// (ValueError naming the station otherwise).
stations stations_of(const doubles& x, const doubles& y, const doubles& depth);

// rects, shape (n, 9) in the input file's order (slip, xs, ys, zs, length,
// width, strike, dip, rake), every value finite, zs, length and width not
// negative; in the homogeneous model also lying in the medium, and there also
// (n, 10) with the opening last.
std::vector<rectangle> rectangles_of(const contiguous_doubles& rects, bool homogeneous);

// lam and mu of an elastic solid.
medium medium_of(double lam, double mu);

// A new C-contiguous float64 array of the given shape.
py::array_t<double> new_array(std::vector<py::ssize_t> shape);

// A view of a new (n, K) array for the routes.
template <int K>
field<K> rows_of(py::array_t<double>& a) {
  return field<K>::rows(a.mutable_data());
}

} // namespace korva::python

#include "model/unit_responses.hpp"

namespace korva::python {

// The matrix of unit responses: out itself when given (a float64 array of
// shape (n, nrect, nslip, 3), writeable, of any strides: a memory map or a
// view of a larger array), else a new array; view addresses it.
py::array unit_matrix(const py::object& out, std::int64_t n, std::int64_t nrect, unit_response_view& view,
                      int nslip = 2);

} // namespace korva::python
