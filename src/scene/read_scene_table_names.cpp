// Kept apart from the scene's headers: tables/green_tables.hpp declares a
// namespace korva::place, scene/scene.hpp a struct of that name.
#include "tables/source_constants.hpp"

namespace korva::scene_reading {

const char* constants_file_name() { return source_constants_name; }

} // namespace korva::scene_reading
