#pragma once
// A rectangle as the homogeneous routes evaluate it: its constants formed once
// in its own frame (x along strike, y to the right of it, z up), and the
// stations turned into that frame.

#include <cstdint>

#include "model/fields.hpp"
#include "model/rectangle.hpp"
#include "okada/dc3d_block.hpp"
#include "okada/dccon.hpp"

namespace korva {

// Everything about one rectangle that does not depend on the observation
// point, formed once per call of a route. Each value is the one the
// per-pair evaluation would form, by the same operations, so the results are
// unchanged.
struct frame_source {
  shape kind;
  double xs, ys;
  double c, s, cc, ss, s2, c2; // strike: cos, sin, their squares, sin 2phi, cos 2phi
  float depth, al2, aw1;
  float disl1, disl2, disl3; // dislocations of dc3d (divided by eps for a line)
  float pot1, pot2, pot3;    // potencies of dc3d0
  c0_t c0;
  finite_source finite; // dc3d's constants of an area or a line
};

// How a rectangle is evaluated: a rectangle with a zero extent becomes a thin
// rectangle of extent eps = 1e-6 of the other one carrying slip/eps (a line),
// or, with both extents zero, a point source of potency slip.
frame_source prepare_source(float alpha, const rectangle& rect);

// The medium constant of the kernels, (lambda + mu)/(lambda + 2 mu), in
// single precision.
inline float kernel_alpha(double lambda, double mu) { return static_cast<float>((lambda + mu) / (lambda + 2 * mu)); }

// A station (north, east) in the rectangle's frame, in single precision.
inline void station_in_frame(const frame_source& r, double x, double y, float& fx, float& fy) {
  const double dx = x - r.xs, dy = y - r.ys;
  fx = static_cast<float>(dx * r.c + dy * r.s);
  fy = static_cast<float>(dx * r.s - dy * r.c);
}

// Stations first .. first + n - 1 of st in the first w lanes (w >= n), in the
// rectangle's frame; the lanes beyond n repeat the last station. The values
// are single-precision ones, widened.
inline void stations_in_frame(const frame_source& r, const stations& st, std::int64_t first, int n, int w,
                              station_lanes& in) {
  for (int l = 0; l < w; ++l) {
    const std::int64_t i = first + (l < n ? l : n - 1);
    float x, y;
    station_in_frame(r, st.x[i], st.y[i], x, y);
    in.x[l] = x;
    in.y[l] = y;
  }
}

} // namespace korva
