// Kernels A, B and C of the point source in a half-space (Okada 1992).
//
// Notation
//   x, y, d     offsets of the station from the source (real source: d =
//               depth + z; image source: d = depth - z), source frame z up.
//   u[0..2]     displacement ux, uy, uz; u[3..5] = uxx, uyx, uzx (derivatives
//               with respect to x), u[6..8] = uxy, uyy, uzy, u[9..11] = uxz,
//               uyz, uzz; uyx = d(uy)/dx.
//   alp1..alp5  (1-a)/2, a/2, (1-a)/a, 1-a, a with a = (lambda+mu)/(lambda+2mu).
//   sd, cd      sine and cosine of the dip; sdsd, cdcd, sdcd, s2d = sin 2dip,
//               c2d = cos 2dip.
//   From c1:    p = y cd + d sd, q = y sd - d cd, s = p sd + q cd,
//               t = p cd - q sd, r and its powers, qr = 3q/r^5,
//               qrx = 5 qr x/r^2, a3, a5, b3, c3 (1 - k x^2/r^2 etc.),
//               uy0, vy0, uz0, vz0, wy0 = uy0 + sd, wz0 = uz0 + cd.
//   Chains of products and quotients read from left to right.
//
// The tensile source (pot3, the potency of an opening: opening times area,
// moment tensor pot3 (lambda I + 2 mu n n)) follows Okada (1992); the
// inflation (pot4) is not formed here but by dc3d0 as three orthogonal
// openings (okada/dc3d0.cpp). The tensile terms are the
// limit of the finite source's tensile terms over a vanishing rectangle
// (their B and C parts split so that C has the station z alone as its
// factor, c = d + z being the source depth); their derivatives are those of
// the displacements term by term. The tests compare them with differences,
// with a small rectangle, with the free surface's tractions, with elastic
// equilibrium and (summed over three orthogonal planes) with Mogi's solution.

#include "okada/kernels_point.hpp"

