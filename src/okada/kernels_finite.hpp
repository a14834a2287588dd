#pragma once
// The three parts A, B and C of the finite rectangular source, evaluated at
// one corner (xi, et, q) of the rectangle. c0 must hold the medium and dip
// constants and c2 the station constants of the same corner. The result is a
// sum over the dislocation components, each divided by 2 pi; a component that
// is exactly 0 costs nothing. Only strike-slip (disl1) and dip-slip (disl2)
// terms exist: disl3 must be 0 (asserted in debug builds).

#include "okada/dccon.hpp"

namespace korva {

vec12 ua(double xi, double et, double q, double disl1, double disl2, double disl3, const c0_t& c0, const c2_t& c2);
vec12 ub(double xi, double et, double q, double disl1, double disl2, double disl3, const c0_t& c0, const c2_t& c2);
vec12 uc(double xi, double et, double q, double z, double disl1, double disl2, double disl3, const c0_t& c0,
         const c2_t& c2);

} // namespace korva
