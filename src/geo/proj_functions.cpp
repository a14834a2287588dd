#include "geo/proj_functions.hpp"

#if KORVA_HAVE_PROJ

#include <string>

#include "base/errors.hpp"

namespace korva {

const proj_functions& proj_functions::get() {
  try {
    // Made once, by whichever thread comes first; a failed load is tried
    // again (and fails again) on the next call.
    static const proj_functions table;
    return table;
  } catch (const library_unavailable& e) {
    throw stop_error(std::string("korva: ") + e.what());
  }
}

} // namespace korva

#endif
