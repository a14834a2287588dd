/*
 * Derives per-station stresses, east-north-up displacements and, when a look direction is given,
 * line-of-sight displacements from the displacements and strains already held in the fields. Count
 * and fields must be filled beforehand; one parallel loop does the rest, each station writing only
 * its own elements. Stress and enu are stored by component, so component k of station i sits at k
 * * n + i.
 */
#include "post/station_values.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

#include "base/constants.hpp"
#include "model/hooke.hpp"

namespace korva {

// Angles are in degrees and the result is a unit vector ordered east, north, up. Heading 0 and
// incidence 30 give about (-0.5, 0, 0.87), or (0.5, 0, 0.87) with left set.
std::array<double, 3> look_vector(double heading, double incidence, bool left) {
  const double h = heading * deg2rad_double, i = incidence * deg2rad_double;
  const double side = left ? -1.0 : 1.0;
  return {-side * std::sin(i) * std::cos(h), side * std::sin(i) * std::sin(h), std::cos(i)};
}

void derive_station_values(const station_set& set, std::span<const double> depth, const medium& elastic,
                           const std::optional<std::array<double, 3>>& look, set_fields& f,
                           std::span<const medium> per_station) {
  const std::int64_t n = f.count;
  const auto size = static_cast<std::size_t>(n);
  f.stress.assign(6 * size, 0.0);
  f.enu.assign(3 * size, 0.0);
  // Flags of the right size are kept, so bits set earlier survive; the loop only ORs into them.
  if (f.flags.size() != size) f.flags.assign(size, 0u);
  const bool own_los = !set.los_e.empty();
  if (own_los || look)
    f.los.assign(size, 0.0);
  else
    f.los.clear();
  const const_results_view r = std::as_const(f.fields).view();
  const bool turned = !set.convergence.empty();

#pragma omp parallel for schedule(static)
  for (std::int64_t i = 0; i < n; ++i) {
    double strain[6], stress[6];
    for (int k = 0; k < 6; ++k) strain[k] = r.strn(i, k);
    const medium& m = per_station.empty() ? elastic : per_station[static_cast<std::size_t>(i)];
    stresses(strain, m.lambda, m.mu, depth[static_cast<std::size_t>(i)] == 0.0, stress);
    for (int k = 0; k < 6; ++k) f.stress[static_cast<std::size_t>(k * n + i)] = stress[k];

    // A horizontal vector of grid components (north ux, east uy) has the
    // grid azimuth atan2(uy, ux); its true azimuth is that minus the
    // convergence c, so true north and east are the grid ones turned by -c.
    const double ux = r.disp(i, 0), uy = r.disp(i, 1), uz = r.disp(i, 2);
    double east = uy, north = ux;
    if (turned) {
      const double c = set.convergence[static_cast<std::size_t>(i)] * deg2rad_double;
      // With c = 90 degrees, a grid-north displacement (1, 0) becomes north 0, east -1.
      north = ux * std::cos(c) + uy * std::sin(c);
      east = uy * std::cos(c) - ux * std::sin(c);
    }
    const double up = -uz;
    f.enu[static_cast<std::size_t>(i)] = east;
    f.enu[static_cast<std::size_t>(n + i)] = north;
    f.enu[static_cast<std::size_t>(2 * n + i)] = up;

    if (!f.los.empty()) {
      std::array<double, 3> s{};
      const auto u = static_cast<std::size_t>(i);
      // A NaN east component alone marks a station without its own vector; it falls back to the
      // shared one, else to NaN.
      if (own_los && !std::isnan(set.los_e[u]))
        s = {set.los_e[u], set.los_n[u], set.los_u[u]};
      else if (look)
        s = *look;
      else
        s = {NAN, NAN, NAN};
      f.los[u] = east * s[0] + north * s[1] + up * s[2];
    }

    // Only the input fields are tested, so a NaN line of sight from a missing look vector raises
    // no flag.
    bool finite = true;
    for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(r.disp(i, k));
    for (int k = 0; k < 6; ++k) finite = finite && std::isfinite(strain[k]);
    for (int k = 0; k < 2; ++k) finite = finite && std::isfinite(r.tilt(i, k));
    if (!finite) f.flags[static_cast<std::size_t>(i)] |= flag_nan;
  }
}

} // namespace korva
