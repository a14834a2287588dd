#include "okada/rectangle_frame.hpp"

#include <cmath>

#include "base/constants.hpp"

namespace korva {

frame_source prepare_source(float alpha, const rectangle& rect) {
  const double slip = rect.slip, zs = rect.zs, length = rect.length, width = rect.width;
  const double strike = rect.strike, dip = rect.dip, rake = rect.rake;
  frame_source r{};
  r.xs = rect.xs;
  r.ys = rect.ys;
  const double phi = strike * deg2rad_single;
  r.c = std::cos(phi);
  r.s = std::sin(phi);
  r.cc = r.c * r.c;
  r.ss = r.s * r.s;
  r.s2 = std::sin(2 * phi);
  r.c2 = std::cos(2 * phi);
  const double rho = rake * deg2rad_single;
  const float d1 = static_cast<float>(slip * std::cos(rho));
  const float d2 = static_cast<float>(slip * std::sin(rho));
  r.depth = static_cast<float>(zs);
  const float d3 = static_cast<float>(rect.opening);
  r.pot1 = d1;
  r.pot2 = d2;
  r.pot3 = d3;
  r.disl1 = d1;
  r.disl2 = d2;
  r.disl3 = d3;
  r.al2 = static_cast<float>(length);
  r.aw1 = static_cast<float>(-width);
  r.kind = shape_of(rect);
  if (r.kind == shape::horizontal_line) {
    const float eps = static_cast<float>(length * 1e-6);
    r.aw1 = -eps;
    r.disl1 = d1 / eps;
    r.disl2 = d2 / eps;
    r.disl3 = d3 / eps;
  } else if (r.kind == shape::vertical_line) {
    const float eps = static_cast<float>(width * 1e-6);
    r.al2 = eps;
    r.disl1 = d1 / eps;
    r.disl2 = d2 / eps;
    r.disl3 = d3 / eps;
  }
  dccon0(static_cast<double>(alpha), static_cast<double>(static_cast<float>(dip)), r.c0);
  if (r.kind != shape::point)
    r.finite = prepare_finite(r.c0, r.depth, 0.0f, r.al2, r.aw1, 0.0f, r.disl1, r.disl2, r.disl3);
  // A line along the dip keeps its thin extent at every distance along
  // strike (okada/dc3d_block.hpp); a line along strike has its extent along
  // the dip, whose offsets are formed in double precision already.
  r.finite.double_far_end = r.kind == shape::vertical_line;
  return r;
}

} // namespace korva
