#include "layered/discretise.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/constants.hpp"
#include "base/errors.hpp"
#include "base/format.hpp"
#include "layered/point_weights.hpp"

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

// The five weights of each point source of a rectangle cut into patches of
// dl by dw: slip times patch area times the double couple's components. An
// extent of zero adds no factor: a point carries the slip, a line the slip
// times its patch length.
std::array<double, 5> patch_weights(const rectangle& rc, double dl, double dw) {
  const double phi = rc.strike * deg2rad_single;
  const double delta = rc.dip * deg2rad_single;
  const double lam = rc.rake * deg2rad_single;
  const double cs = std::cos(phi), ss = std::sin(phi);
  const double c2s = std::cos(2 * phi), s2s = std::sin(2 * phi);
  const double cd = std::cos(delta), sd = std::sin(delta);
  const double c2d = std::cos(2 * delta), s2d = std::sin(2 * delta);
  const double cr = std::cos(lam), sr = std::sin(lam);
  double m = rc.slip;
  if (dl > 0) m *= dl;
  if (dw > 0) m *= dw;
  return {
      m * (cr * sd * c2s + 0.5 * sr * s2d * s2s), // xy
      -m * (cr * cd * cs + sr * c2d * ss),        // xz
      m * sr * s2d,                               // zz
      m * (0.5 * sr * s2d * c2s - cr * sd * s2s), // (xx - yy)/2
      m * (sr * c2d * cs - cr * cd * ss),         // yz
  };
}

std::string show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// The superposition sums weight times table value over every point source
// into every station, in double precision. A slip whose weights, or whose
// sum of weights over all point sources, is beyond the range of a double
// would give infinities and NaN at every station: such a run is refused here,
// before anything is computed, as the homogeneous route refuses arguments
// beyond its kernels' precision. So is a rectangle whose corners lie beyond
// that range, which would place its point sources at infinite coordinates.
void check_weights(std::span<const rectangle> rects, double dr, double dzs) {
  double total = 0;
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const rectangle& rc = rects[j];
    const std::string which = " Error in kordisc: rectangle " + std::to_string(j + 1) + ": ";
    // The rectangle's values; the caller that knows where it was read adds
    // the file and the line.
    const int number = static_cast<int>(j) + 1;
    const std::string values = "rectangle " + std::to_string(number) + " (record 7) has slip " + show(rc.slip) +
                               ", length " + show(rc.length) + " and width " + show(rc.width);
    const double phi = rc.strike * deg2rad_single, delta = rc.dip * deg2rad_single;
    const double along = rc.length, down = rc.width * std::cos(delta);
    const double far_x = rc.xs + along * std::cos(phi) - down * std::sin(phi);
    const double far_y = rc.ys + along * std::sin(phi) + down * std::cos(phi);
    const double far_z = rc.zs + rc.width * std::sin(delta);
    if (!std::isfinite(far_x) || !std::isfinite(far_y) || !std::isfinite(far_z))
      throw stop_error(which + "its extent reaches beyond the range of a double!",
                       check_context{{}, 0, values + "; its corners must lie within the range of a double", number});
    const patches n = patches_of(rc, dr, dzs);
    const auto w = patch_weights(rc, rc.length / n.nl, rc.width / n.nw);
    double sum = 0;
    for (double c : w) sum += std::fabs(c);
    if (!std::isfinite(sum))
      throw stop_error(
          which + "the weights of its point sources (slip " + show(rc.slip) + " times patches of " +
              show(rc.length / n.nl) + " m by " + show(rc.width / n.nw) + " m) are beyond the range of a double!",
          check_context{{}, 0, values + "; slip times patch area must stay within the range of a double", number});
    total += sum * n.nl * n.nw;
    if (!std::isfinite(total))
      throw stop_error(
          which + "the weights of all point sources up to it (slip " + show(rc.slip) +
              ") sum to more than the range of a double!",
          check_context{{}, 0, values + "; the sum of all weights must stay within the range of a double", number});
  }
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
  int first_beyond = 0; // the rectangle (from 1) that takes the count beyond the capacity
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const patches n = patches_of(rects[j], dr, dzs);
    needed += n.nl * n.nw;
    if (first_beyond == 0 && !(needed <= NPSMAX)) first_beyond = static_cast<int>(j) + 1;
  }
  if (!(needed <= NPSMAX))
    throw stop_error(
        " Error in kordisc: " + count_text(needed) + " point sources needed, NPSMAX is " + std::to_string(NPSMAX) + "!",
        check_context{{},
                      0,
                      "rectangle " + std::to_string(first_beyond) +
                          " (record 7) takes the point sources beyond NPSMAX at the tables' steps (dr " + show(dr) +
                          " m, dzs " + show(dzs) + " m); at most " + std::to_string(NPSMAX) + " in all (KORVA_NPSMAX)",
                      first_beyond});
  check_weights(rects, dr, dzs);
  point_sources ps;
  ps.reserve(static_cast<std::size_t>(needed));
  int nps = 0;
  for (std::size_t j = 0; j < rects.size(); ++j) {
    const rectangle& rc = rects[j];
    const double phi = rc.strike * deg2rad_single;
    const double delta = rc.dip * deg2rad_single;
    const double cs = std::cos(phi), ss = std::sin(phi);
    const double cd = std::cos(delta), sd = std::sin(delta);

    const auto [nl, nw] = patches_of(rc, dr, dzs);
    const double dl = rc.length / nl;
    const double dw = rc.width / nw;
    std::array<double, 5> w = patch_weights(rc, dl, dw);
    // An opening adds its deviatoric potency and its volume change
    // (layered/point_weights.hpp), with the patch's extents as slip has them;
    // without one the weights are the shear's alone, to the bit.
    double ex = 0;
    if (rc.opening != 0) {
      double p = rc.opening;
      if (dl > 0) p *= dl;
      if (dw > 0) p *= dw;
      const source_weights o = opening_weights(p, rc.strike, rc.dip);
      for (std::size_t c = 0; c < w.size(); ++c) w[c] += o.w[c];
      ex = o.ex;
    }

    const long long nli = static_cast<long long>(nl), nwi = static_cast<long long>(nw);
    for (long long i = 1; i <= nli; ++i) {
      for (long long k = 1; k <= nwi; ++k) {
        const double s = (static_cast<double>(i) - 0.5) * dl;
        const double d = (static_cast<double>(k) - 0.5) * dw;
        const double z = rc.zs + d * sd;
        ps.push_back(rc.xs + s * cs - d * cd * ss, rc.ys + s * ss + d * cd * cs, z, w, ex);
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
