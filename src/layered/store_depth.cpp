#include "layered/store_depth.hpp"

#include <algorithm>
#include <cstdio>

#include "base/errors.hpp"

namespace korva {

int layer_of_depth(std::span<const double> tops, double z) {
  // upper_bound: a depth on a top counts as below it.
  const auto above = std::upper_bound(tops.begin(), tops.end(), z);
  return above == tops.begin() ? 0 : static_cast<int>(above - tops.begin()) - 1;
}

depth_weights observation_weights(std::span<const double> z_nodes, double z) {
  const int n = static_cast<int>(z_nodes.size());
  if (n == 0 || !(z >= z_nodes.front() && z <= z_nodes.back())) {
    char text[200];
    if (n == 0)
      std::snprintf(text, sizeof text, "no observation depth of the store lies in the layer of depth %.9g m", z);
    else
      std::snprintf(text, sizeof text,
                    "depth %.9g m lies outside the store's observation depths %.9g to %.9g m of its layer", z,
                    z_nodes.front(), z_nodes.back());
    throw stop_error(text);
  }
  depth_weights w;
  // A node depth takes that node alone, to the bit.
  const auto at = std::lower_bound(z_nodes.begin(), z_nodes.end(), z);
  if (*at == z) {
    w.first = static_cast<int>(at - z_nodes.begin());
    w.count = 1;
    w.weight[0] = 1;
    return w;
  }
  // z lies between nodes i - 1 and i; the window of four starts one below
  // i - 1, moved into the layer's nodes.
  const int i = static_cast<int>(at - z_nodes.begin());
  w.count = std::min(4, n);
  w.first = std::clamp(i - 2, 0, n - w.count);
  for (int k = 0; k < w.count; ++k) {
    const double zk = z_nodes[static_cast<std::size_t>(w.first + k)];
    double l = 1;
    for (int m = 0; m < w.count; ++m) {
      if (m == k) continue;
      const double zm = z_nodes[static_cast<std::size_t>(w.first + m)];
      l *= (z - zm) / (zk - zm);
    }
    w.weight[static_cast<std::size_t>(k)] = l;
  }
  return w;
}

} // namespace korva
