#include "layered/korgrn.hpp"

#include "run/errors.hpp"

namespace korva {

// Placeholder until the route is built.
void korgrn(int, int, const name80&, const name80&, const name80&, const name80&) {
  throw io_error("the layered half-space model is not available yet");
}

} // namespace korva
