#pragma once
// korgrn: the layered half-space route over the driver's records. Reads and
// cross-checks the three Green-function tables (strike-slip, dip-slip, clvd),
// takes zrec0, lambda and mu from them into obsarray and elasticity, has
// kordisc cut the rectangles of the record into point sources and sums the
// interpolated point-source responses at observation points 0 .. nrec-1.

#include <array>
#include <string>

#include "app/station_routes.hpp"
#include "base/names.hpp"

namespace korva {

// The tables are read and the stations summed through routes (all of them
// in this process unless a distributed run says otherwise).
void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3, station_routes& routes = in_process_routes());

// The paths of the three tables: the directory part of grndir, the text
// before its first blank, joined to each file name without a separator. A
// grndir of 80 characters without any blank has been cut by the reader or
// fills its field to the last column: the rule would drop it and open
// same-named files in the working directory, a silent mix-up of tables; it is
// refused instead (stop_error " Error in korgrn: wrong for Green fct
// directory!"), like the output directory.
std::array<std::string, 3> green_table_paths(const name80& grndir, const std::array<const name80*, 3>& grnfile);

} // namespace korva
