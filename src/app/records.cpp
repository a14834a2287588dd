#include "app/records.hpp"

namespace korva {

obsarray_t obsarray;
rectangles_t rectangles;
elasticity_t elasticity;
warnings_t warnings;

void obsarray_t::resize(std::int64_t n) {
  const auto size = static_cast<std::size_t>(n < 0 ? 0 : n);
  leading = static_cast<std::int64_t>(size);
  xrec.assign(size, 0.0);
  yrec.assign(size, 0.0);
  disp.assign(3 * size, 0.0);
  strn.assign(6 * size, 0.0);
  tilt.assign(2 * size, 0.0);
}

} // namespace korva
