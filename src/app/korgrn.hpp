#pragma once
// korgrn: the layered half-space route over the driver's records. Reads and
// cross-checks the three Green-function tables (strike-slip, dip-slip, clvd),
// takes zrec0, lambda and mu from them into obsarray and elasticity, has
// kordisc cut the rectangles of the record into point sources and sums the
// interpolated point-source responses at observation points 0 .. nrec-1.
// The classic entry point over the steps of the run sequence
// (sequence/earth.hpp, sequence/route.hpp), which the program itself calls
// directly.

#include "base/names.hpp"
#include "sequence/earth.hpp"

namespace korva {

void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3);

} // namespace korva
