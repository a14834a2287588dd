// The homogeneous route as it was before the finite source put observation
// points in the vector lanes: each dc3d evaluation takes one station and holds
// the four corners of a rectangle in the lanes of one register (AVX where the
// processor has it, else SSE2), with the C library's atan and log lane by
// lane. Kept, frozen, so that the benchmark measures the old and the new
// kernels side by side in one run; nothing in the program uses it.

#include "legacy/route.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "base/constants.hpp"
#include "legacy/dccon_lanes.hpp"
#include "legacy/kernels_finite.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"

namespace korva::legacy {

namespace {

// The offsets xi along strike and q from the plane below single-precision 1e-6
// (9.999999974752427e-07) are exactly 0: a station that close to the plane is
// on it. The offset eta up the dip is kept as it is: replacing it by 0 moves
// the station along the dip, which for a dipping fault (and for a vertical one
// whose edge is within 1e-6 of the surface) moves the real source's and the
// image's views of a station at the surface apart vertically; beside a surface
// trace their terms in 1/distance then no longer cancel (at 89.9999 degrees a
// strain 1 cm from the trace was off by half). Nothing needs the zero: a
// station on an edge lies in its band, one on the prolongation of an edge takes
// the reflected forms.
constexpr double eps = static_cast<double>(1e-6f);

void zero_below_eps(double& v) {
  if (std::fabs(v) < eps) v = 0;
}

// Coordinates of the station relative to one source block (the real source
// or its image): the two up-dip corner offsets and the distance from the
// fault plane, with the flags of the reflected forms for the corners of an
// edge beyond its negative end (where R + xi or R + et may vanish).
struct block {
  double et[2];
  double q;
  int kxi[2];
  int ket[2];
};

// d is depth + z for the real source and depth - z for its image.
block block_coordinates(double y, double d, double aw1, double aw2, const c0_t& c0) {
  block b{};
  const double p = y * c0.cd + d * c0.sd;
  b.q = y * c0.sd - d * c0.cd;
  b.et[0] = p - aw1;
  b.et[1] = p - aw2;
  zero_below_eps(b.q);
  return b;
}

// A station within a few single-precision units of the rectangle's scale
// (the largest of its corner offsets, its length and width) from one of its
// edges is on it: the station and the rectangle reach the kernels in single
// precision, so nearer than that the side of the edge the station lies on is
// not known (a strike of 90 degrees, through the single-precision degree
// factor, alone moves a station on the trace of a 1000 km fault 1 cm off it).
// |q| and the offset across the edge within the band, the offset along the
// edge within the edge widened by the band.
bool near_edge(const double xi[2], const block& b, double length, double width) {
  const double scale = std::max(
      {std::fabs(xi[0]), std::fabs(xi[1]), std::fabs(b.et[0]), std::fabs(b.et[1]), std::fabs(b.q), length, width});
  const double tol = std::max(edge_band * scale, edge_band_floor);
  if (std::fabs(b.q) > tol) return false;
  const bool along_xi = std::min(std::fabs(b.et[0]), std::fabs(b.et[1])) <= tol && std::min(xi[0], xi[1]) <= tol &&
                        std::max(xi[0], xi[1]) >= -tol;
  const bool along_et = std::min(std::fabs(xi[0]), std::fabs(xi[1])) <= tol && std::min(b.et[0], b.et[1]) <= tol &&
                        std::max(b.et[0], b.et[1]) >= -tol;
  return along_xi || along_et;
}

// The two corners of an edge beyond its negative xi end take the reflected
// forms (okada/dccon.hpp) where R + xi of the farther corner vanishes (below
// single-precision 1e-6) or cancels; likewise for et.
void set_flags(const double xi[2], block& b) {
  const double q2 = b.q * b.q;
  b.kxi[0] = b.kxi[1] = b.ket[0] = b.ket[1] = 0;
  if (xi[0] < 0 && xi[1] < 0) {
    const double xm = std::min(xi[0], xi[1]);
    for (int k = 0; k < 2; ++k) {
      const double rho2 = b.et[k] * b.et[k] + q2;
      if (std::sqrt(xm * xm + rho2) + xm < eps || rho2 < cancel_ratio * (xm * xm)) b.kxi[k] = 1;
    }
  }
  if (b.et[0] < 0 && b.et[1] < 0) {
    const double em = std::min(b.et[0], b.et[1]);
    for (int j = 0; j < 2; ++j) {
      const double rho2 = xi[j] * xi[j] + q2;
      if (std::sqrt(em * em + rho2) + em < eps || rho2 < cancel_ratio * (em * em)) b.ket[j] = 1;
    }
  }
}

// du of one corner of the real source: A turned back from the dip frame.
template <class T>
vec12_of<T> real_rule(const vec12_of<T>& a, double sd, double cd) {
  vec12_of<T> du;
  for (int t = 0; t < 9; t += 3) {
    du[t] = -a[t];
    du[t + 1] = -a[t + 1] * cd + a[t + 2] * sd;
    du[t + 2] = -a[t + 1] * sd - a[t + 2] * cd;
  }
  du[9] = a[9];
  du[10] = a[10] * cd - a[11] * sd;
  du[11] = a[10] * sd + a[11] * cd;
  return du;
}

// du of one corner of the image source: A + B + z C turned back, and the z
// derivative of the factor z in z C.
template <class T>
vec12_of<T> image_rule(const vec12_of<T>& a, const vec12_of<T>& bb, const vec12_of<T>& c, double zz, double sd,
                       double cd) {
  vec12_of<T> du;
  for (int t = 0; t < 12; t += 3) {
    const T s0 = a[t] + bb[t], s1 = a[t + 1] + bb[t + 1], s2 = a[t + 2] + bb[t + 2];
    du[t] = s0 + zz * c[t];
    du[t + 1] = (s1 + zz * c[t + 1]) * cd - (s2 + zz * c[t + 2]) * sd;
    du[t + 2] = (s1 - zz * c[t + 1]) * sd + (s2 - zz * c[t + 2]) * cd;
  }
  du[9] += c[0];
  du[10] += c[1] * cd - c[2] * sd;
  du[11] -= c[1] * sd + c[2] * cd;
  return du;
}

// The dislocations and the station height, as the kernels take them.
struct slip3 {
  double d1, d2, d3, z;
};

// dccon2's threshold, double-precision 1e-6 (for xi and q).
void zero_if_tiny(double& v) {
  if (std::fabs(v) < 1e-6) v = 0;
}

// One block (the real source or its image): the four corners in the lanes of
// V, two edges of two corners each (lanes2) or all four at once (lanes4),
// with the corner l = 2k + j at (xi_j, et_k) in the loop order of dccon2's
// calls. dccon2 replaces xi and q below 1e-6 by 0 in its caller's variables
// before their first use by any corner, so they are replaced here at once.
// The corner terms are summed in loop order: (xi1, et1) and (xi2, et2) with
// +, the others with -. false if a corner has R = 0 after the replacement
// (the band of the edges, at least 1e-6, has caught such a station already;
// kept as the last guard) or, in the image block, R + dtil = 0.
template <class V, bool image>
[[gnu::always_inline]] inline bool add_block(vec12& u, double xi[2], block& b, const slip3& s, const c0_t& c0) {
  constexpr int n = lane_count<V>;
  zero_if_tiny(xi[0]);
  zero_if_tiny(xi[1]);
  zero_if_tiny(b.q);
  for (int first = 0; first < 4; first += n) {
    double xa[n], ea[n];
    int kxi[n], ket[n];
    for (int l = 0; l < n; ++l) {
      const int k = (first + l) / 2, j = (first + l) % 2;
      xa[l] = xi[j];
      ea[l] = b.et[k];
      kxi[l] = b.kxi[k];
      ket[l] = b.ket[j];
    }
    V xv, ev, qv;
    load_lanes(xa, xv);
    load_lanes(ea, ev);
    splat(b.q, qv);
    basic_c2<V> c2;
    dccon2_lanes<V, image>(xv, ev, b.q, c0.sd, c0.cd, kxi, ket, c2);
    for (int l = 0; l < n; ++l)
      if (c2.r[l] == 0) return false;
    if constexpr (image) {
      // R + dtil = 0 (a corner above the surface, the station straight above
      // its image) is singular too.
      for (int l = 0; l < n; ++l)
        if (c2.dtil[l] < 0 && c2.xi2[l] + c2.ytil[l] * c2.ytil[l] == 0) return false;
    }
    vec12_of<V> du;
    const vec12_of<V> a = ua(xv, ev, qv, s.d1, s.d2, s.d3, c0, c2);
    if constexpr (image) {
      const vec12_of<V> bb = ub(xv, ev, qv, s.d1, s.d2, s.d3, c0, c2);
      const vec12_of<V> c = uc(xv, ev, qv, s.z, s.d1, s.d2, s.d3, c0, c2);
      du = image_rule(a, bb, c, s.z, c0.sd, c0.cd);
    } else {
      du = real_rule(a, c0.sd, c0.cd);
    }
    for (int l = 0; l < n; ++l) {
      const int k = (first + l) / 2, j = (first + l) % 2;
      if (j == k) {
        for (int i = 0; i < 12; ++i) u[i] += du[i][l];
      } else {
        for (int i = 0; i < 12; ++i) u[i] -= du[i][l];
      }
    }
  }
  return true;
}

vec12 singular(int& iret) {
  iret = 1;
  return vec12{};
}

// The evaluation for one lane width.
template <class V>
[[gnu::always_inline]] inline vec12 evaluate(const c0_t& c0_in, float x, float y, float z, float depth, float al1,
                                             float al2, float aw1_in, float aw2_in, float disl1_in, float disl2,
                                             float disl3, int& iret) {
  // A dip near the vertical with a negative sine: the same rectangle as the
  // dip turned by 180 degrees (sine and cosine negated, the products
  // unchanged), with the up-dip extent mirrored and the strike-slip reversed,
  // so that the near-vertical forms of the B kernel need only sd > 0.
  c0_t c0 = c0_in;
  float aw1 = aw1_in, aw2 = aw2_in, disl1 = disl1_in;
  if (c0.cd != 0 && std::fabs(c0.cd) < near_vertical_cos && c0.sd < 0) {
    c0.sd = -c0.sd;
    c0.cd = -c0.cd;
    aw1 = -aw2_in;
    aw2 = -aw1_in;
    disl1 = -disl1_in;
  }
  const double yy = y, aw1d = aw1, aw2d = aw2;
  const double length = std::fabs(static_cast<double>(al2) - al1), width = std::fabs(aw2d - aw1d);
  const slip3 s{disl1, disl2, disl3, z};
  vec12 u{};

  double xi[2] = {static_cast<double>(x - al1), static_cast<double>(x - al2)};
  zero_below_eps(xi[0]);
  zero_below_eps(xi[1]);

  // Real source: the full-space term A alone.
  block b = block_coordinates(yy, static_cast<double>(depth + z), aw1d, aw2d, c0);
  if (near_edge(xi, b, length, width)) return singular(iret);
  set_flags(xi, b);
  if (!add_block<V, false>(u, xi, b, s, c0)) return singular(iret);

  // Image source: A, the surface correction B and z times C. xi keeps any
  // zero that dccon2 wrote back above.
  b = block_coordinates(yy, static_cast<double>(depth - z), aw1d, aw2d, c0);
  if (near_edge(xi, b, length, width)) return singular(iret);
  set_flags(xi, b);
  if (!add_block<V, true>(u, xi, b, s, c0)) return singular(iret);

  iret = 0;
  return u;
}

// With AVX all four corners share one register. flatten compiles everything
// the evaluation calls (but the library functions) into this function, for
// AVX; nothing else is compiled for AVX, so the program runs on any x86-64.
// AVX has no fused multiply-add: the results are those of the SSE2 form.
__attribute__((target("avx"), flatten)) vec12 evaluate_avx(const c0_t& c0, float x, float y, float z, float depth,
                                                           float al1, float al2, float aw1, float aw2, float disl1,
                                                           float disl2, float disl3, int& iret) {
  return evaluate<lanes4>(c0, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, disl3, iret);
}

vec12 evaluate_sse2(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
                    float disl1, float disl2, float disl3, int& iret) {
  return evaluate<lanes2>(c0, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, disl3, iret);
}

} // namespace

bool uses_avx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}

