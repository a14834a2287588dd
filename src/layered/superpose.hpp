#pragma once
// The superposition: every point source of the record summed into every
// observation point from the bilinearly interpolated tables, weighted with its
// five weights and the azimuth, and rotated from the source's cylindrical
// frame into x, y, z (z down). Displacements and strains are summed over the
// sources; the tilts dux/dz, duy/dz follow per point as 2 ezx - duz/dx and
// 2 eyz - duz/dy.
//
// Pairs outside the tables (too far, source too shallow or too deep) are
// skipped with a warning each. The points are shared out
// over the threads in blocks; each point's sum runs over the sources in their
// order whatever the thread, so results do not depend on the thread count,
// and the warnings of each block are kept and written in the order of the
// points, as one thread writes them.

#include <cstdint>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "model/point_sources.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

// The instruction set of the sums: the fastest the processor has, or the
// x86-64 baseline (the results are the same to the bit).
enum class instruction_set { automatic, baseline };

// Stations first .. last-1 of st receive every point source of ps; their
// displacements, strains and tilts are written to out (each point's sums
// replace what was there). The warnings go to sink in the order of a
// one-thread run; progress, if given, hears of every finished station.
void superpose(const prepared_tables& tables, const point_sources& ps, const stations& st, std::int64_t first,
               std::int64_t last, const results_view& out, diagnostics_sink& sink, progress_sink* progress = nullptr,
               instruction_set set = instruction_set::automatic);

} // namespace korva
