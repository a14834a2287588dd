#pragma once
// Observation depths between the nodes of a Green-function store: which
// layer a depth lies in, and the weights that interpolate the tables of that
// layer's nodes to it.
//
// The fields of a layered half-space are smooth in the observation depth
// within a layer but not across an interface: the strains ezz, eyz, ezx jump
// there (only displacements and tractions are continuous). So a depth takes
// the nodes of its own layer only, never one on the other side of an
// interface; a depth on an interface belongs to the layer below, as the
// tables' generators have it. Within the layer the interpolation is the
// Lagrange cubic through the four nodes nearest to the depth, the window
// moved into the layer next to an interface (a layer with three or two
// nodes gives a quadratic or a line; with one node, that node's values).
// At a node depth the weights are exactly {1} on that node, so a station
// there gets the node's values to the bit.

#include <array>
#include <span>

namespace korva {

// The layer that holds depth z for layers whose tops are given in increasing
// order from 0: the last top <= z (0 for z above the first top).
int layer_of_depth(std::span<const double> tops, double z);

// Up to four nodes and their weights: value(z) = sum of weight[k] * value at
// node first + k, k < count.
struct depth_weights {
  int first = 0;
  int count = 0;
  std::array<double, 4> weight{};
};

// The weights at depth z of the nodes z_nodes (strictly increasing, all in
// z's layer). stop_error naming the depth and the nodes' range when z lies
// outside it (no extrapolation) or there are no nodes.
depth_weights observation_weights(std::span<const double> z_nodes, double z);

} // namespace korva