void dc3d(const c0_t& c0, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float out[12], int& iret) {
  const vec12 u = uses_avx() ? evaluate_avx(c0, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, 0.0f, iret)
                             : evaluate_sse2(c0, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, 0.0f, iret);
  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(u[i]);
}

namespace {

// Everything about one rectangle that does not depend on the observation
// point, formed once per call. Each value is the one the per-pair evaluation
// would form, by the same operations, so the results are unchanged.
struct source {
  shape kind;
  double xs, ys;
  double c, s, cc, ss, s2, c2; // strike: cos, sin, their squares, sin 2phi, cos 2phi
  float depth, al2, aw1;
  float disl1, disl2; // dislocations of dc3d (divided by eps for a line)
  float pot1, pot2;   // potencies of dc3d0
  c0_t c0;
};

// How a rectangle is evaluated: a rectangle with a zero extent becomes a thin
// rectangle of extent eps = 1e-6 of the other one carrying slip/eps (a line),
// or, with both extents zero, a point source of potency slip.
source prepare(float alpha, const rectangle& rect) {
  const double slip = rect.slip, zs = rect.zs, length = rect.length, width = rect.width;
  const double strike = rect.strike, dip = rect.dip, rake = rect.rake;
  source r{};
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
  r.pot1 = d1;
  r.pot2 = d2;
  r.disl1 = d1;
  r.disl2 = d2;
  r.al2 = static_cast<float>(length);
  r.aw1 = static_cast<float>(-width);
  r.kind = shape_of(rect);
  if (r.kind == shape::horizontal_line) {
    const float thin = static_cast<float>(length * 1e-6);
    r.aw1 = -thin;
    r.disl1 = d1 / thin;
    r.disl2 = d2 / thin;
  } else if (r.kind == shape::vertical_line) {
    const float thin = static_cast<float>(width * 1e-6);
    r.al2 = thin;
    r.disl1 = d1 / thin;
    r.disl2 = d2 / thin;
  }
  dccon0(static_cast<double>(alpha), static_cast<double>(static_cast<float>(dip)), r.c0);
  return r;
}

// The results of one observation point in the observation frame (z down).
struct point_sum {
  double disp[3] = {0, 0, 0};
  double strn[6] = {0, 0, 0, 0, 0, 0}; // exx, eyy, ezz, exy, eyz, ezx
  double tilt[2] = {0, 0};             // d(ux)/dz, d(uy)/dz
};

// Adds one evaluation, given in the source frame (x along strike, y to the
// right of it, z up), rotated into the observation frame. The shear sums are
// formed in single precision from the single-precision outputs.
void add_rotated(point_sum& p, const source& r, const out12& u) {
  const double ux = u[0], uy = u[1], uz = u[2];
  const double uxx = u[3], uyy = u[7], uzz = u[11];
  const double uxz = u[9], uyz = u[10];
  const double exy = 0.5 * static_cast<double>(u[6] + u[4]);
  const double eyz = 0.5 * static_cast<double>(u[10] + u[8]);
  const double ezx = 0.5 * static_cast<double>(u[9] + u[5]);
  const double c = r.c, s = r.s;

  p.disp[0] += ux * c + uy * s;
  p.disp[1] += ux * s - uy * c;
  p.disp[2] -= uz;
  p.strn[0] += uxx * r.cc + uyy * r.ss + exy * r.s2;
  p.strn[1] += uxx * r.ss + uyy * r.cc - exy * r.s2;
  p.strn[2] += uzz;
  p.strn[3] += 0.5 * static_cast<double>(u[3] - u[7]) * r.s2 - exy * r.c2;
  p.strn[4] += eyz * c - ezx * s;
  p.strn[5] += -ezx * c - eyz * s;
  p.tilt[0] -= uxz * c + uyz * s;
  p.tilt[1] -= uxz * s - uyz * c;
}

// The sum over all rectangles, in index order, for one observation point.
point_sum sum_point(double xrec, double yrec, float z, const std::vector<source>& sources) {
  point_sum p;
  dc3d0_scratch w0;
  out12 u;
  int iret;
  for (const source& r : sources) {
    const double dx = xrec - r.xs, dy = yrec - r.ys;
    const float x = static_cast<float>(dx * r.c + dy * r.s);
    const float y = static_cast<float>(dx * r.s - dy * r.c);
    if (r.kind == shape::point) {
      w0.c0 = r.c0;
      dc3d0(w0, x, y, z, r.depth, r.pot1, r.pot2, 0.0f, 0.0f, u, iret);
    } else {
      legacy::dc3d(r.c0, x, y, z, r.depth, 0.0f, r.al2, r.aw1, 0.0f, r.disl1, r.disl2, u.data(), iret);
    }
    // iret is not examined: a singular pair returns zeros and adds nothing.
    add_rotated(p, r, u);
  }
  return p;
}

void store(const point_sum& p, std::int64_t i, const results_view& out) {
  for (int k = 0; k < 3; ++k) out.disp(i, k) = p.disp[k];
  for (int k = 0; k < 6; ++k) out.strn(i, k) = p.strn[k];
  for (int k = 0; k < 2; ++k) out.tilt(i, k) = p.tilt[k];
}

// Observation points are handed to the threads in blocks; each point is
// summed by one thread in rectangle order, so the results do not depend on
// the thread count.
constexpr std::int64_t points_per_block = 32;

} // namespace

void okada_route(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                 std::int64_t first, std::int64_t last, const results_view& out) {
  if (last <= first) return;
  const double lambda = elastic.lambda, mu = elastic.mu;
  const float alpha = static_cast<float>((lambda + mu) / (lambda + 2 * mu));
  const float z = static_cast<float>(-zrec0);
  std::vector<source> sources;
  sources.reserve(rects.size());
  for (const rectangle& r : rects) sources.push_back(prepare(alpha, r));
  const std::int64_t nblock = (last - first + points_per_block - 1) / points_per_block;
#pragma omp parallel for schedule(dynamic)
  for (std::int64_t b = 0; b < nblock; ++b) {
    const std::int64_t begin = first + b * points_per_block, end = std::min(last, begin + points_per_block);
    for (std::int64_t i = begin; i < end; ++i) store(sum_point(st.x[i], st.y[i], z, sources), i, out);
  }
}

} // namespace korva::legacy
