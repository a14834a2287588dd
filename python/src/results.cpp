#include "results.hpp"

#include <string>

#include "arrays.hpp"
#include "model/hooke.hpp"

namespace korva::python {

namespace {

using c_doubles = py::array_t<double, py::array::c_style>;

// out[name], a writeable C-contiguous float64 array of shape (n, k), taken as
// it is (no copy: the fields are written into the caller's memory); a new
// array when out is None.
py::array_t<double> array_for(const py::object& out, const char* name, std::int64_t n, py::ssize_t k) {
  if (out.is_none()) return py::array_t<double>({static_cast<py::ssize_t>(n), k});
  if (!py::isinstance<py::dict>(out)) refuse("out must be a dict of the field arrays (or None)");
  const py::dict d = py::reinterpret_borrow<py::dict>(out);
  if (!d.contains(name)) refuse(std::string("out has no \"") + name + "\" array");
  const py::object a = d[name];
  const std::string what = std::string("out[\"") + name + "\"]";
  if (!py::isinstance<c_doubles>(a)) refuse(what + " must be a C-contiguous float64 array in the machine's byte order");
  auto v = py::reinterpret_borrow<py::array_t<double>>(a);
  if (v.ndim() != 2 || v.shape(0) != n || v.shape(1) != k)
    refuse(what + " must have the shape (" + std::to_string(n) + ", " + std::to_string(k) + ")");
  if (!v.writeable()) refuse(what + " is not writeable");
  return v;
}

} // namespace

field_arrays::field_arrays(std::int64_t n) : field_arrays(n, py::none()) {}

field_arrays::field_arrays(std::int64_t n, const py::object& out)
    : disp(array_for(out, "disp", n, 3)), strain(array_for(out, "strain", n, 6)), tilt(array_for(out, "tilt", n, 2)),
      stress(array_for(out, "stress", n, 6)), n_(n), disp_(disp.mutable_data()), strain_(strain.mutable_data()),
      tilt_(tilt.mutable_data()), stress_(stress.mutable_data()) {}

results_view field_arrays::view() { return {field<3>::rows(disp_), field<6>::rows(strain_), field<2>::rows(tilt_)}; }

void field_arrays::form_stresses(const medium& elastic, double zrec0) { form_stresses(elastic, stations{}, zrec0); }

void field_arrays::form_stresses(const medium& elastic, const stations& st, double zrec0) {
  // Exact comparison, as for the table: only the free surface itself carries
  // no traction.
#pragma omp parallel for schedule(static) if (n_ > 100000)
  for (std::int64_t i = 0; i < n_; ++i)
    stresses(strain_ + 6 * i, elastic.lambda, elastic.mu, st.depth_of(i, zrec0) == 0.0, stress_ + 6 * i);
}

py::dict field_arrays::to_dict(const summary_sink& sink) const {
  py::dict d;
  d["disp"] = disp;
  d["strain"] = strain;
  d["stress"] = stress;
  d["tilt"] = tilt;
  d["nwarn"] = sink.nwarn();
  d["warnings"] = sink.kinds();
  d["lines"] = sink.lines();
  return d;
}

} // namespace korva::python
