#include "okada/route.hpp"

#include <algorithm>
#include <vector>

#include "base/parallel.hpp"
#include "okada/dc3d0.hpp"
#include "okada/dc3d_block.hpp"
#include "okada/dccon.hpp"
#include "okada/range_check.hpp"
#include "okada/rectangle_frame.hpp"

namespace korva {

namespace {

// The results of the observation points of one group of lanes in the
// observation frame (z down), component by component.
struct group_sums {
  double disp[3][max_lanes] = {};
  double strn[6][max_lanes] = {}; // exx, eyy, ezz, exy, eyz, ezx
  double tilt[2][max_lanes] = {}; // d(ux)/dz, d(uy)/dz
  std::int64_t singular = 0;      // pairs of a station and a point source at it, which add nothing
  bool edge[max_lanes] = {};      // the station lies in some rectangle's edge band (its pair added zeros)
};

// Adds one evaluation per lane, given in the source frame (x along strike, y
// to the right of it, z up) in single precision, rotated into the
// observation frame. The shear sums are formed in single precision from the
// single-precision outputs.
void add_rotated(group_sums& p, const frame_source& r, const float (&u)[12][max_lanes], int n) {
  const double c = r.c, s = r.s;
  for (int l = 0; l < n; ++l) {
    const double ux = u[0][l], uy = u[1][l], uz = u[2][l];
    const double uxx = u[3][l], uyy = u[7][l], uzz = u[11][l];
    const double uxz = u[9][l], uyz = u[10][l];
    const double exy = 0.5 * static_cast<double>(u[6][l] + u[4][l]);
    const double eyz = 0.5 * static_cast<double>(u[10][l] + u[8][l]);
    const double ezx = 0.5 * static_cast<double>(u[9][l] + u[5][l]);
    p.disp[0][l] += ux * c + uy * s;
    p.disp[1][l] += ux * s - uy * c;
    p.disp[2][l] -= uz;
    p.strn[0][l] += uxx * r.cc + uyy * r.ss + exy * r.s2;
    p.strn[1][l] += uxx * r.ss + uyy * r.cc - exy * r.s2;
    p.strn[2][l] += uzz;
    p.strn[3][l] += 0.5 * static_cast<double>(u[3][l] - u[7][l]) * r.s2 - exy * r.c2;
    p.strn[4][l] += eyz * c - ezx * s;
    p.strn[5][l] += -ezx * c - eyz * s;
    p.tilt[0][l] -= uxz * c + uyz * s;
    p.tilt[1][l] -= uxz * s - uyz * c;
  }
}

// The kernels' height of station i (z up, single precision): minus its own
// depth, or minus zrec0, rounded as a run at that depth rounds it.
float station_z(const stations& st, std::int64_t i, double zrec0) { return static_cast<float>(-st.depth_of(i, zrec0)); }

// The sums over all rectangles, in index order, for the n <= lanes_of(set)
// observation points first, first + 1, ... : areas and lines with the
// points in the lanes (the lanes beyond n repeat the last point, its depth
// too), points with dc3d0 one observation point at a time. Each lane holds
// its station's own height, so stations of different depths share a group.
group_sums sum_group(const stations& st, std::int64_t first, int n, double zrec0,
                     const std::vector<frame_source>& sources, lane_set set) {
  const int w = lanes_of(set);
  group_sums p;
  station_lanes in;
  lane_results res;
  float u[12][max_lanes];
  for (int l = 0; l < w; ++l) in.z[l] = station_z(st, first + (l < n ? l : n - 1), zrec0);
  for (const frame_source& r : sources) {
    if (r.kind == shape::point) {
      dc3d0_scratch w0;
      w0.c0 = r.c0;
      out12 one;
      int iret;
      stations_in_frame(r, st, first, n, n, in);
      for (int l = 0; l < n; ++l) {
        dc3d0(w0, static_cast<float>(in.x[l]), static_cast<float>(in.y[l]), static_cast<float>(in.z[l]), r.depth,
              r.pot1, r.pot2, r.pot3, 0.0f, one, iret);
        // A station at the source: its field is singular there; dc3d0 gives
        // zeros, and the pair is counted so that the caller can tell.
        if (iret != 0) ++p.singular;
        for (int i = 0; i < 12; ++i) u[i][l] = one[i];
      }
    } else {
      stations_in_frame(r, st, first, n, w, in);
      dc3d_lanes(r.finite, set, in, res);
      // A singular pair returns zeros and adds nothing; the station is
      // marked, for the outputs that flag it.
      for (int i = 0; i < 12; ++i)
        for (int l = 0; l < n; ++l) u[i][l] = static_cast<float>(res.u[i][l]);
      for (int l = 0; l < n; ++l) p.edge[l] = p.edge[l] || res.iret[l] != 0;
    }
    add_rotated(p, r, u, n);
  }
  return p;
}

void store(const group_sums& p, std::int64_t first, int n, const results_view& out) {
  for (int l = 0; l < n; ++l) {
    for (int k = 0; k < 3; ++k) out.disp(first + l, k) = p.disp[k][l];
    for (int k = 0; k < 6; ++k) out.strn(first + l, k) = p.strn[k][l];
    for (int k = 0; k < 2; ++k) out.tilt(first + l, k) = p.tilt[k][l];
    if (out.edge) out.edge[first + l] = p.edge[l] ? 1 : 0;
  }
}

// The points of [begin, end) in groups of the lane count; the pairs of a
// station at a point source among them.
std::int64_t sum_points(const stations& st, std::int64_t begin, std::int64_t end, double zrec0,
                        const std::vector<frame_source>& sources, lane_set set, const results_view& out) {
  const int w = lanes_of(set);
  std::int64_t singular = 0;
  for (std::int64_t i = begin; i < end; i += w) {
    const int n = static_cast<int>(std::min<std::int64_t>(w, end - i));
    const group_sums p = sum_group(st, i, n, zrec0, sources, set);
    store(p, i, n, out);
    singular += p.singular;
  }
  return singular;
}

// Every evaluation of a station above the surface reports it: for each
// such point of [begin, end), one report per rectangle in index order.
void note_positive_z(const stations& st, std::int64_t begin, std::int64_t end, double zrec0,
                     const std::vector<frame_source>& sources, diagnostic_log& log) {
  for (std::int64_t i = begin; i < end; ++i) {
    if (!(station_z(st, i, zrec0) > 0)) continue;
    for (const frame_source& r : sources)
      log.add(r.kind == shape::point ? diag::positive_z_dc3d0 : diag::positive_z_dc3d);
  }
}

// Some station of [first, last) lies above the surface.
bool any_above(const stations& st, std::int64_t first, std::int64_t last, double zrec0) {
  if (!st.own_depths()) return static_cast<float>(-zrec0) > 0;
  for (std::int64_t i = first; i < last; ++i)
    if (station_z(st, i, zrec0) > 0) return true;
  return false;
}

// Observation points are handed to the threads in blocks (a multiple of
// every lane count); each point is summed by one thread in rectangle order,
// so the results do not depend on the thread count.
constexpr std::int64_t points_per_block = 32;
static_assert(points_per_block % max_lanes == 0);

} // namespace

void okada_route(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                 std::int64_t first, std::int64_t last, const results_view& out, diagnostics_sink& sink,
                 progress_sink* progress) {
  okada_route_on(widest_lane_set(), rects, elastic, zrec0, st, first, last, out, sink, progress);
}

void okada_route_on(lane_set set, std::span<const rectangle> rects, const medium& elastic, double zrec0,
                    const stations& st, std::int64_t first, std::int64_t last, const results_view& out,
                    diagnostics_sink& sink, progress_sink* progress) {
  if (last <= first) return;
  // Before anything is computed (or rounded): no argument of the kernels may
  // overflow single precision (a fatal stop_error naming the rectangle and
  // the value).
  check_single_precision(rects, elastic, zrec0, st, first, last);
  const double lambda = elastic.lambda, mu = elastic.mu;
  const float alpha = kernel_alpha(lambda, mu);

  std::vector<frame_source> sources;
  sources.reserve(rects.size());
  for (const rectangle& r : rects) sources.push_back(prepare_source(alpha, r));

  const std::int64_t nblock = (last - first + points_per_block - 1) / points_per_block;
  auto block_of = [&](std::int64_t b) {
    const std::int64_t begin = first + b * points_per_block;
    return std::pair{begin, std::min(last, begin + points_per_block)};
  };
  if (!any_above(st, first, last, zrec0)) {
    // The only diagnostic of stations in the medium is a station at a point
    // source: one count for the whole range, summed in block order.
    std::vector<std::int64_t> singular(static_cast<std::size_t>(nblock), 0);
    region_guard guard; // a caller's progress sink may stop the computation
#pragma omp parallel for schedule(dynamic)
    for (std::int64_t b = 0; b < nblock; ++b) {
      guard([&] {
        const auto [begin, end] = block_of(b);
        singular[static_cast<std::size_t>(b)] = sum_points(st, begin, end, zrec0, sources, set, out);
        if (progress) progress->advance(end - begin);
      });
    }
    guard.rethrow();
    std::int64_t total = 0;
    for (std::int64_t n : singular) total += n;
    if (total > 0) sink.report(diag::at_point_source, total);
    return;
  }

  // A station above the surface: every evaluation of it reports it. Each block
  // notes its reports, and the blocks pass them on in point order, as a
  // one-thread run makes them. Noting and passing them on may fail (memory,
  // a caller's sink): the guard carries that out of the region.
  region_guard guard;
#pragma omp parallel for schedule(dynamic) ordered
  for (std::int64_t b = 0; b < nblock; ++b) {
    diagnostic_log log;
    const std::int64_t begin = block_of(b).first, end = block_of(b).second; // plain names: the lambdas capture them
    guard([&] {
      const std::int64_t singular = sum_points(st, begin, end, zrec0, sources, set, out);
      note_positive_z(st, begin, end, zrec0, sources, log);
      log.add(diag::at_point_source, singular);
    });
#pragma omp ordered
    guard([&] {
      log.replay(sink);
      if (progress) progress->advance(end - begin);
    });
  }
  guard.rethrow();
}

} // namespace korva
