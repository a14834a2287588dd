#include "tables/grid_rules.hpp"

#include <cmath>

#include "base/constants.hpp"
#include "base/format.hpp"

namespace korva {

namespace {

std::string count_text(const char* what, int count, int capacity) {
  return std::string("the number of ") + what + " must be from 2 to " + std::to_string(capacity) + ", not " +
         std::to_string(count);
}

// "distances run from a first >= 0 to a last one beyond it, not from 5000 to 0"
std::string range_text(const char* what, const char* beyond, bool from_zero, double first, double last) {
  return std::string(what) + " run from a first" + (from_zero ? " >= 0" : "") + " to a last one " + beyond +
         " it, not from " + real_text(first) + " to " + real_text(last);
}

} // namespace

std::optional<std::string> moduli_fault(const medium& m) {
  // lambda = mu = 1e308 is an elastic solid whose lambda + 2 mu, which the
  // kernels and the stresses form, is infinite.
  const bool derived_finite = std::isfinite(m.lambda + 2 * m.mu) && std::isfinite(3 * m.lambda + 2 * m.mu);
  if (std::isfinite(m.lambda) && std::isfinite(m.mu) && is_elastic(m)) {
    if (derived_finite) return std::nullopt;
    return "the moduli must leave lambda + 2 mu and 3 lambda + 2 mu within the range of a double, not lambda = " +
           real_text(m.lambda) + " and mu = " + real_text(m.mu);
  }
  return "the moduli must be those of an elastic solid, mu > 0 and 3 lambda + 2 mu > 0, not lambda = " +
         real_text(m.lambda) + " and mu = " + real_text(m.mu);
}

std::optional<grid_fault> grid_fault_of(const green_header& h, grid_checks checks) {
  using r = grid_rule;
  if (h.nr > max_green_distances)
    return grid_fault{r::distance_count, count_text("distances", h.nr, max_green_distances)};
  if (h.nzs > max_green_depths) return grid_fault{r::depth_count, count_text("source depths", h.nzs, max_green_depths)};
  if (h.nr < 2) return grid_fault{r::distance_count, count_text("distances", h.nr, max_green_distances)};
  if (h.nzs < 2) return grid_fault{r::depth_count, count_text("source depths", h.nzs, max_green_depths)};
  const bool from_zero = checks.from_zero;
  if (!(h.rmax > h.rmin) || (from_zero && !(h.rmin >= 0)))
    return grid_fault{r::distances, range_text("distances", "beyond", from_zero, h.rmin, h.rmax)};
  if (!(h.zsmax > h.zsmin) || (from_zero && !(h.zsmin >= 0)))
    return grid_fault{r::depths, range_text("source depths", "below", from_zero, h.zsmin, h.zsmax)};
  // An increasing grid can still have a step that is not a usable number: an
  // extent that overflows (zsmax - zsmin = inf) or a step that rounds to zero
  // would turn every cell index into NaN.
  const double dr = (h.rmax - h.rmin) / (h.nr - 1);
  const double dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
  if (!(std::isfinite(dr) && std::isfinite(dzs) && dr > 0 && dzs > 0))
    return grid_fault{r::steps, "the grid steps must be finite and above 0, not dr = " + real_text(dr) +
                                    " and dzs = " + real_text(dzs)};
  if (checks.moduli)
    if (auto text = moduli_fault({h.lambda, h.mu})) return grid_fault{r::moduli, std::move(*text)};
  if (!(h.zrec0 >= 0))
    return grid_fault{r::observation_depth,
                      "the observation plane lies in the medium, at a depth >= 0, not " + real_text(h.zrec0)};
  return std::nullopt;
}

} // namespace korva
