#include "okada/dc3d0.hpp"

#include <cassert>

#include "okada/kernels_point.hpp"

namespace korva {

void dc3d0(dc3d0_scratch& w, float x, float y, float z, float depth, float pot1, float pot2, float pot3, float pot4,
           out12& out, int& iret) {
  assert(pot3 == 0 && pot4 == 0 && "tensile and inflation potencies are not supported");
  w.positive_z = z > 0;
  const c0_t& c0 = w.c0;
  double xx = x, yy = y;
  const double zz = z;

  // Real source: the full-space term A, with the sign of the real source
  // for the displacement and the horizontal derivatives.
  double d = static_cast<double>(depth + z);
  dccon1(xx, yy, d, c0, w.c1);
  if (w.c1.r == 0) {
    out.fill(0.0f);
    iret = 1;
    return;
  }
  const double p1 = pot1, p2 = pot2, p3 = pot3, p4 = pot4;
  const vec12 real = ua0(xx, yy, d, p1, p2, p3, p4, c0, w.c1);
  vec12 u;
  for (int i = 0; i < 9; ++i) u[i] = -real[i];
  for (int i = 9; i < 12; ++i) u[i] = real[i];

  // Image source: A, the surface correction B and z times C; xx and yy keep
  // any zero that dccon1 wrote back above.
  d = static_cast<double>(depth - z);
  dccon1(xx, yy, d, c0, w.c1);
  const vec12 a = ua0(xx, yy, d, p1, p2, p3, p4, c0, w.c1);
  const vec12 b = ub0(xx, yy, d, zz, p1, p2, p3, p4, c0, w.c1);
  const vec12 c = uc0(xx, yy, d, zz, p1, p2, p3, p4, c0, w.c1);
  for (int i = 0; i < 12; ++i) u[i] = u[i] + a[i] + b[i] + zz * c[i];
  // z derivative of the factor z in z*C.
  for (int i = 9; i < 12; ++i) u[i] = u[i] + c[i - 9];

  for (int i = 0; i < 12; ++i) out[i] = static_cast<float>(u[i]);
  iret = 0;
}

} // namespace korva
