#pragma once
// The literal reference evaluation of the finite rectangular source (see
// literal_dc3d.cpp).

#include "okada/dccon.hpp"

namespace korva::literal {

// dc3d's result vector before the rounding to single precision, with c0 from
// dccon0; iret = 1 (and zeros) for a singular station. disl3 is 0.
vec12 dc3d(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
           float disl1, float disl2, int& iret);

} // namespace korva::literal
