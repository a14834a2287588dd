#pragma once
// okada: the homogeneous half-space route. For every observation point it sums
// the contributions of all rectangles, evaluated with dc3d (areas and lines) or
// dc3d0 (points) in each rectangle's own frame, and stores displacement,
// strain and vertical tilt in the observation frame (z positive down).
// Multi-component fields have the leading dimension nrecmax.

namespace korva {

void okada(int nrect, int nrectmax, int nrec, int nrecmax, double lambda, double mu, const double* slip,
           const double* xs, const double* ys, const double* zs, const double* length, const double* width,
           const double* strike, const double* dip, const double* rake, const double* xrec, const double* yrec,
           double zrec0, double* disp, double* strn, double* tilt);

} // namespace korva
