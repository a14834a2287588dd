/*
 * Allocates the four result arrays of a route, lets it write three of them through raw pointers,
 * derives the fourth, stress, from the strains once they are filled, and packs everything with the
 * sink's counts into a dictionary.
 */
#include "results.hpp"

#include "model/hooke.hpp"

namespace korva::python {

// The arrays are declared before the pointers in the struct, so they exist when mutable_data is
// called here.
field_arrays::field_arrays(std::int64_t n)
    : disp({n, std::int64_t{3}}), strain({n, std::int64_t{6}}), tilt({n, std::int64_t{2}}),
      stress({n, std::int64_t{6}}), n_(n), disp_(disp.mutable_data()), strain_(strain.mutable_data()),
      tilt_(tilt.mutable_data()), stress_(stress.mutable_data()) {}

results_view field_arrays::view() { return {field<3>::rows(disp_), field<6>::rows(strain_), field<2>::rows(tilt_)}; }

void field_arrays::form_stresses(const medium& elastic, double zrec0) {
  // Exact comparison, as for the table: only the free surface itself carries
  // no traction.
  const bool free_surface = zrec0 == 0.0;
#pragma omp parallel for schedule(static) if (n_ > 100000)
  for (std::int64_t i = 0; i < n_; ++i)
    stresses(strain_ + 6 * i, elastic.lambda, elastic.mu, free_surface, stress_ + 6 * i);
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
