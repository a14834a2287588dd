#pragma once
// The global records that every stage of a run shares. They have fixed
// capacities and live for the whole process. Multi-component fields are stored
// column by column: component k of point i (both from 0) is element
// k * NRECMAX + i. The arrays are zero-initialised static storage; pages that a
// run never touches cost no memory.
//
// During a computation the records are only read, except that each observation
// point's result slots are written by exactly one thread.

#include "base/constants.hpp"

namespace korva {

struct obsarray_t {
  double xrec[NRECMAX];     // x of each observation point, m
  double yrec[NRECMAX];     // y of each observation point, m
  double zrec0;             // depth of the observation plane, m, positive down
  double disp[3 * NRECMAX]; // ux, uy, uz; uz positive down
  double strn[6 * NRECMAX]; // exx, eyy, ezz, exy, eyz, ezx (tensor components)
  double tilt[2 * NRECMAX]; // dux/dz, duy/dz with z positive down
};

struct rectangles_t {
  double slip[NRECTMAX];   // m
  double xs[NRECTMAX];     // reference corner: upper corner at the start of strike, m
  double ys[NRECTMAX];
  double zs[NRECTMAX];     // depth of the reference corner, m, >= 0
  double length[NRECTMAX]; // along strike, m, >= 0
  double width[NRECTMAX];  // down dip, m, >= 0
  double strike[NRECTMAX]; // degrees from the x axis towards the y axis
  double dip[NRECTMAX];    // degrees
  double rake[NRECTMAX];   // degrees
};

struct elasticity_t {
  double lambda; // Lame's first parameter, Pa
  double mu;     // shear modulus, Pa
};

struct warnings_t {
  int nwarn; // warnings raised while computing
};

extern obsarray_t obsarray;
extern rectangles_t rectangles;
extern elasticity_t elasticity;
extern warnings_t warnings;

} // namespace korva
