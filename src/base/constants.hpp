#pragma once
// Capacities and numeric constants shared by every stage of a run.

#include <numbers>

namespace korva {

// Capacity of the observation record, in points.
inline constexpr int NRECMAX = 500000;
// Capacity of the rectangle record, in rectangles.
inline constexpr int NRECTMAX = 1000;

// Degrees to radians as the route and the discretisation use it: pi/180 rounded
// to single precision and widened again (0.01745329238474369), not the double
// pi/180. The dislocation kernels were validated with this factor; changing it
// moves results in the eighth digit, e.g. cos(90 deg) becomes 6e-17 instead of
// 1.2168e-8.
inline constexpr double deg2rad_single = static_cast<double>(static_cast<float>(std::numbers::pi / 180));
static_assert(deg2rad_single == 0.01745329238474369);

// The double pi/180 (0.017453292519943295), used only where the dip enters the
// medium constants of the dislocation kernels.
inline constexpr double deg2rad_double = std::numbers::pi / 180;
static_assert(deg2rad_double == 0.017453292519943295);

} // namespace korva
