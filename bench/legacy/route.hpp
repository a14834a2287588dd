#pragma once
// The homogeneous route and dc3d of the corner-lane kernel (see route.cpp),
// for the side-by-side benchmark only.

#include <cstdint>
#include <span>

#include "model/fields.hpp"
#include "model/medium.hpp"
#include "model/rectangle.hpp"
#include "okada/dccon.hpp"

namespace korva::legacy {

// dc3d of one station with the rectangle's c0, rounded to single precision.
void dc3d(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float out[12], int& iret);

// okada_route for stations at or below the surface (no diagnostics, no range check).
void okada_route(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                 std::int64_t first, std::int64_t last, const results_view& out);

} // namespace korva::legacy
