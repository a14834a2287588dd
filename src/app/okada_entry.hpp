#pragma once
// The homogeneous solutions with their classic argument lists, as other
// programs of the field call them. They print their warning lines on the
// terminal; the value forms they wrap (sequence/route.hpp, okada/dc3d.hpp,
// okada/dc3d0.hpp) print nothing, and the program calls those directly.

namespace korva {

// The homogeneous route over observation points 0 .. nrec-1 and rectangles
// 0 .. nrect-1 given as nine arrays. Multi-component fields have the leading
// dimension nrecmax (component k of point i at k * nrecmax + i), on all
// threads, with the progress line on a terminal.
void okada(int nrect, int nrectmax, int nrec, long long nrecmax, double lambda, double mu, const double* slip,
           const double* xs, const double* ys, const double* zs, const double* length, const double* width,
           const double* strike, const double* dip, const double* rake, const double* xrec, const double* yrec,
           double zrec0, double* disp, double* strn, double* tilt);

// dc3d and dc3d0 as okada/dc3d.hpp and okada/dc3d0.hpp describe them; a station
// above the surface (z > 0) writes " ** POSITIVE Z WAS GIVEN IN SUB-DC3D" or
// "0** POSITIVE Z WAS GIVEN IN SUB-DC3D0" on standard output.
void dc3d(float alpha, float x, float y, float z, float depth, float dip, float al1, float al2, float aw1, float aw2,
          float disl1, float disl2, float disl3, float& ux, float& uy, float& uz, float& uxx, float& uyx, float& uzx,
          float& uxy, float& uyy, float& uzy, float& uxz, float& uyz, float& uzz, int& iret);
void dc3d0(float alpha, float x, float y, float z, float depth, float dip, float pot1, float pot2, float pot3,
           float pot4, float& ux, float& uy, float& uz, float& uxx, float& uyx, float& uzx, float& uxy, float& uyy,
           float& uzy, float& uxz, float& uyz, float& uzz, int& iret);

} // namespace korva