namespace korva {

namespace {

// Adds pot/(2 pi) times all twelve entries to u rather than assigning them, so the strike-slip and
// dip-slip parts superpose and u has to start zeroed.
void add_scaled(vec12& u, double pot, const vec12& du) {
  const double f = pot / pi2;
  for (int i = 0; i < 12; ++i) u[i] += f * du[i];
}

} // namespace

vec12 ua0(double x, double y, double d, double pot1, double pot2, double pot3, double pot4, const c0_t& c0,
          const c1_t& c1) {
  (void)pot4; // dc3d0 forms the inflation (okada/dc3d0.cpp)
  const double alp1 = c0.alp1, alp2 = c0.alp2, sd = c0.sd, cd = c0.cd, s2d = c0.s2d, c2d = c0.c2d;
  const double p = c1.p, q = c1.q, s = c1.s, t = c1.t, xy = c1.xy, x2 = c1.x2;
  const double r3 = c1.r3, r5 = c1.r5, qr = c1.qr, qrx = c1.qrx, a3 = c1.a3, a5 = c1.a5;
  const double uy0 = c1.uy0, vy0 = c1.vy0, uz0 = c1.uz0, vz0 = c1.vz0;

  vec12 u{};
  if (pot1 != 0) {
    const vec12 du{
        alp1 * q / r3 + alp2 * x2 * qr,
        alp1 * x / r3 * sd + alp2 * xy * qr,
        -alp1 * x / r3 * cd + alp2 * x * d * qr,
        x * qr * (-alp1 + alp2 * (1 + a5)),
        alp1 * a3 / r3 * sd + alp2 * y * qr * a5,
        -alp1 * a3 / r3 * cd + alp2 * d * qr * a5,
        alp1 * (sd / r3 - y * qr) + alp2 * 3 * x2 / r5 * uy0,
        3 * x / r5 * (-alp1 * y * sd + alp2 * (y * uy0 + q)),
        3 * x / r5 * (alp1 * y * cd + alp2 * d * uy0),
        alp1 * (cd / r3 + d * qr) + alp2 * 3 * x2 / r5 * uz0,
        3 * x / r5 * (alp1 * d * sd + alp2 * y * uz0),
        3 * x / r5 * (-alp1 * d * cd + alp2 * (d * uz0 - q)),
    };
    add_scaled(u, pot1, du);
  }
  if (pot2 != 0) {
    const vec12 du{
        alp2 * x * p * qr,
        alp1 * s / r3 + alp2 * y * p * qr,
        -alp1 * t / r3 + alp2 * d * p * qr,
        alp2 * p * qr * a5,
        -alp1 * 3 * x * s / r5 - alp2 * y * p * qrx,
        alp1 * 3 * x * t / r5 - alp2 * d * p * qrx,
        alp2 * 3 * x / r5 * vy0,
        alp1 * (s2d / r3 - 3 * y * s / r5) + alp2 * (3 * y / r5 * vy0 + p * qr),
        -alp1 * (c2d / r3 - 3 * y * t / r5) + alp2 * 3 * d / r5 * vy0,
        alp2 * 3 * x / r5 * vz0,
        alp1 * (c2d / r3 + 3 * d * s / r5) + alp2 * 3 * y / r5 * vz0,
        alp1 * (s2d / r3 - 3 * d * t / r5) + alp2 * (3 * d / r5 * vz0 - p * qr),
    };
    add_scaled(u, pot2, du);
  }
  if (pot3 != 0) {
    const double wy0 = c1.wy0, wz0 = c1.wz0;
    const vec12 du{
        alp1 * x / r3 - alp2 * x * q * qr,
        alp1 * t / r3 - alp2 * y * q * qr,
        alp1 * s / r3 - alp2 * d * q * qr,
        alp1 * a3 / r3 - alp2 * q * qr * a5,
        -alp1 * 3 * x * t / r5 + alp2 * y * q * qrx,
        -alp1 * 3 * x * s / r5 + alp2 * d * q * qrx,
        -alp1 * 3 * xy / r5 - alp2 * x * 3 * q / r5 * wy0,
        alp1 * (c2d / r3 - 3 * y * t / r5) - alp2 * (q * qr + 3 * y * q / r5 * wy0),
        alp1 * (s2d / r3 - 3 * y * s / r5) - alp2 * 3 * d * q / r5 * wy0,
        alp1 * 3 * x * d / r5 - alp2 * x * 3 * q / r5 * wz0,
        -alp1 * (s2d / r3 - 3 * d * t / r5) - alp2 * 3 * y * q / r5 * wz0,
        alp1 * (c2d / r3 + 3 * d * s / r5) + alp2 * (q * qr - 3 * d * q / r5 * wz0),
    };
    add_scaled(u, pot3, du);
  }
  return u;
}

vec12 ub0(double x, double y, double d, double z, double pot1, double pot2, double pot3, double pot4, const c0_t& c0,
          const c1_t& c1) {
  (void)pot4; // dc3d0 forms the inflation (okada/dc3d0.cpp)
  const double alp3 = c0.alp3, sd = c0.sd, sdcd = c0.sdcd;
  const double p = c1.p, xy = c1.xy, x2 = c1.x2, y2 = c1.y2, d2 = c1.d2;
  const double r = c1.r, r2 = c1.r2, r3 = c1.r3, r5 = c1.r5, qr = c1.qr, qrx = c1.qrx, a3 = c1.a3, a5 = c1.a5;
  const double uy0 = c1.uy0, vy0 = c1.vy0, uz0 = c1.uz0, vz0 = c1.vz0;

  const double c = d + z;
  const double rd = r + d;
  const double d12 = 1 / (r * rd * rd);
  const double d32 = d12 * (2 * r + d) / r2;
  const double d33 = d12 * (3 * r + d) / (r2 * rd);
  const double d53 = d12 * (8 * r2 + 9 * r * d + 3 * d2) / (r2 * r2 * rd);
  const double d54 = d12 * (5 * r2 + 4 * r * d + d2) / r3 * d12;
  const double fi1 = y * (d12 - x2 * d33);
  const double fi2 = x * (d12 - y2 * d33);
  const double fi3 = x / r3 - fi2;
  const double fi4 = -xy * d32;
  const double fi5 = 1 / (r * rd) - x2 * d32;
  const double fj1 = -3 * xy * (d33 - x2 * d54);
  const double fj2 = 1 / r3 - 3 * d12 + 3 * x2 * y2 * d54;
  const double fj3 = a3 / r3 - fj2;
  const double fj4 = -3 * xy / r5 - fj1;
  const double fk1 = -y * (d32 - x2 * d53);
  const double fk2 = -x * (d32 - y2 * d53);
  const double fk3 = -3 * x * d / r5 - fk2;

  vec12 u{};
  if (pot1 != 0) {
    const vec12 du{
        -x2 * qr - alp3 * fi1 * sd,
        -xy * qr - alp3 * fi2 * sd,
        -c * x * qr - alp3 * fi4 * sd,
        -x * qr * (1 + a5) - alp3 * fj1 * sd,
        -y * qr * a5 - alp3 * fj2 * sd,
        -c * qr * a5 - alp3 * fk1 * sd,
        -3 * x2 / r5 * uy0 - alp3 * fj2 * sd,
        -3 * xy / r5 * uy0 - x * qr - alp3 * fj4 * sd,
        -3 * c * x / r5 * uy0 - alp3 * fk2 * sd,
        -3 * x2 / r5 * uz0 + alp3 * fk1 * sd,
        -3 * xy / r5 * uz0 + alp3 * fk2 * sd,
        3 * x / r5 * (-c * uz0 + alp3 * y * sd),
    };
    add_scaled(u, pot1, du);
  }
  if (pot2 != 0) {
    const vec12 du{
        -x * p * qr + alp3 * fi3 * sdcd,       -y * p * qr + alp3 * fi1 * sdcd,
        -c * p * qr + alp3 * fi5 * sdcd,       -p * qr * a5 + alp3 * fj3 * sdcd,
        y * p * qrx + alp3 * fj1 * sdcd,       c * p * qrx + alp3 * fk3 * sdcd,
        -3 * x / r5 * vy0 + alp3 * fj1 * sdcd, -3 * y / r5 * vy0 - p * qr + alp3 * fj2 * sdcd,
        -3 * c / r5 * vy0 + alp3 * fk1 * sdcd, -3 * x / r5 * vz0 - alp3 * fk3 * sdcd,
        -3 * y / r5 * vz0 - alp3 * fk1 * sdcd, -3 * c / r5 * vz0 + alp3 * a3 / r3 * sdcd,
    };
    add_scaled(u, pot2, du);
  }
  if (pot3 != 0) {
    const double q = c1.q, sdsd = c0.sdsd, wy0 = c1.wy0, wz0 = c1.wz0;
    const double qqr = q * qr; // 3 q^2/r^5
    const vec12 du{
        x * qqr - alp3 * fi3 * sdsd,
        y * qqr - alp3 * fi1 * sdsd,
        c * qqr - alp3 * fi5 * sdsd,
        qqr * a5 - alp3 * fj3 * sdsd,
        -y * q * qrx - alp3 * fj1 * sdsd,
        -c * q * qrx - alp3 * fk3 * sdsd,
        3 * x / r5 * q * wy0 - alp3 * fj1 * sdsd,
        qqr + 3 * y / r5 * q * wy0 - alp3 * fj2 * sdsd,
        3 * c / r5 * q * wy0 - alp3 * fk1 * sdsd,
        3 * x / r5 * q * wz0 + alp3 * fk3 * sdsd,
        3 * y / r5 * q * wz0 + alp3 * fk1 * sdsd,
        3 * c / r5 * q * wz0 - alp3 * a3 / r3 * sdsd,
    };
    add_scaled(u, pot3, du);
  }
  return u;
}

vec12 uc0(double x, double y, double d, double z, double pot1, double pot2, double pot3, double pot4, const c0_t& c0,
          const c1_t& c1) {
  (void)pot4; // dc3d0 forms the inflation (okada/dc3d0.cpp)
  const double alp4 = c0.alp4, alp5 = c0.alp5, sd = c0.sd, cd = c0.cd, sdcd = c0.sdcd;
  const double s2d = c0.s2d, c2d = c0.c2d;
  const double p = c1.p, q = c1.q, s = c1.s, t = c1.t, x2 = c1.x2, y2 = c1.y2, d2 = c1.d2;
  const double r2 = c1.r2, r3 = c1.r3, r5 = c1.r5, qr = c1.qr, qrx = c1.qrx, a3 = c1.a3, a5 = c1.a5;

  const double c = d + z;
  const double r7 = r5 * r2;
  const double a7 = 1 - 7 * x2 / r2;
  const double b5 = 1 - 5 * y2 / r2;
  const double b7 = 1 - 7 * y2 / r2;
  const double c5 = 1 - 5 * d2 / r2;
  const double c7 = 1 - 7 * d2 / r2;
  const double qr5 = 5 * q / r2;
  const double qr7 = 7 * q / r2;
  const double dr5 = 5 * d / r2;

  vec12 u{};
  if (pot1 != 0) {
    const double uyx = 3 / r5 * (alp4 * y * a5 * cd + alp5 * c * (a5 * sd - y * qr5 * a7));
    const vec12 du{
        -alp4 * a3 / r3 * cd + alp5 * c * qr * a5,
        3 * x / r5 * (alp4 * y * cd + alp5 * c * (sd - y * qr5)),
        3 * x / r5 * (-alp4 * y * sd + alp5 * c * (cd + d * qr5)),
        alp4 * 3 * x / r5 * (2 + a5) * cd - alp5 * c * qrx * (2 + a7),
        uyx,
        3 / r5 * (-alp4 * y * a5 * sd + alp5 * c * (a5 * cd + d * qr5 * a7)),
        uyx,
        3 * x / r5 * (alp4 * b5 * cd - alp5 * 5 * c / r2 * (2 * y * sd + q * b7)),
        3 * x / r5 * (-alp4 * b5 * sd + alp5 * 5 * c / r2 * (d * b7 * sd - y * c7 * cd)),
        3 / r5 * (-alp4 * d * a5 * cd + alp5 * c * (a5 * cd + d * qr5 * a7)),
        15 * x / r7 * (alp4 * y * d * cd + alp5 * c * (d * b7 * sd - y * c7 * cd)),
        15 * x / r7 * (-alp4 * y * d * sd + alp5 * c * (2 * d * cd - q * c7)),
    };
    add_scaled(u, pot1, du);
  }
  if (pot2 != 0) {
    const double uyx = 3 * x / r5 * (alp4 * (c2d - 5 * y * t / r2) - alp5 * 5 * c / r2 * (s - y * p * qr7));
    const vec12 du{
        alp4 * 3 * x * t / r5 - alp5 * c * p * qrx,
        -alp4 * (c2d / r3 - 3 * y * t / r5) + alp5 * 3 * c / r5 * (s - y * p * qr5),
        -alp4 * a3 / r3 * sdcd + alp5 * 3 * c / r5 * (t + d * p * qr5),
        alp4 * 3 * t / r5 * a5 - alp5 * 5 * c * p * qr / r2 * a7,
        uyx,
        3 * x / r5 * (alp4 * (2 + a5) * sdcd - alp5 * 5 * c / r2 * (t + d * p * qr7)),
        uyx,
        3 / r5 * (alp4 * (2 * y * c2d + t * b5) + alp5 * c * (s2d - 10 * y * s / r2 - p * qr5 * b7)),
        3 / r5 * (alp4 * y * a5 * sdcd - alp5 * c * ((3 + a5) * c2d + y * p * dr5 * qr7)),
        3 * x / r5 * (-alp4 * (s2d - t * dr5) - alp5 * 5 * c / r2 * (t + d * p * qr7)),
        3 / r5 * (-alp4 * (d * b5 * c2d + y * c5 * s2d) - alp5 * c * ((3 + a5) * c2d + y * p * dr5 * qr7)),
        3 / r5 * (-alp4 * d * a5 * sdcd - alp5 * c * (s2d - 10 * d * t / r2 + p * qr5 * c7)),
    };
    add_scaled(u, pot2, du);
  }
  if (pot3 != 0) {
    // C = 3 (x, y, -d) g/r^5 and the terms of the plane; g and its gradient
    // (c is the source depth, a constant).
    const double q2 = q * q, r4 = r2 * r2;
    const double g = -alp4 * s + alp5 * (5 * c * q2 / r2 - z);
    const double gx = -10 * alp5 * c * q2 * x / r4;
    const double gy = -alp4 * s2d + 10 * alp5 * c * q * (sd - q * y / r2) / r2;
    const double gz = -alp4 * c2d + alp5 * (10 * c * q * (cd + q * d / r2) / r2 - 1);
    const double k = 2 - c2d; // of the plane's term alp4 (3 q^2/r^5 - k/r^3)
    const vec12 du{
        3 * x / r5 * g,
        alp4 * s2d / r3 + 3 * y / r5 * g - 6 * alp5 * c * q * sd / r5,
        -3 * d / r5 * g + alp4 * (3 * q2 / r5 - k / r3) - 6 * alp5 * c * q * cd / r5,
        3 / r5 * (g * a5 + x * gx),
        -3 * alp4 * s2d * x / r5 + 3 * y / r5 * (gx - 5 * x * g / r2) + 30 * alp5 * c * q * sd * x / r7,
        -3 * d / r5 * (gx - 5 * x * g / r2) + alp4 * x * (3 * k / r5 - 15 * q2 / r7) + 30 * alp5 * c * q * cd * x / r7,
        3 * x / r5 * (gy - 5 * y * g / r2),
        -3 * alp4 * s2d * y / r5 + 3 * g / r5 + 3 * y / r5 * (gy - 5 * y * g / r2) -
            6 * alp5 * c * sd * (sd / r5 - 5 * q * y / r7),
        -3 * d / r5 * (gy - 5 * y * g / r2) + alp4 * (6 * q * sd / r5 - 15 * q2 * y / r7 + 3 * k * y / r5) -
            6 * alp5 * c * cd * (sd / r5 - 5 * q * y / r7),
        3 * x / r5 * (gz + 5 * d * g / r2),
        3 * alp4 * s2d * d / r5 + 3 * y / r5 * (gz + 5 * d * g / r2) - 6 * alp5 * c * sd * (cd / r5 + 5 * q * d / r7),
        3 * g / r5 - 3 * d / r5 * (gz + 5 * d * g / r2) + alp4 * (6 * q * cd / r5 + 15 * q2 * d / r7 - 3 * k * d / r5) -
            6 * alp5 * c * cd * (cd / r5 + 5 * q * d / r7),
    };
    add_scaled(u, pot3, du);
  }
  return u;
}

} // namespace korva
