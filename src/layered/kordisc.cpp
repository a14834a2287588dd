#include "layered/kordisc.hpp"

#include <algorithm>
#include <cmath>

#include "layered/pointsources.hpp"
#include "base/constants.hpp"
#include "app/records.hpp"
#include "app/terminal.hpp"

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

void warn_depth(const char* first_line) {
  list_line(first_line);
  list_line("          than the Green function grids!");
  ++warnings.nwarn;
}

} // namespace

int kordisc(int nrect, double zsmin, double zsmax, double dr, double dzs) {
  exact_line(" ... discretise rectangular plane sources:");
  const rectangles_t& rc = rectangles;
  pointsources_t& ps = pointsources;
  int nps = 0;
  for (int j = 0; j < nrect; ++j) {
    const double phi = rc.strike[j] * deg2rad_single;
    const double delta = rc.dip[j] * deg2rad_single;
    const double lam = rc.rake[j] * deg2rad_single;
    const double cs = std::cos(phi), ss = std::sin(phi);
    const double c2s = std::cos(2 * phi), s2s = std::sin(2 * phi);
    const double cd = std::cos(delta), sd = std::sin(delta);
    const double c2d = std::cos(2 * delta), s2d = std::sin(2 * delta);
    const double cr = std::cos(lam), sr = std::sin(lam);

    // Down dip the point sources must stay within one depth step of each other.
    double sw = dr;
    if (delta > 0 && dzs / sd < dr) sw = dzs / sd;
    const double nl = patch_count(rc.length[j], dr);
    const double nw = patch_count(rc.width[j], sw);
    const double dl = rc.length[j] / nl;
    const double dw = rc.width[j] / nw;

    // An extent of zero adds no factor: a point carries the slip, a line the
    // slip times its patch length.
    double m = rc.slip[j];
    if (dl > 0) m *= dl;
    if (dw > 0) m *= dw;
    const double w[5] = {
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
          list_line(" Warning: too large number for discrete point sources (i.e., NPSMAX too small)!");
          ++warnings.nwarn;
          return nps;
        }
        const double s = (static_cast<double>(i) - 0.5) * dl;
        const double d = (static_cast<double>(k) - 0.5) * dw;
        const double z = rc.zs[j] + d * sd;
        ps.xps[nps] = rc.xs[j] + s * cs - d * cd * ss;
        ps.yps[nps] = rc.ys[j] + s * ss + d * cd * cs;
        ps.zps[nps] = z;
        if (z < zsmin - dzs) warn_depth(" Warning: parts of source rectangles shallower");
        if (z > zsmax + dzs) warn_depth(" Warning: parts of source rectangles deeper");
        std::copy_n(w, 5, ps.wps + 5 * static_cast<long long>(nps));
        ++nps;
      }
    }
    exact_line(" the " + iw(j + 1, 2) + ". rectangle => " + iw(static_cast<long long>(nl * nw), 6) +
               " point sources.");
  }
  list_line("------------------------------------------------");
  exact_line(" the total number of point sources: " + iw(nps, 7));
  return nps;
}

} // namespace korva
