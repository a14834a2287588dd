#include "okada/dc3d0.hpp"

#include "okada/kernels_point.hpp"

namespace korva {

namespace {

// The field of the strike-slip, dip-slip and tensile potencies p1, p2, p3 of
// the source whose medium and dip constants are c0, in its frame: false (and
// nothing written) for a station at the source, after offsets below 1e-6 are
// taken as 0.
bool point_field(const c0_t& c0, c1_t& c1, float x, float y, float z, float depth, double p1, double p2, double p3,
                 vec12& u) {
  double xx = x, yy = y;
  const double zz = z;

  // Real source: the full-space term A, with the sign of the real source
  // for the displacement and the horizontal derivatives.
  double d = static_cast<double>(depth + z);
  dccon1(xx, yy, d, c0, c1);
  if (c1.r == 0) return false;
  const vec12 real = ua0(xx, yy, d, p1, p2, p3, 0, c0, c1);
  for (int i = 0; i < 9; ++i) u[i] = -real[i];
  for (int i = 9; i < 12; ++i) u[i] = real[i];

  // Image source: A, the surface correction B and z times C; xx and yy keep
  // any zero that dccon1 wrote back above.
  d = static_cast<double>(depth - z);
  dccon1(xx, yy, d, c0, c1);
  const vec12 a = ua0(xx, yy, d, p1, p2, p3, 0, c0, c1);
  const vec12 b = ub0(xx, yy, d, zz, p1, p2, p3, 0, c0, c1);
  const vec12 c = uc0(xx, yy, d, zz, p1, p2, p3, 0, c0, c1);
  for (int i = 0; i < 12; ++i) u[i] = u[i] + a[i] + b[i] + zz * c[i];
  // z derivative of the factor z in z*C.
  for (int i = 9; i < 12; ++i) u[i] = u[i] + c[i - 9];
  return true;
}

// The inflation of potency pot4 (moment tensor mu pot4 I) as three openings
// of potency P on orthogonal planes, whose moment tensors P (lambda I +
// 2 mu n n) add up to P (3 lambda + 2 mu) I: P = pot4 mu/(3 lambda + 2 mu) =
// pot4 (1 - a)/(4 a - 1) with a = alpha (the bulk modulus is not 0 in any
// medium with a Poisson ratio above -1). The planes: horizontal (dip 0),
// vertical across y (dip 90) and vertical across x, the last in the frame
// turned by 90 degrees (x' = y, y' = -x), whose results are turned back.
// The station is at the source in all three frames or in none.
bool add_inflation(double alpha, float x, float y, float z, float depth, double pot4, vec12& u) {
  const double p = pot4 * (1 - alpha) / (4 * alpha - 1);
  c0_t flat, upright;
  dccon0(alpha, 0.0, flat);
  dccon0(alpha, 90.0, upright);
  c1_t c1;
  vec12 h{}, v{}, t{};
  if (!point_field(flat, c1, x, y, z, depth, 0, 0, p, h)) return false;
  point_field(upright, c1, x, y, z, depth, 0, 0, p, v);
  point_field(upright, c1, y, -x, z, depth, 0, 0, p, t);
  // Turned back: u = Q u' and grad u = Q grad' Q^T with Q = ((0, -1, 0),
  // (1, 0, 0), (0, 0, 1)); grad' (i, j) = t[3 + 3 j + i].
  auto g = [&](int i, int j) { return t[3 + 3 * j + i]; };
  const vec12 back{
      -t[1],    t[0],     t[2],     // ux, uy, uz
      g(1, 1),  -g(0, 1), -g(2, 1), // d/dx: of ux, uy, uz
      -g(1, 0), g(0, 0),  g(2, 0),  // d/dy
      -g(1, 2), g(0, 2),  g(2, 2),  // d/dz
  };
  for (int i = 0; i < 12; ++i) u[i] = u[i] + (h[i] + v[i] + back[i]);
  return true;
}

} // namespace

void dc3d0(dc3d0_scratch& w, float x, float y, float z, float depth, float pot1, float pot2, float pot3, float pot4,
           out12& out, int& iret) {
  w.positive_z = z > 0;
  vec12 u{};
  bool regular = point_field(w.c0, w.c1, x, y, z, depth, pot1, pot2, pot3, u);
  if (regular && pot4 != 0) regular = add_inflation(w.c0.alp5, x, y, z, depth, pot4, u);
  if (!regular) {
    out.fill(0.0f);
    iret = 1;
    return;
  }
  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(u[i]);
  iret = 0;
}

} // namespace korva
