#pragma once
// The point sources that kordisc cuts the rectangles into, read by the
// superposition. Static storage of fixed capacity; pages a run never reaches
// cost no memory.

namespace korva {

// Capacity of the point-source record.
inline constexpr int NPSMAX = 1000000;

struct pointsources_t {
  double xps[NPSMAX];     // x of each point source, m
  double yps[NPSMAX];     // y, m
  double zps[NPSMAX];     // depth, m, positive down
  double wps[5 * NPSMAX]; // weights w1..w5 of source k at 5k .. 5k+4
};

extern pointsources_t pointsources;

} // namespace korva
