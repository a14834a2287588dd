#pragma once
// Lanes of doubles, one per corner of a rectangle: the kernels of the finite
// source run the same formulas at every corner, so they evaluate several
// corners at once, two (the corners xi1, xi2 of one edge eta = const, one SSE2
// register, any x86-64) or all four (one AVX register, where the processor
// has AVX). Lane operations are the IEEE operations of the one-corner
// formulas, lane by lane, so the results are bit-identical to a
// corner-by-corner evaluation whatever the lane count; the transcendental
// functions and the branches that depend on a corner are taken lane by lane
// with the scalar library functions.
//
// Vectors are assembled whole from scalars, never lane by lane in memory: a
// vector load right after scalar stores to its lanes stalls the processor
// (store forwarding fails). Vectors are passed by reference: by value their
// calling convention would depend on AVX.

#include <cmath>

namespace korva::legacy {

using lanes2 = double __attribute__((vector_size(16)));
using lanes4 = double __attribute__((vector_size(32)));

template <class V>
inline constexpr int lane_count = static_cast<int>(sizeof(V) / sizeof(double));

// v = (a[0], ..., a[lane_count - 1]).
inline void load_lanes(const double* a, lanes2& v) { v = lanes2{a[0], a[1]}; }
inline void load_lanes(const double* a, lanes4& v) { v = lanes4{a[0], a[1], a[2], a[3]}; }

// Every lane of v = s.
template <class V>
void splat(double s, V& v) {
  double a[lane_count<V>];
  for (double& x : a) x = s;
  load_lanes(a, v);
}

// r = ln v, lane by lane.
template <class V>
void lane_log(const V& v, V& r) {
  double a[lane_count<V>];
  for (int l = 0; l < lane_count<V>; ++l) a[l] = std::log(v[l]);
  load_lanes(a, r);
}

} // namespace korva::legacy
