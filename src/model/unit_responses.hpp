#pragma once
// Unit responses: the displacement at every station for a unit slip on every
// rectangle alone, once as strike-slip (rake 0) and once as dip-slip (rake 90).
// A slip inversion builds its matrix from them: the displacement of slips
// s_j and rakes r_j is, to the rounding of the kernels, the sum over the
// rectangles of s_j (cos r_j U(j, 0) + sin r_j U(j, 1)).
//
// The responses of station i, rectangle j and slip k (0 strike-slip, 1
// dip-slip) are three components (ux, uy, uz, m per m of slip, x north, y
// east, uz positive down) in storage the caller owns, addressed with a stride
// per index: a numpy array of shape (n, nrect, 2, 3), or any view of one.

#include <cstddef>
#include <cstdint>

#include "model/rectangle.hpp"

namespace korva {

struct unit_response_view {
  double* data = nullptr;
  std::ptrdiff_t point_stride = 0, rect_stride = 0, slip_stride = 0, component_stride = 0;

  double& operator()(std::int64_t i, std::int64_t j, int k, int c) const {
    return data[i * point_stride + j * rect_stride + k * slip_stride + c * component_stride];
  }
  // A contiguous (n, nrect, 2, 3) array.
  static unit_response_view rows(double* base, std::int64_t nrect) {
    return {base, static_cast<std::ptrdiff_t>(6 * nrect), 6, 3, 1};
  }
};

// The rectangle r with a unit slip of rake 0 (slip 0, strike-slip) or 90
// (slip 1, dip-slip); its own slip and rake are not used. The rake is turned
// into a direction by the routes' single-precision degree factor, so the
// dip-slip response carries a strike-slip part of cos(90 deg) = 1.2e-8 of it,
// as every rectangle of rake 90 does.
inline rectangle unit_slip(const rectangle& r, int slip) {
  rectangle u = r;
  u.slip = 1;
  u.rake = slip == 0 ? 0.0 : 90.0;
  return u;
}

} // namespace korva
