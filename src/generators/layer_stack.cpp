#include "generators/layer_stack.hpp"

#include <algorithm>
#include <cmath>

namespace korva {

int layer_stack::layer_at(double z) const {
  // The last layer whose top is at or above z.
  const auto it = std::upper_bound(top.begin(), top.end(), z);
  return std::max(0, static_cast<int>(it - top.begin()) - 1);
}

layer_stack prepare_stack(const earth_model& model) {
  layer_stack s;
  double lo = model.layers.front().elastic.mu, hi = lo;
  for (const earth_layer& l : model.layers) {
    lo = std::min(lo, l.elastic.mu);
    hi = std::max(hi, l.elastic.mu);
  }
  // The scaled tractions divide by mu0; the geometric mean of the extremes
  // keeps mu / mu0 near 1 for every layer, which keeps the interface systems
  // well scaled.
  s.mu0 = std::sqrt(lo) * std::sqrt(hi);
  for (const earth_layer& l : model.layers) {
    s.top.push_back(l.top);
    s.material.push_back(l.elastic);
    s.modes.push_back(modes_of(l.elastic, s.mu0));
    const bool same = !s.material.empty() && s.material.size() > 1 &&
                      s.material[s.material.size() - 2].lambda == l.elastic.lambda &&
                      s.material[s.material.size() - 2].mu == l.elastic.mu;
    if (!same) {
      s.run_first.push_back(static_cast<int>(s.top.size()) - 1);
      s.run_top.push_back(l.top);
    }
    s.run.push_back(static_cast<int>(s.run_first.size()) - 1);
  }
  return s;
}

} // namespace korva
