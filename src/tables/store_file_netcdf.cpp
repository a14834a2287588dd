#include "tables/store_file_netcdf.hpp"

#ifdef KORVA_HAVE_NETCDF

#include "base/errors.hpp"

namespace korva {

const netcdf_functions& netcdf_functions::get(const std::string& path) {
  try {
    // Made once, by whichever thread comes first; a failed load is tried
    // again (and fails again) on the next call.
    static const netcdf_functions table;
    return table;
  } catch (const library_unavailable& e) {
    throw io_error(path + ": " + e.what());
  }
}

} // namespace korva

#endif
