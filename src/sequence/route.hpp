#pragma once
// The one route over a range of stations, whatever the earth model: Okada's
// solutions for the homogeneous half-space, the superposition of the point
// sources for the layered one.

#include <cstdint>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "sequence/earth.hpp"

namespace korva {

// Stations first .. last-1 of st; their displacements, strains and tilts are
// written to out (each replacing what was there). The diagnostics go to sink
// in the order of a one-thread run; progress, if given, hears of finished
// stations and may stop the computation (progress_sink).
void compute(const earth& e, const stations& st, std::int64_t first, std::int64_t last, const results_view& out,
             diagnostics_sink& sink, progress_sink* progress = nullptr);

} // namespace korva
