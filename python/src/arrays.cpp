/*
 * Checks what Python hands over and turns it into the stations, rectangles, medium and matrix view
 * that the numerical code takes. Bad input ends in a ValueError that names the argument and, where
 * there is one, the row or index. Stations and a caller's output matrix are viewed in place
 * through strides counted in doubles, so the numpy arrays must outlive those views; rectangles are
 * copied out.
 */
#include "arrays.hpp"

#include "aliasing.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/errors.hpp"
#include "input/problem.hpp"
#include "tables/grid_rules.hpp"

namespace korva::python {

// Does not return, so the checks below need no else branch and the code after them may rely on the
// tested condition.
void refuse(const std::string& message) { throw py::value_error(message); }

// Seventeen significant digits identify a double exactly, and the longest such text, 24
// characters, fits the buffer.
std::string show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

double finite(double v, const char* name) {
  if (!std::isfinite(v)) refuse(std::string(name) + " must be a finite number, not " + show(v));
  return v;
}

namespace {

strided<const double> vector_of(const doubles& a, const char* name) {
  if (a.ndim() != 1)
    refuse(std::string(name) + " must be one-dimensional, not of " + std::to_string(a.ndim()) + " dimensions");
  // The cast keeps the arithmetic signed: sizeof is unsigned and would turn the negative stride of
  // a reversed array into a huge number. A stride of 24 bytes becomes 3, one of -8 becomes -1.
  if (a.strides(0) % static_cast<py::ssize_t>(sizeof(double)) != 0)
    refuse(std::string(name) + " must hold its values at a whole number of float64 apart");
  return {a.data(), a.strides(0) / static_cast<py::ssize_t>(sizeof(double))};
}

} // namespace

stations stations_of(const doubles& x, const doubles& y) {
  const strided<const double> xs = vector_of(x, "x"), ys = vector_of(y, "y");
  // Must come before the loop, which indexes both arrays up to the length of x.
  if (x.shape(0) != y.shape(0))
    refuse("x and y must hold the same number of points, not " + std::to_string(x.shape(0)) + " and " +
           std::to_string(y.shape(0)));
  const std::int64_t n = x.shape(0);
  for (std::int64_t i = 0; i < n; ++i) {
    if (!std::isfinite(xs[i])) refuse("x[" + std::to_string(i) + "] is not finite: " + show(xs[i]));
    if (!std::isfinite(ys[i])) refuse("y[" + std::to_string(i) + "] is not finite: " + show(ys[i]));
  }
  return {xs, ys, n};
}

stations stations_of(const doubles& x, const doubles& y, const doubles& depth) {
  stations st = stations_of(x, y);
  st.depth = vector_of(depth, "depth");
  if (depth.shape(0) != st.count)
    refuse("depth must hold one value per station, " + std::to_string(st.count) + ", not " +
           std::to_string(depth.shape(0)));
  // As the common depth is checked, station by station.
  for (std::int64_t i = 0; i < st.count; ++i) {
    const double d = st.depth[i];
    const std::string name = "depth[" + std::to_string(i) + "]";
    // Tested before the sign, since a NaN compares false with 0 and would pass that test.
    if (!std::isfinite(d)) refuse(name + " must be a finite number, not " + show(d));
    if (d < 0)
      refuse(name + " = " + show(d) + " m puts station " + std::to_string(i) +
             " above the surface (the observation depth is positive down)");
  }
  return st;
}

std::vector<rectangle> rectangles_of(const contiguous_doubles& rects, bool homogeneous) {
  // Nine columns, or ten with the opening (in the layered model it needs the
  // explosion table, which the caller checks).
  const py::ssize_t ncol = rects.ndim() == 2 ? rects.shape(1) : 0;
  // ncol is 0 unless the array is two-dimensional, so shape(1) is not asked of an array that lacks
  // it. An array with no rows passes and gives an empty list.
  if (rects.ndim() != 2 || !(ncol == 9 || ncol == 10))
    refuse("rects must have the shape (n, 9) or (n, 10): slip, xs, ys, zs, length, width, strike, dip, "
           "rake and optionally opening per row");
  static const char* const names[10] = {"slip",  "xs",     "ys",  "zs",   "length",
                                        "width", "strike", "dip", "rake", "opening"};
  const double* v = rects.data();
  std::vector<rectangle> out;
  out.reserve(static_cast<std::size_t>(rects.shape(0)));
  // v moves on by one row of ncol values each time, which relies on the rows lying back to back.
  for (py::ssize_t j = 0; j < rects.shape(0); ++j, v += ncol) {
    const std::string row = "rects[" + std::to_string(j) + "]";
    for (int c = 0; c < ncol; ++c)
      if (!std::isfinite(v[c])) refuse(row + ": " + names[c] + " is not finite: " + show(v[c]));
    const rectangle r{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], ncol == 10 ? v[9] : 0.0};
    if (r.zs < 0) refuse(row + ": zs = " + show(r.zs) + " m lies above the surface (depths are positive down)");
    if (r.length < 0 || r.width < 0)
      refuse(row + ": length and width must not be negative, not " + show(r.length) + " and " + show(r.width));
    if (homogeneous) {
      // The shared check counts rectangles from 1 and reports by stop_error; it is caught here so
      // that Python gets a ValueError with the row counted from 0, like its own indices.
      try {
        check_below_surface(r, static_cast<int>(j) + 1);
      } catch (const stop_error&) {
        // The depth of the down-dip edge, for the message: zs = 1000, width = 4000 and dip = -30
        // give 1000 - 2000 = -1000 m.
        const double edge = r.zs + r.width * std::sin(r.dip * 3.14159265358979323846 / 180);
        char depth[32];
        std::snprintf(depth, sizeof depth, "%.6g", edge);
        refuse(row + ": the rectangle reaches above the surface (its edge down dip lies at depth " + depth +
               " m: a dip of " + show(r.dip) + " turns the width upwards)");
      }
    }
    out.push_back(r);
  }
  return out;
}

