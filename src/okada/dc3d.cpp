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

// dccon2's own threshold, double-precision 1e-6.
void zero_if_tiny(double& v) {
  if (std::fabs(v) < 1e-6) v = 0;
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

// Corner signs: (xi1, et1) and (xi2, et2) enter with +, the others with -.
// Corner l = 2k + j of the loop over k (et) and j (xi).
void add_corner(vec12& u, const vec12& du, int j, int k) {
  if (j == k) {
    for (int i = 0; i < 12; ++i) u[i] += du[i];
  } else {
    for (int i = 0; i < 12; ++i) u[i] -= du[i];
  }
}

// One block corner by corner. c2 keeps the constants of the last corner.
template <bool image>
void add_block_corners(vec12& u, double xi[2], block& b, const slip3& s, const c0_t& c0, c2_t& c2) {
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      dccon2(xi[j], b.et[k], b.q, c0.sd, c0.cd, b.kxi[k], b.ket[j], c2);
      const vec12 a = ua(xi[j], b.et[k], b.q, s.d1, s.d2, s.d3, c0, c2);
      if constexpr (image) {
        const vec12 bb = ub(xi[j], b.et[k], b.q, s.d1, s.d2, s.d3, c0, c2);
        const vec12 c = uc(xi[j], b.et[k], b.q, s.z, s.d1, s.d2, s.d3, c0, c2);
        add_corner(u, image_rule(a, bb, c, s.z, c0.sd, c0.cd), j, k);
      } else {
        add_corner(u, real_rule(a, c0.sd, c0.cd), j, k);
      }
    }
  }
}

lanes2 splat(double v) { return lanes2{v, v}; }

// dccon2 for the two corners (xi1, et) and (xi2, et) of one edge, lane by
// lane the same operations. xi, et and q are already free of offsets below
// 1e-6 and give R > 0 at both corners.
void dccon2_edge(const lanes2& xi, double et, double q, double sd, double cd, int kxi, const int ket[2],
                 basic_c2<lanes2>& c2) {
  c2.xi2 = xi * xi;
  c2.et2 = splat(et * et);
  c2.q2 = splat(q * q);
  c2.r2 = c2.xi2 + c2.et2 + c2.q2;
  const lanes2 r = lanes2{std::sqrt(c2.r2[0]), std::sqrt(c2.r2[1])};
  c2.r = r;
  c2.r3 = r * c2.r2;
  c2.r5 = c2.r3 * c2.r2;
  const double ytil = et * cd + q * sd;
  const double dtil = et * sd - q * cd;
  c2.ytil = splat(ytil);
  c2.dtil = splat(dtil);

  // The library functions one after another, so that few vectors are live
  // across the calls (every vector register is lost in a call).
  const lanes2 t = xi * et / (q * r);
  const lanes2 rxi = kxi == 1 ? r - xi : r + xi;
  const lanes2 ret = r + et;
  const double rmet[2] = {r[0] - et, r[1] - et};
  double theta[2] = {0, 0}, logxi[2], loget[2];
  if (q != 0) {
    theta[0] = std::atan(t[0]);
    theta[1] = std::atan(t[1]);
  }
  logxi[0] = std::log(rxi[0]);
  logxi[1] = std::log(rxi[1]);
  for (int l = 0; l < 2; ++l) loget[l] = ket[l] == 1 ? -std::log(rmet[l]) : std::log(ret[l]);
  c2.theta = lanes2{theta[0], theta[1]};
  c2.loget = lanes2{loget[0], loget[1]};

  if (kxi == 1) {
    c2.logxi = -lanes2{logxi[0], logxi[1]};
    c2.x11 = splat(0);
    c2.x32 = splat(0);
  } else {
    c2.logxi = lanes2{logxi[0], logxi[1]};
    c2.x11 = 1 / (r * rxi);
    c2.x32 = (rxi + r) * c2.x11 * c2.x11 / r;
  }
  if (ket[0] != 1 && ket[1] != 1) {
    c2.y11 = 1 / (r * ret);
    c2.y32 = (ret + r) * c2.y11 * c2.y11 / r;
  } else {
    double y11[2], y32[2];
    for (int l = 0; l < 2; ++l) {
      const double rl = r[l], retl = ret[l];
      y11[l] = ket[l] == 1 ? 0 : 1 / (rl * retl);
      y32[l] = ket[l] == 1 ? 0 : (retl + rl) * y11[l] * y11[l] / rl;
    }
    c2.y11 = lanes2{y11[0], y11[1]};
    c2.y32 = lanes2{y32[0], y32[1]};
  }

  c2.ey = sd / r - ytil * q / c2.r3;
  c2.ez = cd / r + dtil * q / c2.r3;
  c2.fy = dtil / c2.r3 + c2.xi2 * c2.y32 * sd;
  c2.fz = ytil / c2.r3 + c2.xi2 * c2.y32 * cd;
  c2.gy = 2 * c2.x11 * sd - ytil * q * c2.x32;
  c2.gz = 2 * c2.x11 * cd + dtil * q * c2.x32;
  c2.hy = dtil * q * c2.x32 + xi * q * c2.y32 * sd;
  c2.hz = ytil * q * c2.x32 + xi * q * c2.y32 * cd;
}

