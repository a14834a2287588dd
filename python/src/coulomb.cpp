// Coulomb stress on receiver faults and on the optimal planes of a regional
// stress, n stations at once.

#include <pybind11/stl.h>

#include <span>

#include "arrays.hpp"
#include "bindings.hpp"

#include "post/coulomb.hpp"

namespace korva::python {

namespace {

// The span only points into a and flattens it in row-major order, so a must stay alive for as long
// as the span is used.
std::span<const double> span_of(const contiguous_doubles& a) { return {a.data(), static_cast<std::size_t>(a.size())}; }

std::span<double> span_of(py::array_t<double>& a) { return {a.mutable_data(), static_cast<std::size_t>(a.size())}; }

// stress as (n, 6), C-contiguous.
std::span<const double> stress_of(const contiguous_doubles& stress) {
  // The shape is tested before the array is flattened; a (6, n) array has just as many values and
  // could not be told apart afterwards.
  if (stress.ndim() != 2 || stress.shape(1) != 6)
    refuse("stress must have the shape (n, 6): Sxx, Syy, Szz, Sxy, Syz, Szx per station");
  return span_of(stress);
}

// The result arrays are made and their spans taken while the interpreter lock is held; the
// computation then sees plain memory only.
py::dict coulomb_all(const contiguous_doubles& stress, const contiguous_doubles& strike, const contiguous_doubles& dip,
                     const contiguous_doubles& rake, double friction, double skempton) {
  const std::span<const double> s = stress_of(stress);
  const auto n = static_cast<py::ssize_t>(stress.shape(0));
  py::array_t<double> shear(n), normal(n), cfs(n);
  const receiver_orientation receiver{span_of(strike), span_of(dip), span_of(rake)};
  const coulomb_out out{span_of(shear), span_of(normal), span_of(cfs)};
  {
    // The lock comes back at the closing brace, also when an exception leaves the block, so the
    // dict below is built with it held.
    py::gil_scoped_release free;
    coulomb(s, receiver, friction, skempton, out);
  }
  py::dict d;
  d["shear"] = shear;
  d["normal"] = normal;
  d["cfs"] = cfs;
  return d;
}

py::dict optimal_all(const contiguous_doubles& stress, const contiguous_doubles& regional, double friction,
                     double skempton) {
  const std::span<const double> s = stress_of(stress);
  // Only the number of values counts, so shapes (6,), (1, 6) and (2, 3) all pass and are read in
  // row-major order.
  if (regional.size() != 6) refuse("regional must hold six components: Sxx, Syy, Szz, Sxy, Syz, Szx");
  sym6 r;
  std::copy_n(regional.data(), 6, r.begin());
  const auto n = static_cast<py::ssize_t>(stress.shape(0));
  // Each array has two values per station, so its flat span holds 2n: with n = 3 that is 6 values,
  // station 2 owning places 4 and 5.
  py::array_t<double> strike({n, py::ssize_t{2}}), dip({n, py::ssize_t{2}}), rake({n, py::ssize_t{2}});
  py::array_t<double> shear({n, py::ssize_t{2}}), normal({n, py::ssize_t{2}}), cfs({n, py::ssize_t{2}});
  const optimal_out out{span_of(strike), span_of(dip), span_of(rake), span_of(shear), span_of(normal), span_of(cfs)};
  {
    py::gil_scoped_release free;
    optimal_planes(s, r, friction, skempton, out);
  }
  py::dict d;
  d["strike"] = strike;
  d["dip"] = dip;
  d["rake"] = rake;
  d["shear"] = shear;
  d["normal"] = normal;
  d["cfs"] = cfs;
  return d;
}

} // namespace

void bind_coulomb(py::module_& m) {
  m.def("coulomb", &coulomb_all, py::arg("stress"), py::arg("strike"), py::arg("dip"), py::arg("rake"),
        py::arg("friction"), py::arg("skempton"));
  m.def("optimal_planes", &optimal_all, py::arg("stress"), py::arg("regional"), py::arg("friction"),
        py::arg("skempton"));
}

} // namespace korva::python
