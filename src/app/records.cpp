/*
 * Defines the one shared set of run records and sizes the point and result columns together.
 */
#include "app/records.hpp"

namespace korva {

obsarray_t obsarray;
rectangles_t rectangles;
elasticity_t elasticity;
warnings_t warnings;

void obsarray_t::resize(std::int64_t n) {
  const auto size = static_cast<std::size_t>(n < 0 ? 0 : n);
  leading = static_cast<std::int64_t>(size);
  if (xrec.size() != size || yrec.size() != size) {
    xrec.assign(size, 0.0);
    yrec.assign(size, 0.0);
  }
  // Emptied first, so that growing the storage copies no old results.
  for (result_column* c : {&disp, &strn, &tilt}) c->clear();
  disp.resize(3 * size);
  strn.resize(6 * size);
  tilt.resize(2 * size);
}

} // namespace korva
