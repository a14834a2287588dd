#pragma once
// korgrn: the layered half-space route over the driver's records. Reads and
// cross-checks the three Green-function tables (strike-slip, dip-slip, clvd),
// takes zrec0, lambda and mu from them into obsarray and elasticity, has
// kordisc cut the rectangles of the record into point sources and sums the
// interpolated point-source responses at observation points 0 .. nrec-1.

#include <array>
#include <optional>
#include <string>

#include "app/station_routes.hpp"
#include "base/names.hpp"

namespace korva {

// The tables are read and the stations summed through routes (all of them
// in this process unless a distributed run says otherwise).
void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3, station_routes& routes = in_process_routes());

// The paths of the three tables (strike-slip, dip-slip, clvd): the directory
// part of grndir followed directly by each file name without its trailing
// blanks; no separator is inserted, so grndir carries its own "/". The
// directory part is grndir without its trailing blanks (the reader ends a
// bare name at its first blank, so only a quoted name holds blanks, and they
// are part of it), or nothing when grndir begins with a blank. A grndir that
// reaches its 80th column has been cut by the reader or leaves no room to
// end: joined, it would open other files than the ones meant, so it is
// refused (stop_error " Error in korgrn: wrong for Green fct directory!"),
// like the output directory; find_green_table_paths gives nothing for it.
std::array<std::string, 3> green_table_paths(const name80& grndir, const std::array<const name80*, 3>& grnfile);
std::optional<std::array<std::string, 3>> find_green_table_paths(const name80& grndir,
                                                                 const std::array<const name80*, 3>& grnfile);

} // namespace korva
