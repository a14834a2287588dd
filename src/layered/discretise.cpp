#include "layered/discretise.hpp"

#include <algorithm>
#include <cmath>

#include "base/constants.hpp"
#include "base/format.hpp"

namespace korva {

namespace {

// Patches along one side: extent / step rounded with halves away from zero,
// at least one. Kept as a double: a side far longer than the record could
// ever hold would overflow an integer, and the loop ends at the record's
// capacity long before such a count matters.
double patch_count(double extent, double step) { return std::max(1.0, std::round(extent / step)); }

// Loop bound for a patch count; one more than the record holds is enough to
// reach the capacity warning.
long long loop_bound(double count) { return static_cast<long long>(std::min(count, double(NPSMAX) + 1)); }

// Widths of the printed counts: the classic ones, widened only for a build
// whose capacity would not fit them.
constexpr int rectangle_count_width = NPSMAX > default_NPSMAX ? std::max(6, digits(NPSMAX)) : 6;
constexpr int total_count_width = NPSMAX > default_NPSMAX ? std::max(7, digits(NPSMAX)) : 7;

} // namespace

point_sources kordisc(std::span<const rectangle> rects, double zsmin, double zsmax, double dr, double dzs,
                      diagnostics_sink& sink) {
  sink.line(" ... discretise rectangular plane sources:");
  point_sources ps;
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

    // Down dip the point sources must stay within one depth step of each other.
    double sw = dr;
    if (delta > 0 && dzs / sd < dr) sw = dzs / sd;
    const double nl = patch_count(rc.length, dr);
    const double nw = patch_count(rc.width, sw);
    const double dl = rc.length / nl;
    const double dw = rc.width / nw;

    // An extent of zero adds no factor: a point carries the slip, a line the
    // slip times its patch length.
    double m = rc.slip;
    if (dl > 0) m *= dl;
    if (dw > 0) m *= dw;
    const std::array<double, 5> w{
        m * (cr * sd * c2s + 0.5 * sr * s2d * s2s),  // xy
        -m * (cr * cd * cs + sr * c2d * ss),         // xz
        m * sr * s2d,                                // zz
        m * (0.5 * sr * s2d * c2s - cr * sd * s2s),  // (xx - yy)/2
        m * (sr * c2d * cs - cr * cd * ss),          // yz
    };

    const long long nli = loop_bound(nl), nwi = loop_bound(nw);
    for (long long i = 1; i <= nli; ++i) {
      for (long long k = 1; k <= nwi; ++k) {
        if (nps == NPSMAX) {
          sink.report(diag::npsmax, 1);
          return ps;
        }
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
