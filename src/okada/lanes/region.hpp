#pragma once
// The lane code of the finite source (okada/lanes/*.hpp, okada/lanes/ops.hpp,
// okada/dccon_lanes.hpp, okada/kernels_finite.hpp, okada/dc3d_lanes.hpp) is
// compiled once per instruction set, in one source file each
// (okada/sets/sse2.cpp, okada/sets/avx.cpp, okada/sets/avx512.cpp). Each of those files
// includes everything else first and then the lane headers inside a region
// in which every function is compiled for its instruction set:
//
//   #include <...>, "okada/..."          everything that is not lane code
//   #define KORVA_LANE_REGION
//   KORVA_LANE_REGION_BEGIN("avx512f")   (a pragma: GCC's or clang's form)
//   #include "okada/lanes/avx512.hpp" and the lane headers
//   ... the function of the set ...
//   KORVA_LANE_REGION_END
//
// The order matters: an inline function of a header first seen inside the
// region would be compiled for that instruction set and might be the copy the
// linker keeps for the whole program. The lane headers refuse to be included
// outside a region. Within a region the kernels call the vector forms of
// SLEEF's functions and the intrinsics directly, with vectors by value.

#define KORVA_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define KORVA_LANE_REGION_BEGIN(isa)                                                                                   \
  KORVA_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define KORVA_LANE_REGION_END _Pragma("clang attribute pop")
#else
#define KORVA_LANE_REGION_BEGIN(isa) _Pragma("GCC push_options") KORVA_PRAGMA(GCC target(isa))
#define KORVA_LANE_REGION_END _Pragma("GCC pop_options")
#endif
