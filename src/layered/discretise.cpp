#include "layered/discretise.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "base/format.hpp"

namespace korva {

namespace {

// Patches along one side: extent / step rounded with halves away from zero,
// at least one. Kept as a double: a side far longer than the record could
// ever hold would overflow an integer, and such a run is refused before any
// loop runs over the count.
double patch_count(double extent, double step) { return std::max(1.0, std::round(extent / step)); }

// The step down dip: one distance step, or less where the point sources of
// a steep rectangle would otherwise be more than one depth step apart.
double dip_step(double sd, double delta, double dr, double dzs) { return delta > 0 && dzs / sd < dr ? dzs / sd : dr; }

// The patches of one rectangle along strike and down dip.
struct patches {
  double nl, nw;
};
patches patches_of(const rectangle& rc, double dr, double dzs) {
  const double delta = rc.dip * deg2rad_single;
  return {patch_count(rc.length, dr), patch_count(rc.width, dip_step(std::sin(delta), delta, dr, dzs))};
}

// A count for the capacity message: exact while a double holds every integer
// (each count is an integer and so is their sum), rounded beyond.
std::string count_text(double n) {
  if (n <= 9007199254740992.0) return std::to_string(static_cast<long long>(n));
  if (!std::isfinite(n)) return "more than 1e308";
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", n);
  return text;
}

// Widths of the printed counts: the classic ones, widened only for a build
// whose capacity would not fit them.
constexpr int rectangle_count_width = NPSMAX > default_NPSMAX ? std::max(6, digits(NPSMAX)) : 6;
constexpr int total_count_width = NPSMAX > default_NPSMAX ? std::max(7, digits(NPSMAX)) : 7;

} // namespace

point_sources kordisc(std::span<const rectangle> rects, double zsmin, double zsmax, double dr, double dzs,
                      diagnostics_sink& sink) {
  sink.line(" ... discretise rectangular plane sources:");
  // Every rectangle is cut whole or the run stops here, before any point
  // source is placed: a record that silently kept only the first of them
  // would leave out whole rectangles and give results that look complete.
  double needed = 0;
  for (const rectangle& rc : rects) {
    const patches n = patches_of(rc, dr, dzs);
    needed += n.nl * n.nw;
  }
  if (!(needed <= NPSMAX))
    throw stop_error(" Error in kordisc: " + count_text(needed) + " point sources needed, NPSMAX is " +
                     std::to_string(NPSMAX) + "!");
  point_sources ps;
  ps.reserve(static_cast<std::size_t>(needed));
  int nps = 0;
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const rectangle& rc = rects[j];
    const double phi = rc.strike * deg2rad_single;
    const double delta = rc.dip * deg2rad_single;
    const double lam = rc.rake * deg2rad_single;
    const double cs = std::cos(phi), ss = std::sin(phi);
    const double c2s = std::cos(2 * phi), s2s = std::sin(2 * phi);
    const double cd = std::cos(delta), sd = std::sin(delta);
    const double c2d = std::cos(2 * delta), s2d = std::sin(2 * delta);
    const double cr = std::cos(lam), sr = std::sin(lam);

    const auto [nl, nw] = patches_of(rc, dr, dzs);
    const double dl = rc.length / nl;
    const double dw = rc.width / nw;

    // An extent of zero adds no factor: a point carries the slip, a line the
    // slip times its patch length.
    double m = rc.slip;
    if (dl > 0) m *= dl;
    if (dw > 0) m *= dw;
    const std::array<double, 5> w{
        m * (cr * sd * c2s + 0.5 * sr * s2d * s2s), // xy
        -m * (cr * cd * cs + sr * c2d * ss),        // xz
        m * sr * s2d,                               // zz
        m * (0.5 * sr * s2d * c2s - cr * sd * s2s), // (xx - yy)/2
        m * (sr * c2d * cs - cr * cd * ss),         // yz
    };

    const long long nli = static_cast<long long>(nl), nwi = static_cast<long long>(nw);
    for (long long i = 1; i <= nli; ++i) {
      for (long long k = 1; k <= nwi; ++k) {
        const double s = (static_cast<double>(i) - 0.5) * dl;
        const double d = (static_cast<double>(k) - 0.5) * dw;
        const double z = rc.zs + d * sd;
        ps.push_back(rc.xs + s * cs - d * cd * ss, rc.ys + s * ss + d * cd * cs, z, w);
        if (z < zsmin - dzs) sink.report(diag::shallower_sources, 1);
        if (z > zsmax + dzs) sink.report(diag::deeper_sources, 1);
        ++nps;
      }
    }
    sink.line(" the " + iw(static_cast<long long>(j) + 1, 2) + ". rectangle => " +
              iw(static_cast<long long>(nl * nw), rectangle_count_width) + " point sources.");
  }
  sink.line(" ------------------------------------------------");
  sink.line(" the total number of point sources: " + iw(nps, total_count_width));
  return ps;
}

} // namespace korva
