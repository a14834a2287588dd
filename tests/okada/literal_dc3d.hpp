#pragma once
// The literal reference evaluation of the finite rectangular source (see
// literal_dc3d.cpp).

#include "okada/dccon.hpp"

namespace korva::literal {

// The elementary functions the reference evaluates with.
struct elementary {
  double (*atan)(double);
  double (*log)(double);
  double (*log1p)(double);
};
// The C library's, the reference proper.
elementary c_library();
// The functions of the product's kernels, one value at a time
// (kernel_elementary.cpp): their own atan and log, whose lanes give the same
// bits on every instruction set, and SLEEF's deterministic log1p in its pure-C
// form, which gives the bits of its vector forms (in a build without SLEEF
// the C library's, which the kernels then call lane by lane). With these the
// reference and the kernels perform identical operations.
elementary kernel_scalar();
double kernel_atan(double v);
double kernel_log(double v);

// dc3d's result vector before the rounding to single precision, with c0 from
// dccon0; iret = 1 (and zeros) for a singular station. The first form has no
// opening (disl3 = 0).
vec12 dc3d(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
           float disl1, float disl2, int& iret, const elementary& f = c_library());
vec12 dc3d(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
           float disl1, float disl2, float disl3, int& iret, const elementary& f = c_library());

// The station constants of one corner (xi, eta, q): xi and (with zero_q) q
// below 1e-6 in magnitude are replaced by exactly 0 in the caller's
// variables (et is kept); for R = 0 the fields from r3 on are left as they
// were. The product's form takes several stations at once
// (okada/dccon_lanes.hpp). dc3d snaps q itself (on the fault only).
void dccon2(double& xi, double& et, double& q, double sd, double cd, int kxi, int ket, c2_t& c2,
            const elementary& f = c_library(), bool zero_q = true);

} // namespace korva::literal
