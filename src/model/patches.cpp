#include "model/patches.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/constants.hpp"

namespace korva {

namespace {

// The distance down dip from the upper edge to the top of row j of n, for
// rows growing by g: W (g^j - 1) / (g^n - 1), or W j / n for g = 1. Row n's
// top is the lower edge, W itself, so that the rows end exactly there.
double row_top(double width, int j, int n, double g) {
  if (j == n) return width;
  if (g == 1.0) return width * j / n;
  return width * std::expm1(j * std::log(g)) / std::expm1(n * std::log(g));
}

} // namespace

patch_grid cut_patches(const rectangle& r, int n_along, int n_down, double growth) {
  if (n_along < 1 || n_down < 1)
    throw std::invalid_argument("patches: the counts along strike and down dip must be at least 1, not " +
                                std::to_string(n_along) + " and " + std::to_string(n_down));
  if (!(std::isfinite(growth) && growth > 0))
    throw std::invalid_argument("patches: the growth of the rows must be a positive finite number, not " +
                                std::to_string(growth));
  // The route turns the strike with the single-precision degree factor and
  // the dip as dccon0 does (its single-precision value in radians), so each
  // patch's corner lies where the undivided rectangle's points lie for the
  // kernels. The fault dips to the right of the strike direction: down dip
  // the plane moves by cos(dip) along (-sin(strike), cos(strike)) in
  // (north, east) and by sin(dip) in depth.
  const double phi = r.strike * deg2rad_single;
  const double delta = static_cast<double>(static_cast<float>(r.dip)) * deg2rad_double;
  const double cs = std::cos(phi), ss = std::sin(phi);
  const double cd = std::cos(delta), sd = std::sin(delta);
  const double dl = r.length / n_along;

  patch_grid g;
  g.n_along = n_along;
  g.n_down = n_down;
  g.rects.reserve(static_cast<std::size_t>(n_along) * static_cast<std::size_t>(n_down));
  for (int j = 0; j < n_down; ++j) {
    const double top = row_top(r.width, j, n_down, growth);
    const double bottom = row_top(r.width, j + 1, n_down, growth);
    for (int i = 0; i < n_along; ++i) {
      rectangle p = r;
      const double along = i * dl;
      p.xs = r.xs + along * cs - top * cd * ss;
      p.ys = r.ys + along * ss + top * cd * cs;
      p.zs = r.zs + top * sd;
      p.length = i + 1 == n_along ? r.length - along : dl;
      p.width = bottom - top;
      g.rects.push_back(p);
    }
  }
  return g;
}

} // namespace korva
