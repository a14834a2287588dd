# SLEEF, the vectorised elementary functions (Debian: libsleef-dev). Defines
# Sleef_FOUND, Sleef_VERSION and the imported target Sleef::sleef.
#
# The kernels call SLEEF's deterministic log1p (the Sleef_cinz_ forms, the
# same bits on every instruction set) by name: 3.5 or later.
find_path(Sleef_INCLUDE_DIR NAMES sleef.h)
find_library(Sleef_LIBRARY NAMES sleef)
if(Sleef_INCLUDE_DIR AND EXISTS "${Sleef_INCLUDE_DIR}/sleef.h")
  file(STRINGS "${Sleef_INCLUDE_DIR}/sleef.h" _sleef_version REGEX "#define SLEEF_VERSION_(MAJOR|MINOR|PATCHLEVEL) ")
  foreach(part MAJOR MINOR PATCHLEVEL)
    string(REGEX REPLACE ".*#define SLEEF_VERSION_${part} ([0-9]+).*" "\\1" _sleef_${part} "${_sleef_version}")
  endforeach()
  set(Sleef_VERSION "${_sleef_MAJOR}.${_sleef_MINOR}.${_sleef_PATCHLEVEL}")
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Sleef REQUIRED_VARS Sleef_LIBRARY Sleef_INCLUDE_DIR VERSION_VAR Sleef_VERSION)
if(Sleef_FOUND AND NOT TARGET Sleef::sleef)
  add_library(Sleef::sleef UNKNOWN IMPORTED)
  set_target_properties(Sleef::sleef PROPERTIES IMPORTED_LOCATION "${Sleef_LIBRARY}"
                                                INTERFACE_INCLUDE_DIRECTORIES "${Sleef_INCLUDE_DIR}")
endif()
mark_as_advanced(Sleef_INCLUDE_DIR Sleef_LIBRARY)
