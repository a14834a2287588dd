// The weighted normal equations of an inversion, added block by block of rows
// into arrays the caller keeps: n += gᵀ diag(w) g and r += gᵀ diag(w) d, and
// the Cholesky factor of their matrix, on all cores with the interpreter
// released (post/normal_equations.hpp). A
// block whose rows are a slice of a larger row-major matrix (a memory map
// among them) is read in place.

#include <pybind11/numpy.h>

#include <algorithm>
#include <span>
#include <string>

#include "arrays.hpp"
#include "bindings.hpp"

#include "post/normal_equations.hpp"

namespace korva::python {

namespace {

using any_doubles = py::array_t<double, py::array::forcecast>;

std::span<double> writable(py::array& a, py::ssize_t size, const char* name) {
  if (!py::isinstance<py::array_t<double>>(a) || !(a.flags() & py::array::c_style) || !a.writeable())
    refuse(std::string(name) + " must be a writable C-contiguous float64 array");
  if (a.size() != size)
    refuse(std::string(name) + " holds " + std::to_string(a.size()) + " values, not " + std::to_string(size));
  return {static_cast<double*>(a.mutable_data()), static_cast<std::size_t>(size)};
}

void add(py::array n, py::array r, any_doubles g, const contiguous_doubles& w, const py::object& d) {
  if (g.ndim() != 2) refuse("g must be a two-dimensional array (rows, parameters)");
  if (g.strides(1) != sizeof(double) || g.strides(0) % static_cast<py::ssize_t>(sizeof(double)) != 0 ||
      g.strides(0) < g.shape(1) * static_cast<py::ssize_t>(sizeof(double)))
    g = any_doubles(py::module_::import("numpy").attr("ascontiguousarray")(g));
  const auto rows = static_cast<std::size_t>(g.shape(0)), cols = static_cast<std::size_t>(g.shape(1));
  const auto stride = rows > 1 ? static_cast<std::size_t>(g.strides(0)) / sizeof(double) : cols;
  if (w.ndim() != 1 || static_cast<std::size_t>(w.shape(0)) != rows)
    refuse("w must hold one weight per row of g (" + std::to_string(rows) + ")");
  contiguous_doubles data;
  if (!d.is_none()) {
    data = contiguous_doubles::ensure(d);
    if (!data || data.ndim() != 1 || static_cast<std::size_t>(data.shape(0)) != rows)
      refuse("d must hold one value per row of g (" + std::to_string(rows) + ")");
  }
  const auto m = static_cast<py::ssize_t>(cols);
  const std::span<double> nv = writable(n, m * m, "n");
  const std::span<double> rv = d.is_none() ? std::span<double>() : writable(r, m, "r");
  weighted_rows block{{g.data(), rows == 0 ? 0 : (rows - 1) * stride + cols},
                      rows,
                      cols,
                      stride,
                      {w.data(), rows},
                      d.is_none() ? std::span<const double>() : std::span<const double>(data.data(), rows)};
  py::gil_scoped_release free;
  add_normal_equations(block, nv, rv);
}

// The upper Cholesky factor of a symmetric positive definite matrix (its
// upper triangle read) as a new array, and the row of the first pivot that
// is not positive (-1 when there is none; the array is then unusable).
py::tuple cholesky(const contiguous_doubles& a) {
  if (a.ndim() != 2 || a.shape(0) != a.shape(1)) refuse("the matrix must be square");
  const auto m = static_cast<std::size_t>(a.shape(0));
  py::array_t<double> u = new_array({a.shape(0), a.shape(1)});
  std::copy(a.data(), a.data() + m * m, u.mutable_data());
  std::size_t bad;
  {
    py::gil_scoped_release free;
    bad = cholesky_upper({u.mutable_data(), m * m}, m);
  }
  return py::make_tuple(u, bad == m ? py::ssize_t(-1) : static_cast<py::ssize_t>(bad));
}

// The inverse of UᵀU from its upper factor U, as a new array.
py::array_t<double> inverse(const contiguous_doubles& u) {
  if (u.ndim() != 2 || u.shape(0) != u.shape(1)) refuse("the factor must be square");
  const auto m = static_cast<std::size_t>(u.shape(0));
  py::array_t<double> out = new_array({u.shape(0), u.shape(1)});
  py::gil_scoped_release free;
  inverse_from_cholesky({u.data(), m * m}, m, {out.mutable_data(), m * m});
  return out;
}

} // namespace

void bind_normal_equations(py::module_& m) {
  m.def("add_normal_equations", &add, py::arg("n"), py::arg("r"), py::arg("g"), py::arg("w"), py::arg("d") = py::none(),
        "n += gᵀ diag(w) g and r += gᵀ diag(w) d (when d is given), n (m, m) and r (m,) float64 arrays kept "
        "by the caller; every element summed in the order of the rows, the same bits at any thread count");
  m.def("cholesky_upper", &cholesky, py::arg("a"),
        "(U, row): a = UᵀU on all cores (U upper triangular, a new array) and -1, or the row of the first pivot "
        "that is not positive");
  m.def("inverse_from_cholesky", &inverse, py::arg("u"), "(UᵀU)⁻¹ from the upper factor U, on all cores");
}

} // namespace korva::python
