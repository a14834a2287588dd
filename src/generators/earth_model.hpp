#pragma once
// A layered earth model: homogeneous, isotropic, elastic layers over a
// homogeneous half-space, as korva-grn reads it from a plain text file:
//
//   # comment lines and blank lines are skipped
//   # top_depth  vp      vs      rho          (m, m/s, m/s, kg/m^3)
//        0       3000    1600    2200         # a comment may end a line
//     2000       5800    3350    2700
//    30000       8000    4500    3300         # the last line is the half-space
//
// One line per layer, four values (the syntax of the input file: blanks, tabs
// or one comma between values, E or D exponents), tops strictly increasing
// from 0. lambda = rho (vp^2 - 2 vs^2), mu = rho vs^2. A depth on an interface
// belongs to the layer below it.

#include <string>
#include <vector>

#include "model/medium.hpp"

namespace korva {

struct earth_layer {
  double top = 0; // depth of the layer's top, m
  double vp = 0;  // m/s
  double vs = 0;  // m/s
  double rho = 0; // kg/m^3
  medium elastic; // lambda and mu from vp, vs and rho
  long line = 0;  // line of the model file, for messages
};

struct earth_model {
  std::string name;                // the file it was read from
  std::vector<earth_layer> layers; // from the surface down; the last is the half-space

  // Index of the layer that holds depth z >= 0; a depth on an interface
  // belongs to the layer below it.
  int layer_at(double z) const;
};

// The most layers a model may have: far more than any crustal model needs,
// and few enough that a run stays fast.
inline constexpr int max_earth_layers = 1000;

// Reads and checks a model file. io_error naming the file, the line and the
// value for a missing or unreadable file, a line with too few values or a
// value that is not a number, tops that do not start at 0 or do not
// increase, vs <= 0, rho <= 0, moduli of no elastic solid (the moduli rule of
// tables/grid_rules.hpp; in velocities, vp <= vs sqrt(4/3)), and a file
// without any layer.
earth_model read_earth_model(const std::string& path);

// The same checks on layers given as values (top, vp, vs, rho; line unused),
// for callers that build a model in code. io_error naming `name` on failure.
earth_model make_earth_model(std::string name, std::vector<earth_layer> layers);

} // namespace korva
