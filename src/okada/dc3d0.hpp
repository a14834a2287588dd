#pragma once
// dc3d0: displacement and its nine derivatives at one station from a point
// dislocation source in a homogeneous half-space (Okada 1992).
//
// Source frame: x along strike, y horizontal, z up, the medium z <= 0; the
// source at (0, 0, -depth). dip in degrees, alpha = (lambda + mu)/(lambda +
// 2 mu). pot1 and pot2 are the strike-slip and dip-slip potencies (moment over
// the shear modulus, m^3); pot3 is the tensile potency (opening times area,
// m^3: the moment tensor pot3 (lambda I + 2 mu n n), n the normal of the
// plane, Okada's intensity of the isotropic part over lambda) and pot4 the
// inflation potency (moment tensor mu pot4 I, the intensity over mu; a small
// cavity of volume change dV is pot4 = (lambda + 2 mu)/mu dV). Outputs in potency per
// length squared (per length cubed for the derivatives): ux, uy, uz, uxx, uyx,
// uzx, uxy, uyy, uzy, uxz, uyz, uzz, with uyx = d(uy)/dx.
//
// Single-precision arguments; computed in double precision and rounded once at
// the end. A station at the source (after offsets below 1e-6 are taken as 0)
// is singular: twelve zeros and iret = 1 (else iret = 0). A station above the
// surface (z > 0) is evaluated all the same and flagged in the scratch record
// (the plain form, which prints the warning line, is app/okada_entry.hpp).

#include "okada/dc3d.hpp"
#include "okada/dccon.hpp"

namespace korva {

// The scratch record of one point-source evaluation (see dc3d_scratch): c0
// filled by the caller with dccon0 of alpha and dip widened to double, c1 by
// the evaluation, positive_z set instead of printing.
struct dc3d0_scratch {
  c0_t c0;
  c1_t c1;
  bool positive_z = false;
};

// dc3d0 with c0 already in w.c0: identical results to the plain form called
// with the alpha and dip that filled it.
void dc3d0(dc3d0_scratch& w, float x, float y, float z, float depth, float pot1, float pot2, float pot3, float pot4,
           out12& u, int& iret);

} // namespace korva
