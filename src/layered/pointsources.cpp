#include "layered/pointsources.hpp"

namespace korva {

pointsources_t pointsources;

} // namespace korva