medium medium_of(double lam, double mu) {
  // Finiteness is tested first, lam before mu, so moduli_fault sees two finite numbers.
  const medium m{finite(lam, "lam"), finite(mu, "mu")};
  // In the words every checker of moduli shares (lam is Lame's lambda).
  if (const auto fault = moduli_fault(m)) refuse(*fault);
  return m;
}

py::array_t<double> new_array(std::vector<py::ssize_t> shape) { return py::array_t<double>(shape); }

} // namespace korva::python

namespace korva::python {

// Returns the array that owns the matrix and sets view to point into it, so the caller must hold
// the result for as long as it uses view. With None a new array is made; otherwise the caller's
// own array comes back after the checks, and view is left untouched if one of them fails.
py::array unit_matrix(const py::object& out, std::int64_t n, std::int64_t nrect, unit_response_view& view, int nslip) {
  if (out.is_none()) {
    py::array_t<double> a({n, nrect, std::int64_t{nslip}, std::int64_t{3}});
    // With 100 rectangles and two slips a rectangle takes 6 doubles and a station 600.
    const auto per_rect = static_cast<std::ptrdiff_t>(3 * nslip);
    view = {a.mutable_data(), per_rect * static_cast<std::ptrdiff_t>(nrect), per_rect, 3, 1};
    return a;
  }
  if (!py::isinstance<py::array>(out)) refuse("out must be a numpy array (or None)");
  py::array a = py::reinterpret_borrow<py::array>(out);
  const std::string wanted =
      "(" + std::to_string(n) + ", " + std::to_string(nrect) + ", " + std::to_string(nslip) + ", 3)";
  // This compares the identity of the dtype object, so a byte-swapped float64 is refused, and no
  // conversion is made: results written to a converted copy would not reach the caller's array.
  if (!a.dtype().is(py::dtype::of<double>())) refuse("out must hold float64 values in the machine's byte order");
  if (a.ndim() != 4 || a.shape(0) != n || a.shape(1) != nrect || a.shape(2) != nslip || a.shape(3) != 3)
    refuse("out must have the shape " + wanted +
           (nslip == 2 ? " (stations, rectangles, strike-slip and dip-slip, ux uy uz)"
                       : " (stations, rectangles, strike-slip, dip-slip and opening, ux uy uz)"));
  // Asked before mutable_data below, which would throw an error of its own for a read-only array.
  if (!a.writeable()) refuse("out is not writeable");
  std::ptrdiff_t stride[4];
  for (int k = 0; k < 4; ++k) {
    if (a.strides(k) % static_cast<py::ssize_t>(sizeof(double)) != 0)
      refuse("out must hold its values at a whole number of float64 apart");
    stride[k] = a.strides(k) / static_cast<py::ssize_t>(sizeof(double));
    // Threads write different stations at once: no two may share a place.
    if (stride[k] == 0 && a.shape(k) > 1) refuse("out must not repeat its values along an axis (a stride of 0)");
  }
  // Every stride is a whole number of doubles by now, so an aligned first value means that all are
  // aligned.
  if (reinterpret_cast<std::uintptr_t>(a.data()) % alignof(double) != 0) refuse("out is not aligned for float64");
  // Catches what the stride-of-0 test lets through: axes that each move but land on each other's
  // places.
  refuse_overlapping_values(a);
  view = {static_cast<double*>(a.mutable_data()), stride[0], stride[1], stride[2], stride[3]};
  return a;
}

} // namespace korva::python
