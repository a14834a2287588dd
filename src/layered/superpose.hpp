#pragma once
// The superposition: every point source of the record summed into every
// observation point from the bilinearly interpolated tables, weighted with its
// five weights and the azimuth, and rotated from the source's cylindrical
// frame into x, y, z (z down). Displacements and strains are summed over the
// sources; the tilts dux/dz, duy/dz follow per point as 2 ezx - duz/dx and
// 2 eyz - duz/dy.
//
// Pairs outside the tables (too far, source too shallow or too deep) are
// skipped with a warning each, counted in nwarn. The points are shared out
// over the threads in blocks; each point's sum runs over the sources in their
// order whatever the thread, so results do not depend on the thread count,
// and the warnings of each block are kept and written in the order of the
// points, as one thread writes them.

#include "greens/green_tables.hpp"

namespace korva {

// The instruction set of the sums: the fastest the processor has, or the
// x86-64 baseline (the results are the same to the bit).
enum class instruction_set { automatic, baseline };

// Observation points 0 .. nrec-1 of obsarray, whose results are zero, receive
// point sources 0 .. nps-1 of pointsources.
void superpose(const green_tables& g, int nrec, int nps, instruction_set set = instruction_set::automatic);

} // namespace korva