// The four corner constants, as they were last formed, into the scalar
// record: the constants of the corner (xi2, et2).
void keep_last_corner(const basic_c2<lanes2>& v, c2_t& c2) {
#define KORVA_LANE1(f) c2.f = v.f[1];
  KORVA_LANE1(xi2) KORVA_LANE1(et2) KORVA_LANE1(q2) KORVA_LANE1(r) KORVA_LANE1(r2) KORVA_LANE1(r3)
  KORVA_LANE1(r5) KORVA_LANE1(ytil) KORVA_LANE1(dtil) KORVA_LANE1(theta) KORVA_LANE1(logxi) KORVA_LANE1(loget)
  KORVA_LANE1(x11) KORVA_LANE1(y11) KORVA_LANE1(x32) KORVA_LANE1(y32) KORVA_LANE1(ey) KORVA_LANE1(ez)
  KORVA_LANE1(fy) KORVA_LANE1(fz) KORVA_LANE1(gy) KORVA_LANE1(gz) KORVA_LANE1(hy) KORVA_LANE1(hz)
#undef KORVA_LANE1
}

// One block with the two corners of each edge eta = const in the lanes of
// one evaluation of dccon2 and of the kernels. Every corner's offsets are
// made free of values below 1e-6 first, as dccon2 does (corner by corner in
// loop order, a value is always zeroed before its first use), and the corner
// terms are summed in loop order: the result is bit-identical to
// add_block_corners. Where a corner has R = 0 (an offset of exactly
// single-precision 1e-6 from a corner, zeroed only here) dccon2 leaves its
// constants as they were; that block is evaluated corner by corner.
template <bool image>
void add_block(vec12& u, double xi[2], block& b, const slip3& s, const c0_t& c0, c2_t& c2) {
  zero_if_tiny(xi[0]);
  zero_if_tiny(xi[1]);
  zero_if_tiny(b.et[0]);
  zero_if_tiny(b.et[1]);
  zero_if_tiny(b.q);
  const double q2 = b.q * b.q;
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) {
      if (xi[j] * xi[j] + b.et[k] * b.et[k] + q2 == 0) return add_block_corners<image>(u, xi, b, s, c0, c2);
    }
  }
  const lanes2 xv = {xi[0], xi[1]};
  const lanes2 qv = splat(b.q);
  basic_c2<lanes2> cv;
  for (int k = 0; k < 2; ++k) {
    dccon2_edge(xv, b.et[k], b.q, c0.sd, c0.cd, b.kxi[k], b.ket, cv);
    const lanes2 ev = splat(b.et[k]);
    vec12_of<lanes2> du;
    const vec12_of<lanes2> a = ua(xv, ev, qv, s.d1, s.d2, s.d3, c0, cv);
    if constexpr (image) {
      const vec12_of<lanes2> bb = ub(xv, ev, qv, s.d1, s.d2, s.d3, c0, cv);
      const vec12_of<lanes2> c = uc(xv, ev, qv, s.z, s.d1, s.d2, s.d3, c0, cv);
      du = image_rule(a, bb, c, s.z, c0.sd, c0.cd);
    } else {
      du = real_rule(a, c0.sd, c0.cd);
    }
    // Corner (j, k) enters with + when j = k.
    if (k == 0) {
      for (int i = 0; i < 12; ++i) u[i] += du[i][0];
      for (int i = 0; i < 12; ++i) u[i] -= du[i][1];
    } else {
      for (int i = 0; i < 12; ++i) u[i] -= du[i][0];
      for (int i = 0; i < 12; ++i) u[i] += du[i][1];
    }
  }
  keep_last_corner(cv, c2);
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
  add_block<false>(u, xi, b, s, c0, w.c2);

  // Image source: A, the surface correction B and z times C. xi keeps any
  // zero that dccon2 wrote back above.
  b = block_coordinates(yy, static_cast<double>(depth - z), aw1d, aw2d, c0);
  if (on_edge(xi, b)) return singular(iret);
  set_flags(xi, b);
  add_block<true>(u, xi, b, s, c0, w.c2);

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
