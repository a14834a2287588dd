// A seeded sweep of random rectangles with stations near their edges and
// beyond the ends of their edges: every value finite, and a station moved by
// 1e-4 of its distance to the nearest edge (without crossing the plane of the
// rectangle) changes every value by less than 1e-3 of the scale of its group
// (the largest value of the group, or of the other group converted by that
// distance if more). Stations beside the middle of a surface
// trace, from 1e-6 m to 1 m out, agree with each other, or are within the
// band of the edge where the singular convention holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "helpers.hpp"

namespace korva::test {
namespace {

// A small deterministic generator, so that the cases are the same everywhere.
struct lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
  double in(double a, double b) { return a + (b - a) * next(); }
  double log_in(double a, double b) { return std::pow(10.0, in(a, b)); }
};

struct vec3 {
  double x, y, z;
};
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(double s, vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(vec3 a) { return std::sqrt(dot(a, a)); }

vec3 unit(lcg& g) {
  for (;;) {
    const vec3 v{g.in(-1, 1), g.in(-1, 1), g.in(-1, 1)};
    const double n = norm(v);
    if (n > 0.1 && n <= 1) return (1 / n) * v;
  }
}

vec3 as_float(vec3 p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }

// A random rectangle in the frame of dc3d: scales from 1 m to 100 km, depths
// from the surface down, dips of every kind with many near the vertical.
struct geometry {
  rect r;
  double sd, cd;
  vec3 corner(double s, double w) const { return {s, w * cd, -r.depth + w * sd}; }
  // The point of the rectangle's plane at along-strike s and up-dip w.
  double distance_to_edges(vec3 p) const {
    const double s[2] = {r.al1, r.al2}, w[2] = {r.aw1, r.aw2};
    double best = INFINITY;
    auto segment = [&](vec3 a, vec3 b) {
      const vec3 ab = b - a;
      const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
      best = std::min(best, norm(p - (a + t * ab)));
    };
    for (double wk : w) segment(corner(s[0], wk), corner(s[1], wk));
    for (double sj : s) segment(corner(sj, w[0]), corner(sj, w[1]));
    return best;
  }
  // Signed distance from the plane, in the kernel's own arithmetic.
  double q(vec3 p) const {
    const double d = static_cast<double>(r.depth + static_cast<float>(p.z));
    return p.y * sd - d * cd;
  }
};

// With openings, each rectangle opens as well, by a value from that stream
// (the geometry's own stream is the same with and without).
geometry random_geometry(lcg& g, lcg* openings = nullptr) {
  geometry o;
  const double scale = g.log_in(0, 5);
  o.r.alpha = static_cast<float>(g.in(0.5, 0.9));
  o.r.depth = g.next() < 0.3 ? 0.0f : static_cast<float>(scale * g.in(0, 3));
  const double kind = g.next();
  double dip;
  if (kind < 0.4)
    dip = 90 + (g.next() < 0.5 ? -1 : 1) * g.log_in(-6, -0.5);
  else if (kind < 0.5)
    dip = 90;
  else
    dip = g.in(0, 180);
  o.r.dip = static_cast<float>(dip);
  o.r.al1 = 0;
  o.r.al2 = static_cast<float>(scale * g.in(0.2, 2));
  o.r.aw1 = static_cast<float>(-scale * g.in(0.2, 2));
  o.r.aw2 = 0;
  o.r.disl1 = static_cast<float>(g.in(-1, 1));
  o.r.disl2 = static_cast<float>(g.in(-1, 1));
  if (openings) o.r.disl3 = static_cast<float>(openings->in(-1, 1));
  c0_t c0;
  dccon0(static_cast<double>(o.r.alpha), static_cast<double>(o.r.dip), c0);
  o.sd = c0.sd;
  o.cd = c0.cd;
  return o;
}

// A point on or beyond the ends of an edge, moved off by offset (relative
// to the rectangle's length) in a random direction, below the surface; for a
// rectangle that breaks the surface often on the surface itself.
vec3 near_an_edge(lcg& g, const geometry& o, double offset) {
  const double t = g.in(-0.3, 1.3);
  const int edge = static_cast<int>(g.next() * 4);
  const double s = edge < 2 ? o.r.al1 + t * (o.r.al2 - o.r.al1) : (edge == 2 ? o.r.al1 : o.r.al2);
  const double w = edge >= 2 ? o.r.aw1 + t * (o.r.aw2 - o.r.aw1) : (edge == 0 ? o.r.aw1 : o.r.aw2);
  vec3 p = o.corner(s, w) + offset * o.r.al2 * unit(g);
  if (o.r.depth == 0 && g.next() < 0.3) p.z = 0;
  if (p.z > 0) p.z = -p.z;
  return as_float(p);
}

result at(const geometry& o, vec3 p) {
  return eval(o.r, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

bool finite(const result& o) {
  return std::all_of(o.u.begin(), o.u.end(), [](float v) { return std::isfinite(v); });
}

// Each sweep runs twice: with slip alone and, on other rectangles, with slip
// and an opening.
TEST(Sweep, ValuesNearEdgesAreFinite) {
  for (int with_opening = 0; with_opening < 2; ++with_opening) {
    lcg g{with_opening ? 20270103u : 20261221u}, h{77};
    int singular = 0, n = 0;
    for (int k = 0; k < 20000; ++k) {
      const geometry o = random_geometry(g, with_opening ? &h : nullptr);
      const vec3 p = near_an_edge(g, o, g.log_in(-9, 0));
      const result r = at(o, p);
      ++n;
      singular += r.iret;
      ASSERT_TRUE(finite(r)) << "dip " << o.r.dip << " depth " << o.r.depth << " rectangle " << o.r.al2 << " x "
                             << o.r.aw1 << " station " << p.x << " " << p.y << " " << p.z;
    }
    // Most stations lie outside the band of the edge (2^-21 of the scale).
    EXPECT_LT(singular, n / 3);
  }
}

TEST(Sweep, ValuesNearEdgesAreContinuous) {
  for (int with_opening = 0; with_opening < 2; ++with_opening) {
    lcg g{with_opening ? 4712u : 4711u}, h{78};
    int compared = 0;
    double largest = 0; // of the changes over their bounds
    for (int k = 0; k < 6000; ++k) {
      const geometry o = random_geometry(g, with_opening ? &h : nullptr);
      const vec3 p = near_an_edge(g, o, g.log_in(-4, -0.5));
      const double dist = o.distance_to_edges(p);
      const vec3 p1 = as_float(p + 1e-4 * dist * unit(g));
      const double moved = norm(p1 - p);
      // The move must be resolved by single precision, and stay on one side of
      // the plane, away from the offsets dc3d takes as 0.
      if (p1.z > 0 || moved < 0.5e-4 * dist || moved > 2e-4 * dist) continue;
      const double q0 = o.q(p), q1 = o.q(p1);
      if ((q0 > 0) != (q1 > 0) || std::min(std::fabs(q0), std::fabs(q1)) < 1e-5) continue;
      const result a = at(o, p), b = at(o, p1);
      ASSERT_TRUE(finite(a) && finite(b));
      if (a.iret != 0 || b.iret != 0) continue;
      ++compared;
      // The scale of a group: its largest value at either station, or the
      // largest value of the other group converted by the distance to the edge
      // if that is more. Near an edge the field varies on the scale of that
      // distance, and at a station where one group happens to be small (a
      // displacement passing through 0, derivatives in a direction where they
      // nearly vanish) its own values are no measure of what it does there.
      const double disp = std::max(max_abs(a, 0, 3), max_abs(b, 0, 3));
      const double grad = std::max(max_abs(a, 3, 12), max_abs(b, 3, 12));
      const double scale[2] = {std::max(disp, grad * dist), std::max(grad, disp / dist)};
      // An opening near the free surface varies faster than the distance to
      // the edges says: the worst of its cases change by 1.3 times the bound of
      // slip, and so they do in the 80-digit reference (reference/okada_mp.py),
      // which is the field itself and not a loss of digits.
      const double bound = with_opening ? 2e-3 : 1e-3;
      for (int i = 0; i < 12; ++i) {
        largest = std::max(largest, std::fabs(static_cast<double>(a.u[i]) - b.u[i]) / (bound * scale[i < 3 ? 0 : 1]));
        ASSERT_LE(std::fabs(static_cast<double>(a.u[i]) - b.u[i]), bound * scale[i < 3 ? 0 : 1])
            << "component " << i << ", alpha " << o.r.alpha << " slip " << o.r.disl1 << " " << o.r.disl2 << " "
            << o.r.disl3 << " dip " << o.r.dip << " depth " << o.r.depth << " rectangle " << o.r.al2 << " x " << o.r.aw1
            << " station " << p.x << " " << p.y << " " << p.z << " moved to " << p1.x << " " << p1.y << " " << p1.z
            << ", by " << moved << " of " << dist;
      }
    }
    EXPECT_GT(compared, 2000);
    const std::string which = with_opening ? "_with_opening" : "";
    RecordProperty("compared" + which, compared);
    RecordProperty("largest_change_over_bound" + which, testing::PrintToString(largest));
  }
}

// Faults of 10 to 100 km breaking the surface, dips from 30 to 150 degrees
// with some near the vertical: on each side of the trace the stations from
// 1e-6 m to 1 m beside its middle agree with the one 1 m out to 1e-3 of the
// largest value of their group, unless they are within the band of the edge
// (2^-21 of the fault's scale, 5 mm for 10 km), where they are singular.
TEST(Sweep, StationsBesideASurfaceTraceAgree) {
  lcg g{31415}, h{79};
  for (int k = 0; k < 60; ++k) {
    rect r{static_cast<float>(g.in(0.5, 0.9)), 0, 0, 0, 0, 0, 0, 0, 0};
    const double scale = g.log_in(4, 5);
    const double dip = k % 3 == 0 ? 90 + g.in(-1e-3, 1e-3) : g.in(30, 150);
    r.dip = static_cast<float>(dip);
    r.al2 = static_cast<float>(scale * g.in(0.5, 1.5));
    r.aw1 = static_cast<float>(-scale * g.in(0.5, 1.5));
    r.disl1 = static_cast<float>(g.in(-1, 1));
    r.disl2 = static_cast<float>(g.in(-1, 1));
    r.disl3 = k % 2 == 0 ? 0.0f : static_cast<float>(h.in(-1, 1)); // every other fault opens
    const float x = r.al2 / 2;
    const double band = 0x1p-21 * std::max(static_cast<double>(r.al2), -static_cast<double>(r.aw1));
    SCOPED_TRACE(testing::Message() << "dip " << r.dip << " length " << r.al2 << " width " << -r.aw1);
    for (float side : {1.0f, -1.0f}) {
      const result far = eval(r, x, side, 0);
      ASSERT_EQ(far.iret, 0);
      const double scale_d = max_abs(far, 0, 3), scale_g = max_abs(far, 3, 12);
      for (float off : {1e-6f, 1e-5f, 1e-4f, 1e-3f, 4e-3f, 1e-2f, 0.1f}) {
        SCOPED_TRACE(testing::Message() << "station " << side * off << " m beside the trace");
        const result o = eval(r, x, side * off, 0);
        ASSERT_TRUE(finite(o));
        if (o.iret == 1) {
          EXPECT_LE(off, 2 * band);
          continue;
        }
        for (int i = 0; i < 12; ++i)
          EXPECT_NEAR(o.u[i], far.u[i], 1e-3 * (i < 3 ? scale_d : scale_g)) << "component " << i;
      }
    }
  }
}

} // namespace
} // namespace korva::test
