#pragma once
// Green-function tables of a homogeneous half-space, written by korva-hsgrn
// from the point-source solution dc3d0, in the format the layered route reads.
// The README section "Green-function tables: the exact definition" states the
// definition in full.
//
// Frame x north, y east, z down. Each table is the response to sources of unit
// potency, described by the discretisation's weights, components of the
// potency tensor M (the moment tensor divided by mu at the source):
//   strike-slip: w1 = Mxy and w4 = (Mxx - Myy)/2, azimuthal order 2;
//   dip-slip:    w2 = Mxz and w5 = Myz, order 1;
//   clvd:        w3 = Mzz with Mxx = Myy = -Mzz/2, axially symmetric.
// The superposition forms Fss = w4 cos 2t + w1 sin 2t, Gss = w1 cos 2t -
// w4 sin 2t, Fds = w2 cos t + w5 sin t, Gds = w2 sin t - w5 cos t, Fcl = w3,
// and weights the F columns uz, ur, ezz, err, ett, ezr, uzr with F and the G
// columns ut, ert, ezt with G. Due north of the source (t = 0) Fss = w4,
// Gss = w1, Fds = w2, Gds = -w5 and Fcl = w3, so the F columns are the
// response to w4 = 1 (strike-slip), w2 = 1 (dip-slip), w3 = 1 (clvd) and the G
// columns the response to w1 = 1 and to w5 = -1, that is Myz = -1: the minus
// comes from Gds, w5 itself is +Myz. Each of these is a double couple or the
// mean of two, evaluated with dc3d0 (strike, dip, rake in degrees):
//   w1 = 1:  (0, 90, 0), vertical, striking north, left-lateral;
//   w4 = 1:  (0, 45, 90) less (90, 45, 90), thrusts striking north and east;
//   w3 = 1:  the mean of these two thrusts;
//   w2 = 1:  (90, 90, 90), vertical, striking east, its south side up;
//   w5 = -1: (0, 90, 90), vertical, striking north, its east side up.
// At r = 0 the values are those seen along t = 0, which is the azimuth the
// superposition takes there.

#include "base/diagnostics.hpp"
#include "tables/green_rows.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// The table values at distance r and source depth zs for the medium and
// observation depth of h, each source's record in file order (ten values for
// the strike-slip and dip-slip sources, seven for the clvd source).
using halfspace_record = green_record;
halfspace_record halfspace_values(const green_header& h, double r, double zs);

// All places of the grid of h, depth rows in order, handed to out
// (tables/green_writer.hpp writes them as the three tables). progress, when
// given, advances by one per place.
void halfspace_rows(const green_header& h, green_row_sink& out, progress_sink* progress = nullptr);

} // namespace korva
