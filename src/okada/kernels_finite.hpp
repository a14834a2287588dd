#pragma once
// The three parts A, B and C of the finite rectangular source, evaluated at
// one corner (xi, et, q) of the rectangle. c0 must hold the medium and dip
// constants and c2 the station constants of the same corner. The result is a
// sum over the dislocation components, each divided by 2 pi; a component that
// is exactly 0 costs nothing. Only strike-slip (disl1) and dip-slip (disl2)
// terms exist: disl3 must be 0 (asserted in debug builds).

#include <array>

#include "okada/dccon.hpp"
#include "okada/lanes.hpp"

namespace korva {

// T is lanes2: the two corners of an edge at once, one lane per corner (the
// formulas are written for any number type; the literal one-corner form lives
// in the tests as the reference).
template <class T>
using vec12_of = std::array<T, 12>;

template <class T>
vec12_of<T> ua(const T& xi, const T& et, const T& q, double disl1, double disl2, double disl3, const c0_t& c0,
               const basic_c2<T>& c2);
template <class T>
vec12_of<T> ub(const T& xi, const T& et, const T& q, double disl1, double disl2, double disl3, const c0_t& c0,
               const basic_c2<T>& c2);
template <class T>
vec12_of<T> uc(const T& xi, const T& et, const T& q, double z, double disl1, double disl2, double disl3,
               const c0_t& c0, const basic_c2<T>& c2);

extern template vec12_of<lanes2> ua(const lanes2&, const lanes2&, const lanes2&, double, double, double, const c0_t&,
                                    const basic_c2<lanes2>&);
extern template vec12_of<lanes2> ub(const lanes2&, const lanes2&, const lanes2&, double, double, double, const c0_t&,
                                    const basic_c2<lanes2>&);
extern template vec12_of<lanes2> uc(const lanes2&, const lanes2&, const lanes2&, double, double, double, double,
                                    const c0_t&, const basic_c2<lanes2>&);

} // namespace korva
