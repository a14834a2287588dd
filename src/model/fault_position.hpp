#pragma once
// The ways a fault's position is given, turned into korva's rectangle: the
// reference corner (the upper corner at the start of the strike direction),
// the centroid, the middle of the upper edge, or the surface trace of the
// upper edge. The fault dips to the right of its strike: looking along
// strike, the down-dip direction is (-sin strike cos dip, cos strike cos dip,
// sin dip) in (x north, y east, z down), as the homogeneous route places it.
//
// The angles are turned as the route turns them: the strike with the
// single-precision degree factor (deg2rad_single), the dip as the kernels'
// constants form it (its single-precision value times the double factor,
// vertical when its cosine is below 1e-15 of one), so that a rectangle
// placed here lies where the route evaluates it.

#include <array>

#include "model/rectangle.hpp"

namespace korva {

// The extent and orientation of a fault: m and degrees (strike from x
// towards y, a grid azimuth).
struct fault_extent {
  double length = 0, width = 0, strike = 0, dip = 0;
};

// The unit vectors of a rectangle's plane in (x north, y east, z down).
struct fault_axes {
  std::array<double, 3> along{}; // along strike (horizontal)
  std::array<double, 3> down{};  // down dip
};
fault_axes axes_of(double strike, double dip);

// The position forms. Each returns a rectangle with the given extent, no
// slip, and the reference corner (xs, ys, zs) that places it so.
rectangle at_corner(double x, double y, double depth, const fault_extent& e);
rectangle at_centroid(double x, double y, double depth, const fault_extent& e);
rectangle at_top_center(double x, double y, double depth, const fault_extent& e);
// The upper edge from (x1, y1) to (x2, y2) at the given depth: it fixes the
// strike (in [0, 360)) and the length; the fault dips to the right of the
// direction from the first point to the second.
rectangle along_trace(double x1, double y1, double x2, double y2, double depth, double width, double dip);

// The four corners: the reference corner, the far end of the upper edge, the
// far end of the lower edge, the lower corner below the reference one.
std::array<std::array<double, 3>, 4> corners_of(const rectangle& r);

} // namespace korva
