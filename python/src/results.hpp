#pragma once
// The fields of a route as numpy arrays: displacements (n, 3), strains
// (n, 6), tilts (n, 2), and the stresses (n, 6) formed from the strains by
// Hooke's law as the stress table forms them (free-surface tractions exactly
// 0 at depth 0). The arrays are new ones, or the caller's own to fill, so
// that repeated calls allocate nothing.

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
  // The arrays of out when it is a dict with "disp", "strain", "stress" and
  // "tilt", each a writeable C-contiguous float64 array of shape (n, 3), (n,
  // 6), (n, 6) and (n, 2) (the caller sees that they share no memory with one
  // another or with the stations); new arrays when out is None. Anything else
  // is a ValueError naming the field.
  field_arrays(std::int64_t n, const py::object& out);
  results_view view();
  // Fills stress from strain; call without the interpreter.
  void form_stresses(const medium& elastic, double zrec0);
  // The same for stations at their own depths (st.depth; zrec0 for stations
  // without): the free-surface rule applies to each station at depth 0.
  void form_stresses(const medium& elastic, const stations& st, double zrec0);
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
