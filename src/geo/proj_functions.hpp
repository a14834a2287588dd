#pragma once
// The functions of PROJ's C API that korva calls, resolved from libproj when
// a projection is first made (see base/shared_library.hpp for why korva
// does not link it). proj.h gives the types, the constants and each
// function's signature; the calls go through proj_functions::get(), named as
// in the header: proj.proj_create(ctx, text).

#if KORVA_HAVE_PROJ

#include <proj.h>

#include "base/shared_library.hpp"

namespace korva {

#define KORVA_PROJ_FUNCTION(name) decltype(&::name) name = library.function<decltype(&::name)>(#name)

struct proj_functions {
  // The table, loaded on the first call; stop_error naming libproj and its
  // Debian package when it cannot be.
  static const proj_functions& get();

  shared_library library{{KORVA_PROJ_SONAME, "geographic coordinates need PROJ", KORVA_PROJ_PACKAGE}};
  KORVA_PROJ_FUNCTION(proj_context_create);
  KORVA_PROJ_FUNCTION(proj_context_destroy);
  KORVA_PROJ_FUNCTION(proj_context_errno);
  KORVA_PROJ_FUNCTION(proj_context_errno_string);
  KORVA_PROJ_FUNCTION(proj_log_level);
  KORVA_PROJ_FUNCTION(proj_create);
  KORVA_PROJ_FUNCTION(proj_create_crs_to_crs);
  KORVA_PROJ_FUNCTION(proj_destroy);
  KORVA_PROJ_FUNCTION(proj_get_target_crs);
  KORVA_PROJ_FUNCTION(proj_get_type);
  KORVA_PROJ_FUNCTION(proj_normalize_for_visualization);
  KORVA_PROJ_FUNCTION(proj_trans_generic);
  KORVA_PROJ_FUNCTION(proj_errno_reset);
};

#undef KORVA_PROJ_FUNCTION

} // namespace korva

#endif
