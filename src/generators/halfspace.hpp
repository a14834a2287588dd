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
//
// The explosion table (when asked for) is the response to w6 = 1: one unit of
// transformational volume change, the isotropic moment tensor M = Ks I with
// Ks = lambda + 2 mu / 3 the bulk modulus at the source, evaluated with
// dc3d0's inflation source (pot4 = Ks / mu). An opening of potency b A on a
// plane of normal n has the moment tensor b A (lambda I + 2 mu n n)
// = b A Ks I + mu 2 b A (n n - I / 3): explosion weight b A and the
// deviatoric potency 2 b A (n n - I/3) on the other tables, no moduli needed.

#include "base/diagnostics.hpp"
#include "tables/green_rows.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// The table values at distance r and source depth zs for the medium and
// observation depth of h, each source's record in file order (ten values for
// the strike-slip and dip-slip sources, seven for the clvd source and, with
// with_explosion, for the explosion; else ex holds zeros).
using halfspace_record = green_record;
halfspace_record halfspace_values(const green_header& h, double r, double zs, explosion_record* explosion = nullptr);

// All places of the grid of h, depth rows in order, handed to out
// (tables/green_writer.hpp writes them as the three tables). progress, when
// given, advances by one per place.
void halfspace_rows(const green_header& h, green_row_sink& out, progress_sink* progress = nullptr,
                    bool with_explosion = false);

// The source constants of the grid depths of h: its lambda and mu at each.
source_constants halfspace_sources(const green_header& h);

} // namespace korva
