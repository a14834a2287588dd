#pragma once
// kordisc: cuts every rectangle of the shared record into a regular grid of
// patches, about one distance step of the Green-function grid along strike and
// at most one depth step apart down dip, and replaces each patch by a point
// source at its centre with five weights: the moment-tensor components xy, xz,
// zz, (xx - yy)/2 and yz (x along strike 0, z down) of the patch's double
// couple times slip and patch area. Writes one line per rectangle and the
// total; warns (and counts in nwarn) for point sources beyond the depth grid
// and, once, when the record is full. Returns the number of point sources.

namespace korva {

int kordisc(int nrect, double zsmin, double zsmax, double dr, double dzs);

} // namespace korva
