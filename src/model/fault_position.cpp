#include <cmath>
#include <numbers>

#include "base/constants.hpp"
#include "model/fault_position.hpp"

namespace korva {

fault_axes axes_of(double strike, double dip) {
  const double phi = strike * deg2rad_single;
  const double c = std::cos(phi), s = std::sin(phi);
  // The dip's sine and cosine as the medium constants of the kernels form
  // them (okada/dccon.cpp), including the clamp of a near-vertical dip.
  const double angle = static_cast<double>(static_cast<float>(dip)) * deg2rad_double;
  double sd = std::sin(angle), cd = std::cos(angle);
  if (std::fabs(cd) < 1e-15) {
    cd = 0;
    sd = sd > 0 ? 1 : -1;
  }
  return {{c, s, 0}, {-s * cd, c * cd, sd}};
}

namespace {

// The rectangle whose reference corner lies at p minus a along strike and b
// down dip.
rectangle placed(double x, double y, double depth, const fault_extent& e, double a, double b) {
  const fault_axes f = axes_of(e.strike, e.dip);
  rectangle r;
  r.xs = x - a * f.along[0] - b * f.down[0];
  r.ys = y - a * f.along[1] - b * f.down[1];
  r.zs = depth - b * f.down[2];
  r.length = e.length;
  r.width = e.width;
  r.strike = e.strike;
  r.dip = e.dip;
  return r;
}

} // namespace

rectangle at_corner(double x, double y, double depth, const fault_extent& e) { return placed(x, y, depth, e, 0, 0); }

rectangle at_centroid(double x, double y, double depth, const fault_extent& e) {
  return placed(x, y, depth, e, e.length / 2, e.width / 2);
}

rectangle at_top_center(double x, double y, double depth, const fault_extent& e) {
  return placed(x, y, depth, e, e.length / 2, 0);
}

rectangle along_trace(double x1, double y1, double x2, double y2, double depth, double width, double dip) {
  // The strike in the route's degrees, so that the route's own turn of it
  // (strike * deg2rad_single) points at the second end.
  double strike = std::atan2(y2 - y1, x2 - x1) / deg2rad_single;
  if (strike < 0) strike += 2 * std::numbers::pi / deg2rad_single;
  return at_corner(x1, y1, depth, {std::hypot(x2 - x1, y2 - y1), width, strike, dip});
}

std::array<std::array<double, 3>, 4> corners_of(const rectangle& r) {
  const fault_axes f = axes_of(r.strike, r.dip);
  std::array<std::array<double, 3>, 4> c{};
  for (int k = 0; k < 3; ++k) {
    const double p = k == 0 ? r.xs : k == 1 ? r.ys : r.zs;
    const double l = r.length * f.along[k], w = r.width * f.down[k];
    c[0][k] = p;
    c[1][k] = p + l;
    c[2][k] = p + l + w;
    c[3][k] = p + w;
  }
  return c;
}

} // namespace korva
