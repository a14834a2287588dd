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

// One block with the two corners of each edge eta = const in the lanes of
// one kernel evaluation. The station constants are formed corner by corner
// in loop order, so the zeros that dccon2 writes back reach the later corners
// as in the loop, and the corner terms are summed in loop order: the result
// is bit-identical to add_block_corners. A corner with R = 0 (an offset of
// exactly single-precision 1e-6 from a corner, zeroed only by dccon2) leaves
// its constants unset in dccon2; that block is then evaluated corner by
// corner.
template <bool image>
void add_block(vec12& u, double xi[2], block& b, const slip3& s, const c0_t& c0, c2_t& c2) {
  c2_t one[4];
  for (int l = 0; l < 4; ++l) {
    const int k = l / 2, j = l % 2;
    dccon2(xi[j], b.et[k], b.q, c0.sd, c0.cd, b.kxi[k], b.ket[j], one[l]);
    if (one[l].r == 0) return add_block_corners<image>(u, xi, b, s, c0, c2);
  }
  c2 = one[3];
  const lanes2 xv = {xi[0], xi[1]};
  const lanes2 qv = {b.q, b.q};
  for (int k = 0; k < 2; ++k) {
    const c2_t& c0j = one[2 * k];
    const c2_t& c1j = one[2 * k + 1];
    basic_c2<lanes2> cv;
#define KORVA_LANES(f) cv.f = lanes2{c0j.f, c1j.f};
    KORVA_LANES(xi2) KORVA_LANES(et2) KORVA_LANES(q2) KORVA_LANES(r) KORVA_LANES(r2) KORVA_LANES(r3)
    KORVA_LANES(r5) KORVA_LANES(ytil) KORVA_LANES(dtil) KORVA_LANES(theta) KORVA_LANES(logxi) KORVA_LANES(loget)
    KORVA_LANES(x11) KORVA_LANES(y11) KORVA_LANES(x32) KORVA_LANES(y32) KORVA_LANES(ey) KORVA_LANES(ez)
    KORVA_LANES(fy) KORVA_LANES(fz) KORVA_LANES(gy) KORVA_LANES(gz) KORVA_LANES(hy) KORVA_LANES(hz)
#undef KORVA_LANES
    const lanes2 ev = {b.et[k], b.et[k]};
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
