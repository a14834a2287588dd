/*
 * Adapts flat argument lists to the value forms. The array form packs its rectangles into an
 * earth, wraps the output arrays in views and hands the whole range of points to compute; the two
 * single-station forms fill a scratch object's constants, evaluate into twelve floats and copy
 * those out to the reference arguments.
 */
#include "app/okada_entry.hpp"

#include <utility>
#include <vector>

#include "app/progress.hpp"
#include "app/terminal.hpp"
#include "app/terminal_sink.hpp"
#include "okada/dc3d.hpp"
#include "okada/dc3d0.hpp"
#include "sequence/route.hpp"

namespace korva {

void okada(int nrect, int /*nrectmax*/, int nrec, long long nrecmax, double lambda, double mu, const double* slip,
           const double* xs, const double* ys, const double* zs, const double* length, const double* width,
           const double* strike, const double* dip, const double* rake, const double* xrec, const double* yrec,
           double zrec0, double* disp, double* strn, double* tilt) {
  // With no points the output arrays and the terminal are left untouched.
  if (nrec < 1) return;
  homogeneous_earth h{{}, {lambda, mu}, zrec0};
  for (int j = 0; j < nrect; ++j)
    h.rects.push_back({slip[j], xs[j], ys[j], zs[j], length[j], width[j], strike[j], dip[j], rake[j]});
  // Views of the caller's arrays, not copies: with nrecmax = 100, component 2 of point 5 (both
  // from 0) is element 205.
  const results_view out{field<3>::columns(disp, nrecmax), field<6>::columns(strn, nrecmax),
                         field<2>::columns(tilt, nrecmax)};
  terminal_sink sink;
  // Declared after sink, so the progress line is erased before sink is destroyed.
  progress bar(nrec);
  compute(earth{std::move(h)}, station_arrays(xrec, yrec, nrec), 0, nrec, out, sink, &bar);
}

namespace {

// Groups of three: the displacement, then its derivatives by x, y and z, so u[7] is uyy.
void unpack(const out12& u, float& ux, float& uy, float& uz, float& uxx, float& uyx, float& uzx, float& uxy, float& uyy,
            float& uzy, float& uxz, float& uyz, float& uzz) {
  ux = u[0], uy = u[1], uz = u[2];
  uxx = u[3], uyx = u[4], uzx = u[5];
  uxy = u[6], uyy = u[7], uzy = u[8];
  uxz = u[9], uyz = u[10], uzz = u[11];
}

} // namespace

void dc3d(float alpha, float x, float y, float z, float depth, float dip, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float disl3, float& ux, float& uy, float& uz, float& uxx, float& uyx, float& uzx,
          float& uxy, float& uyy, float& uzy, float& uxz, float& uyz, float& uzz, int& iret) {
  // The warning does not end the call; the evaluation still runs and sets the results and iret.
  if (z > 0) exact_line(info(diag::positive_z_dc3d).text);
  dc3d_scratch w;
  // Must come before the evaluation, which is given neither alpha nor dip and can take what
  // depends on them from w alone.
  dccon0(static_cast<double>(alpha), static_cast<double>(dip), w.c0);
  out12 u;
  dc3d(w, x, y, z, depth, al1, al2, aw1, aw2, disl1, disl2, disl3, u, iret);
  unpack(u, ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz);
}

void dc3d0(float alpha, float x, float y, float z, float depth, float dip, float pot1, float pot2, float pot3,
           float pot4, float& ux, float& uy, float& uz, float& uxx, float& uyx, float& uzx, float& uxy, float& uyy,
           float& uzy, float& uxz, float& uyz, float& uzz, int& iret) {
  if (z > 0) exact_line(info(diag::positive_z_dc3d0).text);
  dc3d0_scratch w;
  dccon0(static_cast<double>(alpha), static_cast<double>(dip), w.c0);
  out12 u;
  dc3d0(w, x, y, z, depth, pot1, pot2, pot3, pot4, u, iret);
  unpack(u, ux, uy, uz, uxx, uyx, uzx, uxy, uyy, uzy, uxz, uyz, uzz);
}

} // namespace korva
