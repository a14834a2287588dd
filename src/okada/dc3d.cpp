#include "okada/dc3d.hpp"

#include <cassert>
#include <cmath>

#include "okada/kernels_finite.hpp"
#include "run/terminal.hpp"

namespace korva {

namespace {

// Offsets below single-precision 1e-6 (9.999999974752427e-07) are exactly 0:
// a station that close to the plane or an edge of the rectangle is on it.
constexpr double eps = static_cast<double>(1e-6f);

void zero_below_eps(double& v) {
  if (std::fabs(v) < eps) v = 0;
}

// Coordinates of the station relative to one source block (the real source
// or its image): the two up-dip corner offsets and the distance from the
// fault plane, with the flags that mark a station on the negative
// prolongation of an edge (where R + xi or R + et vanishes).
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
  zero_below_eps(b.et[0]);
  zero_below_eps(b.et[1]);
  return b;
}

// A station in the plane of the rectangle (q = 0) on one of its edges.
bool on_edge(const double xi[2], const block& b) {
  if (b.q != 0) return false;
  const double xx = xi[0] * xi[1];
  const double ee = b.et[0] * b.et[1];
  return (xx <= 0 && ee == 0) || (ee <= 0 && xx == 0);
}

void set_flags(const double xi[2], block& b) {
  const double q2 = b.q * b.q;
  b.kxi[0] = b.kxi[1] = b.ket[0] = b.ket[1] = 0;
  if (xi[0] < 0) {
    if (std::sqrt(xi[1] * xi[1] + b.et[0] * b.et[0] + q2) + xi[1] < eps) b.kxi[0] = 1;
    if (std::sqrt(xi[1] * xi[1] + b.et[1] * b.et[1] + q2) + xi[1] < eps) b.kxi[1] = 1;
  }
  if (b.et[0] < 0) {
    if (std::sqrt(xi[0] * xi[0] + b.et[1] * b.et[1] + q2) + b.et[1] < eps) b.ket[0] = 1;
    if (std::sqrt(xi[1] * xi[1] + b.et[1] * b.et[1] + q2) + b.et[1] < eps) b.ket[1] = 1;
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

// One block: the corners (xi1, et) and (xi2, et) of each edge in the two
// lanes of one evaluation of dccon2 and the kernels, the edges in loop order,
// so that zeros written back by dccon2 reach the later corners as in a loop
// over the corners, and the corner terms summed in that loop's order. false
// if a corner has R = 0 after dccon2's zeroing: a station within 1e-6 of a
// corner that the tests on single-precision offsets let through.
template <bool image>
bool add_block(vec12& u, double xi[2], block& b, const slip3& s, const c0_t& c0, basic_c2<lanes2>& cv) {
  lanes2 xv = {xi[0], xi[1]};
  for (int k = 0; k < 2; ++k) {
    dccon2(xv, b.et[k], b.q, c0.sd, c0.cd, b.kxi[k], b.ket, cv);
    xi[0] = xv[0];
    xi[1] = xv[1];
    if (cv.r[0] == 0 || cv.r[1] == 0) return false;
    const lanes2 ev = {b.et[k], b.et[k]};
    const lanes2 qv = {b.q, b.q};
    vec12_of<lanes2> du;
    const vec12_of<lanes2> a = ua(xv, ev, qv, s.d1, s.d2, s.d3, c0, cv);
    if constexpr (image) {
      const vec12_of<lanes2> bb = ub(xv, ev, qv, s.d1, s.d2, s.d3, c0, cv);
      const vec12_of<lanes2> c = uc(xv, ev, qv, s.z, s.d1, s.d2, s.d3, c0, cv);
      du = image_rule(a, bb, c, s.z, c0.sd, c0.cd);
    } else {
      du = real_rule(a, c0.sd, c0.cd);
    }
    // The corners (xi1, et1) and (xi2, et2) enter with +, the others with -.
    if (k == 0) {
      for (int i = 0; i < 12; ++i) u[i] += du[i][0];
      for (int i = 0; i < 12; ++i) u[i] -= du[i][1];
    } else {
      for (int i = 0; i < 12; ++i) u[i] -= du[i][0];
      for (int i = 0; i < 12; ++i) u[i] += du[i][1];
    }
  }
  return true;
}

vec12 singular(int& iret) {
  iret = 1;
  return vec12{};
}

} // namespace

vec12 dc3d_unrounded(dc3d_scratch& w, float x, float y, float z, float depth, float al1, float al2, float aw1,
                     float aw2, float disl1, float disl2, float disl3, int& iret) {
  assert(disl3 == 0 && "tensile dislocations are not supported");
  w.positive_z = z > 0;
  const c0_t& c0 = w.c0;
  const double yy = y, aw1d = aw1, aw2d = aw2;
  const slip3 s{disl1, disl2, disl3, z};
  vec12 u{};

  double xi[2] = {static_cast<double>(x - al1), static_cast<double>(x - al2)};
  zero_below_eps(xi[0]);
  zero_below_eps(xi[1]);

  // Real source: the full-space term A alone.
  block b = block_coordinates(yy, static_cast<double>(depth + z), aw1d, aw2d, c0);
  if (on_edge(xi, b)) return singular(iret);
  set_flags(xi, b);
  if (!add_block<false>(u, xi, b, s, c0, w.c2)) return singular(iret);

  // Image source: A, the surface correction B and z times C. xi keeps any
  // zero that dccon2 wrote back above.
  b = block_coordinates(yy, static_cast<double>(depth - z), aw1d, aw2d, c0);
  if (on_edge(xi, b)) return singular(iret);
  set_flags(xi, b);
  if (!add_block<true>(u, xi, b, s, c0, w.c2)) return singular(iret);

  iret = 0;
  return u;
}

void dc3d(dc3d_scratch& w, float x, float y, float z, float depth, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float disl3, out12& out, int& iret) {
  const vec12 u = dc3d_unrounded(w, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, disl3, iret);
  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(u[i]);
}

void dc3d(float alpha, float x, float y, float z, float depth, float dip, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float disl3, float& ux, float& uy, float& uz, float& uxx, float& uyx, float& uzx,
          float& uxy, float& uyy, float& uzy, float& uxz, float& uyz, float& uzz, int& iret) {
  if (z > 0) exact_line(dc3d_positive_z_line);
  dc3d_scratch w;
  dccon0(static_cast<double>(alpha), static_cast<double>(dip), w.c0);
  out12 u;
  dc3d(w, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, disl3, u, iret);
  ux = u[0], uy = u[1], uz = u[2];
  uxx = u[3], uyx = u[4], uzx = u[5];
  uxy = u[6], uyy = u[7], uzy = u[8];
  uxz = u[9], uyz = u[10], uzz = u[11];
}

} // namespace korva
