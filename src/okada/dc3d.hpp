#pragma once
// dc3d: displacement and its nine derivatives at one station from a finite
// rectangular dislocation in a homogeneous half-space (Okada 1992).
//
// Source frame: x along strike, y horizontal, z up, the medium z <= 0. The
// rectangle is the set of points (s, w cos(dip), -depth + w sin(dip)) with
// al1 <= s <= al2 and aw1 <= w <= aw2 (w up the dip). dip in degrees,
// alpha = (lambda + mu)/(lambda + 2 mu). disl1 is the strike-slip, disl2 the
// dip-slip and disl3 the tensile dislocation (the opening: the jump of the
// displacement along the plane's normal (0, -sin dip, cos dip), positive
// when the walls separate). Outputs in the unit of the dislocation (and per
// unit length for the derivatives): ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy,
// uxz, uyz, uzz, with uyx = d(uy)/dx.
//
// Single-precision arguments; computed in double precision and rounded once at
// the end. A station on an edge or a corner of the rectangle is singular:
// twelve zeros and iret = 1 (else iret = 0). "On" means within the band of the
// edge, 2^-21 of the rectangle's scale and at least 1e-6 (okada/dccon.hpp,
// edge_band): the station and the rectangle arrive in single precision. Off
// the edges every value is finite for finite arguments (z <= 0), also where
// R + xi, R + eta or R + dtil cancel and at dips near the vertical (forms
// that keep their digits there, okada/kernels_finite.hpp). A station above the surface
// (z > 0) is evaluated all the same and flagged in the scratch record (the
// plain form with the classic argument list, which prints the warning line,
// is app/okada_entry.hpp).
//
// The evaluation is the block kernel's (okada/dc3d_block.hpp) with the
// station in its lanes: the same bits as the station gets in a block of any
// width, as the homogeneous route evaluates it.

#include <array>

#include "okada/dc3d_block.hpp"
#include "okada/dccon.hpp"

namespace korva {

// The scratch record of one evaluation, for callers that run evaluations on
// several threads: c0 is filled by the caller (dccon0 of the rectangle's alpha
// and dip, widened to double); the station constants c2 of the corners are
// locals of the evaluation. Instead of printing, the evaluation sets
// positive_z when the station lies above the surface, and the caller writes
// the warning line in its own order.
struct dc3d_scratch {
  c0_t c0;
  bool positive_z = false;
};

// The twelve single-precision outputs in the order of the plain form.
using out12 = std::array<float, 12>;

// dc3d with c0 already in w.c0: identical results to the plain form called
// with the alpha and dip that filled it.
void dc3d(dc3d_scratch& w, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float disl3, out12& u, int& iret);

// The same evaluation before the final rounding to single precision: the
// double-precision result vector (zeros with iret = 1 for a singular
// station). The tests compare it with a literal evaluation of the formulas.
vec12 dc3d_unrounded(dc3d_scratch& w, float x, float y, float z, float depth, float al1, float al2, float aw1,
                     float aw2, float disl1, float disl2, float disl3, int& iret);

// dc3d_unrounded with the station in every lane of the given lane set (which
// the processor must have), for the tests of the instruction-set paths.
vec12 dc3d_unrounded_on(lane_set set, const c0_t& c0, float x, float y, float z, float depth, float al1, float al2,
                        float aw1, float aw2, float disl1, float disl2, int& iret, float disl3 = 0);

} // namespace korva
