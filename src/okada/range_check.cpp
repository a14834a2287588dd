#include "okada/range_check.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/constants.hpp"
#include "base/errors.hpp"

namespace korva {

namespace {

// v rounds to a finite single-precision number: |v| below the midpoint of the
// largest single and 2^128 (rounding to nearest sends that midpoint up).
// Converting a larger double to float would be undefined behaviour.
bool single_finite(double v) { return std::fabs(v) < 0x1.ffffffp127; }
static_assert(0x1.ffffffp127 == 0x1.fffffep127 + 0x1p103);

std::string value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

[[noreturn]] void refuse(const std::string& where, const std::string& what, double v) {
  throw stop_error(" Error in okada: " + where + what + " " + value(v) + " is beyond single precision!");
}

std::string rectangle_name(std::size_t j) { return "rectangle " + std::to_string(j + 1) + ": "; }

// The kernels' sums of the source depth and the station height z (up), for
// the real source and its image.
bool depth_sums_finite(const rectangle& r, float z) {
  const float depth = static_cast<float>(r.zs);
  return std::isfinite(depth + z) && std::isfinite(depth - z);
}

void check_depth_sums(const rectangle& r, const std::string& where, float z) {
  const float depth = static_cast<float>(r.zs);
  if (!std::isfinite(depth + z)) refuse(where, "zs - zrec0", static_cast<double>(depth) + static_cast<double>(z));
  if (!std::isfinite(depth - z)) refuse(where, "zs + zrec0", static_cast<double>(depth) - static_cast<double>(z));
}

// The station-independent arguments of rectangle j, as the route forms them;
// with a common station height z, the sums of the depths too.
void check_rectangle(const rectangle& r, std::size_t j, const float* z) {
  const std::string where = rectangle_name(j);
  if (!single_finite(r.zs)) refuse(where, "depth zs", r.zs);
  if (!single_finite(r.length)) refuse(where, "length", r.length);
  if (!single_finite(r.width)) refuse(where, "width", r.width);
  if (!single_finite(r.dip)) refuse(where, "dip", r.dip);
  const double rho = r.rake * deg2rad_single;
  const double d1 = r.slip * std::cos(rho), d2 = r.slip * std::sin(rho);
  if (!single_finite(d1)) refuse(where, "strike-slip component of the slip", d1);
  if (!single_finite(d2)) refuse(where, "dip-slip component of the slip", d2);
  if (!single_finite(r.opening)) refuse(where, "opening", r.opening);
  // A line carries slip/eps on a thin extent eps = 1e-6 of the other one,
  // divided in single precision; eps may also round to 0.
  const shape kind = shape_of(r);
  if (kind == shape::horizontal_line || kind == shape::vertical_line) {
    const float eps = static_cast<float>((kind == shape::horizontal_line ? r.length : r.width) * 1e-6);
    const float f1 = static_cast<float>(d1), f2 = static_cast<float>(d2);
    if (!std::isfinite(f1 / eps))
      refuse(where, "strike-slip dislocation of the line", static_cast<double>(f1) / static_cast<double>(eps));
    if (!std::isfinite(f2 / eps))
      refuse(where, "dip-slip dislocation of the line", static_cast<double>(f2) / static_cast<double>(eps));
    const float f3 = static_cast<float>(r.opening);
    if (!std::isfinite(f3 / eps))
      refuse(where, "opening of the line", static_cast<double>(f3) / static_cast<double>(eps));
  }
  if (z) check_depth_sums(r, where, *z);
}

struct box {
  double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  float zmin = INFINITY, zmax = -INFINITY; // the stations' own heights
  bool heights_finite = true;              // every own depth finite in single precision
};

std::string station_name(std::int64_t i) { return "observation point " + std::to_string(i + 1) + ": "; }

std::string pair_name(std::size_t j, std::int64_t i) {
  return "rectangle " + std::to_string(j + 1) + ", " + station_name(i);
}

// The station j sees: its offsets rotated into the rectangle's frame, and
// the kernel's difference of the along-strike offset and the length.
void check_station(const rectangle& r, std::size_t j, double c, double s, float al2, double x, double y,
                   std::int64_t i) {
  const double dx = x - r.xs, dy = y - r.ys;
  const double along = dx * c + dy * s, across = dx * s - dy * c;
  const std::string where = pair_name(j, i);
  if (!single_finite(along)) refuse(where, "offset along strike", along);
  if (!single_finite(across)) refuse(where, "offset across strike", across);
  const float xf = static_cast<float>(along);
  if (!std::isfinite(xf - al2))
    refuse(where, "offset along strike from the far end", static_cast<double>(xf) - static_cast<double>(al2));
}

} // namespace

void check_single_precision(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                            std::int64_t first, std::int64_t last) {
  if (last <= first) return;
  const double alpha = (elastic.lambda + elastic.mu) / (elastic.lambda + 2 * elastic.mu);
  if (!single_finite(alpha)) refuse("", "medium constant alpha", alpha);
  const bool own = st.own_depths();
  if (!own && !single_finite(-zrec0)) refuse("", "observation depth zrec0", zrec0);
  const float z = own ? 0.0f : static_cast<float>(-zrec0);
  for (std::size_t j = 0; j < rects.size(); ++j) check_rectangle(rects[j], j, own ? nullptr : &z);

  // The stations in point order, and at each the rectangles in order: the
  // first fault named is then the first in point order, which is also what a
  // run split into contiguous blocks of points reports (its first failing
  // block's first fault).
  box b;
  for (std::int64_t i = first; i < last; ++i) {
    b.xmin = std::min(b.xmin, st.x[i]), b.xmax = std::max(b.xmax, st.x[i]);
    b.ymin = std::min(b.ymin, st.y[i]), b.ymax = std::max(b.ymax, st.y[i]);
    if (!own) continue;
    if (!single_finite(-st.depth[i])) {
      b.heights_finite = false;
      continue;
    }
    const float zi = static_cast<float>(-st.depth[i]);
    b.zmin = std::min(b.zmin, zi), b.zmax = std::max(b.zmax, zi);
  }
  // Rounded sums are monotonic in each term: the stations' highest and
  // lowest heights bound every station's sums of the depths.
  bool heights_settled = b.heights_finite;
  if (own && heights_settled)
    for (const rectangle& r : rects)
      heights_settled = heights_settled && depth_sums_finite(r, b.zmin) && depth_sums_finite(r, b.zmax);
  struct frame {
    std::size_t j;
    double c, s;
    float al2;
  };
  std::vector<frame> unsettled;
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const rectangle& r = rects[j];
    const shape kind = shape_of(r);
    const float al2 = kind == shape::vertical_line ? static_cast<float>(r.width * 1e-6)
                      : kind == shape::point       ? 0.0f
                                                   : static_cast<float>(r.length);
    // The rotated offsets are at most |dx| + |dy| (the strike's cosine and
    // sine are at most 1), and their difference with the length at most that
    // plus the length: well inside single precision, nothing can overflow.
    const double bx = std::max(std::fabs(b.xmax - r.xs), std::fabs(b.xmin - r.xs));
    const double by = std::max(std::fabs(b.ymax - r.ys), std::fabs(b.ymin - r.ys));
    if ((bx + by) * (1 + 1e-14) + std::fabs(static_cast<double>(al2)) < 0.5 * FLT_MAX) continue;
    const double phi = r.strike * deg2rad_single;
    unsettled.push_back({j, std::cos(phi), std::sin(phi), al2});
  }
  if (unsettled.empty() && (!own || heights_settled)) return;
  for (std::int64_t i = first; i < last; ++i) {
    if (own && !heights_settled) {
      // A station's own depth, then the sums of each rectangle with it.
      if (!single_finite(-st.depth[i])) refuse(station_name(i), "observation depth", st.depth[i]);
      const float zi = static_cast<float>(-st.depth[i]);
      for (std::size_t j = 0; j < rects.size(); ++j) check_depth_sums(rects[j], pair_name(j, i), zi);
    }
    for (const frame& f : unsettled) check_station(rects[f.j], f.j, f.c, f.s, f.al2, st.x[i], st.y[i], i);
  }
}

} // namespace korva
