#pragma once
// Rectangles cut at the interfaces of a layered model, so that every part
// lies in one layer: the exact near field evaluates a part in the station's
// layer in closed form with that layer's constants, which is right only for
// the part of the fault inside that material.

#include <span>
#include <vector>

#include "model/rectangle.hpp"

namespace korva {

struct rectangle_part {
  rectangle r;   // the part, with the rectangle's slip, opening and angles
  int layer = 0; // the layer that holds it (an interface belongs to the layer below)
  int index = 0; // the rectangle it was cut from, from 0
};

// The parts of rects cut down dip at every top of tops (increasing from 0)
// that lies strictly inside a rectangle's depth range, in rectangle order and
// from the top down. A part's upper edge lies exactly at its interface's
// depth; horizontal rectangles, horizontal lines and points are not cut.
std::vector<rectangle_part> cut_at_interfaces(std::span<const rectangle> rects, std::span<const double> tops);

} // namespace korva
