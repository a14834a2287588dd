#pragma once
// The records of a run of the program: the observation points and their
// results, the rectangles, the elastic constants and the warning counter. The
// driver fills them from the problem it has read, hands views of them to the
// routes and the writer, and reads the counter for the closing banner; no
// computation reaches them. Multi-component fields hold each component in a
// column of `leading` values (component k of point i, both from 0, at
// k * leading + i). Storage is sized to the run.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/diagnostics.hpp"
#include "model/fields.hpp"
#include "sequence/transcript.hpp"

namespace korva {

using result_column = std::vector<double, uncleared_allocator<double>>;

struct obsarray_t {
  std::vector<double> xrec, yrec; // the observation points, m
  double zrec0 = 0;               // depth of the observation plane, m, positive down
  std::int64_t leading = 0;       // values per column of the fields below
  result_column disp;             // ux, uy, uz; uz positive down
  result_column strn;             // exx, eyy, ezz, exy, eyz, ezx (tensor components)
  result_column tilt;             // dux/dz, duy/dz with z positive down

  // Room for the results of n points, which the routes write (each route
  // writes every point it is given before anything reads it); x and y, when
  // not of that size already, become n zeros.
  void resize(std::int64_t n);
  stations points(std::int64_t n) const { return station_arrays(xrec.data(), yrec.data(), n); }
  results_view results() {
    return {field<3>::columns(disp.data(), leading), field<6>::columns(strn.data(), leading),
            field<2>::columns(tilt.data(), leading)};
  }
};

struct rectangles_t {
  std::vector<double> slip;   // m
  std::vector<double> xs, ys; // reference corner: upper corner at the start of strike, m
  std::vector<double> zs;     // depth of the reference corner, m, >= 0
  std::vector<double> length; // along strike, m, >= 0
  std::vector<double> width;  // down dip, m, >= 0
  std::vector<double> strike; // degrees from the x axis towards the y axis
  std::vector<double> dip;    // degrees
  std::vector<double> rake;   // degrees
};

struct elasticity_t {
  double lambda = 0; // Lame's first parameter, Pa
  double mu = 0;     // shear modulus, Pa
};

struct warnings_t {
  long long nwarn = 0;     // warnings raised while computing
  transcript_counts tally; // what the terminal has shown of each kind of diagnostic, and how many it left out
};

extern obsarray_t obsarray;
extern rectangles_t rectangles;
extern elasticity_t elasticity;
extern warnings_t warnings;

} // namespace korva
