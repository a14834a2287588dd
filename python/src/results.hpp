#pragma once
// The fields of a route as new numpy arrays: displacements (n, 3), strains
// (n, 6), tilts (n, 2), and the stresses (n, 6) formed from the strains by
// Hooke's law as the stress table forms them (free-surface tractions exactly
// 0 at depth 0).

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

#include "diagnostics.hpp"
#include "model/fields.hpp"
#include "model/medium.hpp"

namespace korva::python {

namespace py = pybind11;

struct field_arrays {
  py::array_t<double> disp, strain, tilt, stress;
  explicit field_arrays(std::int64_t n);
  results_view view();
  // Fills stress from strain; call without the interpreter.
  void form_stresses(const medium& elastic, double zrec0);
  // {"disp": ..., "strain": ..., "stress": ..., "tilt": ..., "nwarn": ..., "warnings": ..., "lines": ...}
  py::dict to_dict(const summary_sink& sink) const;

private:
  std::int64_t n_;
  double* disp_;
  double* strain_;
  double* tilt_;
  double* stress_;
};

} // namespace korva::python
