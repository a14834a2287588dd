#include "app/records.hpp"

namespace korva {

obsarray_t obsarray{};
rectangles_t rectangles{};
elasticity_t elasticity{};
warnings_t warnings{};

} // namespace korva
