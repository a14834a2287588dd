#pragma once
// The names of the store file's layout that its writer and its reader share
// (docs/green-tables.md).

#include <string>

namespace korva {

// The global attribute that marks a store file, and the layout's version.
inline constexpr const char* store_version_attribute = "korva_store";
inline constexpr int store_layout_version = 1;

// What a build without libnetcdf says when asked for a store.
inline constexpr const char* store_unavailable_message =
    "this build of korva has no NetCDF: Green-function stores need libnetcdf-dev when korva is built";

// The names of the doubles of a place (28 or 36), comma-separated, in the
// order of tables/green_tables.hpp; padding is "pad".
std::string store_place_columns(int place);

} // namespace korva
