#pragma once
// An earth model prepared for the wavenumber computation: per layer its top,
// elastic constants and modes (generators/static_modes.hpp), and the "material
// layers": runs of adjacent layers of identical constants, between which
// nothing reflects. The closed-form parts that korva-grn removes before
// integrating (the whole-space solution of the source's material, images at
// its nearest boundary, transmission through one boundary) are those of
// material layers, so that a stack of identical layers behaves as one layer.

#include <limits>
#include <vector>

#include "generators/earth_model.hpp"
#include "generators/static_modes.hpp"

namespace korva {

struct layer_stack {
  std::vector<double> top;        // per layer, m; top[0] = 0
  std::vector<medium> material;   // per layer
  std::vector<layer_modes> modes; // per layer
  double mu0 = 0;                 // reference modulus of the scaled tractions, Pa

  std::vector<int> run;        // the material layer of each layer
  std::vector<int> run_first;  // per material layer, its first layer
  std::vector<double> run_top; // per material layer, its top (0: the free surface)

  int layers() const { return static_cast<int>(top.size()); }
  int runs() const { return static_cast<int>(run_first.size()); }
  // Layer holding depth z: a depth on an interface belongs to the layer below.
  int layer_at(double z) const;
  // Thickness of layer j (infinite for the half-space).
  double thickness(int j) const {
    return j + 1 < layers() ? top[static_cast<size_t>(j) + 1] - top[static_cast<size_t>(j)]
                            : std::numeric_limits<double>::infinity();
  }
  // Bottom of material layer q (infinite for the one that holds the half-space).
  double run_bottom(int q) const {
    return q + 1 < runs() ? run_top[static_cast<size_t>(q) + 1] : std::numeric_limits<double>::infinity();
  }
  // Depth of the deepest boundary between different materials (0 if none).
  double deepest_boundary() const { return run_top.back(); }
};

layer_stack prepare_stack(const earth_model& model);

} // namespace korva
