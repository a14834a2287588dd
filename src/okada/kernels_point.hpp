#pragma once
// The three parts A, B and C of the point source: A for the real and the
// image source, B and C for the image source only (C is multiplied by the
// station z). c0 must hold the medium and dip constants and c1 the station
// constants of the same offsets (x, y, d). Each potency is divided by 2 pi; a
// potency that is exactly 0 costs nothing. pot1 strike-slip, pot2 dip-slip,
// pot3 tensile (okada/dc3d0.hpp); pot4 is not read: dc3d0 forms the inflation
// from three tensile sources.

#include "okada/dccon.hpp"

namespace korva {

vec12 ua0(double x, double y, double d, double pot1, double pot2, double pot3, double pot4, const c0_t& c0,
          const c1_t& c1);
vec12 ub0(double x, double y, double d, double z, double pot1, double pot2, double pot3, double pot4, const c0_t& c0,
          const c1_t& c1);
vec12 uc0(double x, double y, double d, double z, double pot1, double pot2, double pot3, double pot4, const c0_t& c0,
          const c1_t& c1);

} // namespace korva
