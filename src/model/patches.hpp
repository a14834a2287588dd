#pragma once
// A rectangle cut into patches: n_along along strike, each L / n_along long,
// and n_down rows down dip, row j's width growth^j times the first's (the
// rows together as wide as the rectangle). The problem file's patches and
// the inversion's are this one function.

#include <vector>

#include "model/rectangle.hpp"

namespace korva {

// Patch (i, j), i = 0 .. n_along-1 from the reference corner along strike,
// j = 0 .. n_down-1 down dip, is rects[j * n_along + i], with the
// rectangle's slip, rake, opening, strike and dip. Positions use the route's
// single-precision degree factor, as the route turns the rectangle.
struct patch_grid {
  int n_along = 0, n_down = 0;
  std::vector<rectangle> rects;
};

// std::invalid_argument for counts below 1 or a growth that is not a
// positive finite number.
patch_grid cut_patches(const rectangle& r, int n_along, int n_down, double growth = 1.0);

} // namespace korva
