#pragma once
// Two double-precision lanes, one per corner of an edge of a rectangle: the
// kernels of the finite source run the same formulas at every corner, so they
// evaluate the two corners xi1, xi2 of one edge eta = const at once. Lane
// operations are the IEEE operations of the one-corner formulas, lane by
// lane, so the results are bit-identical to a corner-by-corner evaluation;
// the transcendental functions and the branches that depend on a corner are
// taken lane by lane with the scalar library functions.
//
// Vectors are assembled whole from scalars, never lane by lane in memory: a
// vector load right after scalar stores to its lanes stalls the processor
// (store forwarding fails).

#include <cmath>

namespace korva {

// A GNU vector of two doubles: one SSE2 register on any x86-64.
using lanes2 = double __attribute__((vector_size(16)));

// r = ln v, lane by lane.
inline void lane_log(const lanes2& v, lanes2& r) { r = lanes2{std::log(v[0]), std::log(v[1])}; }

} // namespace korva
