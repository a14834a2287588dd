#pragma once
// korgrn: the layered half-space route. Reads and cross-checks the three
// Green-function tables (strike-slip, dip-slip, clvd), takes zrec0, lambda and
// mu from them, has kordisc cut the rectangles into point sources and sums the
// interpolated point-source responses at every observation point.

#include "base/names.hpp"

namespace korva {

void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3);

} // namespace korva
