#pragma once
// The unit responses of the layered half-space (model/unit_responses.hpp):
// for stations first .. last-1 of st, the displacement of a unit strike-slip
// and a unit dip-slip on every rectangle alone, summed from the tables g,
// written to out (what was there is replaced).
//
// Each response is what kordisc and superpose give for that rectangle alone
// with its slip and rake replaced (unit_slip): the same point sources, the
// same sums. Like the homogeneous form, stations go in blocks of a few
// thousand per thread, every rectangle and slip in turn on all cores. The
// warnings go to sink: those of the discretisation (sources beyond the depth
// grid, the point-source capacity) once per rectangle and slip, those of the
// sums (pairs outside the tables) once per skipped pair of each. The lines
// that the discretisation writes for a run are left out.
// progress, when given, hears of each block of stations once every rectangle
// is done with it, and may stop the computation (progress_sink).

#include <cstdint>
#include <span>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/rectangle.hpp"
#include "model/unit_responses.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

// With opening, a third response per rectangle (slip index 2): an opening of
// 1 with no slip (1 m, for a line 1 m^2, for a point 1 m^3), which needs the
// explosion table (stop_error naming the first rectangle otherwise). The
// slip responses leave every rectangle's own opening out.
void layered_unit_responses(const prepared_tables& tables, std::span<const rectangle> rects, const stations& st,
                            std::int64_t first, std::int64_t last, const unit_response_view& out,
                            diagnostics_sink& sink, progress_sink* progress = nullptr, bool opening = false);

} // namespace korva
