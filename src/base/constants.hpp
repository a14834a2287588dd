#pragma once
// Capacities and numeric constants shared by every stage of a run.
//
// The capacities are the limits of one run. Their defaults are the classic
// ones (500 000 points, 1000 rectangles, 10^6 point sources, tables of 10 000
// distances and 401 depths); a build for larger problems raises them with
// CMake cache variables (KORVA_NRECMAX and the like, see CMakeLists.txt, which
// also bounds them). Storage is sized to what a run uses, never to the
// capacities, so raising one costs nothing until a run needs it.

#include <numbers>

#ifndef KORVA_NRECMAX
#define KORVA_NRECMAX 500000
#endif
#ifndef KORVA_NRECTMAX
#define KORVA_NRECTMAX 1000
#endif
#ifndef KORVA_NPSMAX
#define KORVA_NPSMAX 1000000
#endif
#ifndef KORVA_MAX_GREEN_DISTANCES
#define KORVA_MAX_GREEN_DISTANCES 10000
#endif
#ifndef KORVA_MAX_GREEN_DEPTHS
#define KORVA_MAX_GREEN_DEPTHS 401
#endif

namespace korva {

// Observation points of one run. Counts stay 32-bit integers (the bound of the
// cache variable keeps them there); indices into the result fields, which
// multiply the count by up to six components, are 64-bit.
inline constexpr int NRECMAX = KORVA_NRECMAX;
// Rectangles of one run.
inline constexpr int NRECTMAX = KORVA_NRECTMAX;
// Point sources the layered route may cut the rectangles into.
inline constexpr int NPSMAX = KORVA_NPSMAX;
// Largest grid a Green-function table may have.
inline constexpr int max_green_distances = KORVA_MAX_GREEN_DISTANCES;
inline constexpr int max_green_depths = KORVA_MAX_GREEN_DEPTHS;

static_assert(NRECMAX >= 1 && NRECMAX <= 1'000'000'000);
static_assert(NRECTMAX >= 1 && NRECTMAX <= 1'000'000);
static_assert(NPSMAX >= 1 && NPSMAX <= 1'000'000'000);
static_assert(max_green_distances >= 2 && max_green_distances <= 1'000'000);
static_assert(max_green_depths >= 2 && max_green_depths <= 100'000);

// The capacities as built by default; printed fields sized for them keep their
// classic widths unless a capacity is raised beyond its default.
inline constexpr int default_NPSMAX = 1000000;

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
