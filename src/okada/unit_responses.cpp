#include "okada/unit_responses.hpp"

#include <algorithm>
#include <vector>

#include <omp.h>

#include "base/parallel.hpp"
#include "okada/dc3d0.hpp"
#include "okada/dc3d_block.hpp"
#include "okada/range_check.hpp"
#include "okada/rectangle_frame.hpp"
#include "okada/route.hpp"

namespace korva {

namespace {

// The unit slips (and the unit opening) of one rectangle: the same geometry,
// prepared as the route prepares each.
struct unit_pair {
  frame_source slip[3];
};

// The displacement of one evaluation, in the rectangle's frame in single
// precision, turned into the observation frame as the route turns it for a
// point that meets this rectangle alone (its sums start from 0).
void store_turned(const frame_source& r, float ux, float uy, float uz, double* out, std::ptrdiff_t component_stride) {
  const double x = ux, y = uy, z = uz;
  out[0] = 0.0 + (x * r.c + y * r.s);
  out[component_stride] = 0.0 + (x * r.s - y * r.c);
  out[2 * component_stride] = 0.0 - z;
}

// Stations first .. first + n - 1 (n <= the lane count) against every
// rectangle with both slips: areas and lines with the stations in the lanes
// and the two slips in one evaluation, points with dc3d0 for each slip.
void unit_group(const stations& st, std::int64_t first, int n, double zrec0, const std::vector<unit_pair>& units,
                lane_set set, const unit_response_view& out, int nslip) {
  const int w = lanes_of(set);
  station_lanes in;
  // Each lane at its station's height, rounded as the route rounds it.
  for (int l = 0; l < w; ++l) in.z[l] = static_cast<float>(-st.depth_of(first + (l < n ? l : n - 1), zrec0));
  for (std::size_t j = 0; j < units.size(); ++j) {
    const auto rect = static_cast<std::int64_t>(j);
    const frame_source& r = units[j].slip[0];
    stations_in_frame(r, st, first, n, w, in); // the frame of both slips
    if (r.kind == shape::point) {
      dc3d0_scratch w0;
      w0.c0 = r.c0;
      for (int k = 0; k < nslip; ++k) {
        const frame_source& unit = units[j].slip[k];
        for (int l = 0; l < n; ++l) {
          out12 one;
          int iret;
          dc3d0(w0, static_cast<float>(in.x[l]), static_cast<float>(in.y[l]), static_cast<float>(in.z[l]), unit.depth,
                unit.pot1, unit.pot2, unit.pot3, 0.0f, one, iret);
          store_turned(r, one[0], one[1], one[2], &out(first + l, rect, k, 0), out.component_stride);
        }
      }
      continue;
    }
    lane_results two[2], three[3];
    const lane_results* res = two;
    if (nslip == 2) {
      const double slips[2][2] = {{units[j].slip[0].finite.disl1, units[j].slip[0].finite.disl2},
                                  {units[j].slip[1].finite.disl1, units[j].slip[1].finite.disl2}};
      dc3d_lanes_two_slips(r.finite, slips, set, in, two);
    } else {
      double slips[3][3];
      for (int k = 0; k < 3; ++k) {
        const finite_source& f = units[j].slip[k].finite;
        slips[k][0] = f.disl1, slips[k][1] = f.disl2, slips[k][2] = f.disl3;
      }
      dc3d_lanes_three_slips(r.finite, slips, set, in, three);
      res = three;
    }
    // A singular pair has zeros, as in the route.
    for (int k = 0; k < nslip; ++k)
      for (int l = 0; l < n; ++l)
        store_turned(r, static_cast<float>(res[k].u[0][l]), static_cast<float>(res[k].u[1][l]),
                     static_cast<float>(res[k].u[2][l]), &out(first + l, rect, k, 0), out.component_stride);
  }
}

// Stations at or below the surface: both slips of each rectangle in one
// evaluation, the stations shared out over the threads in blocks of 32.
void units_in_the_medium(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                         std::int64_t first, std::int64_t last, const unit_response_view& out, progress_checks& checks,
                         progress_sink* progress, int nslip) {
  const float alpha = kernel_alpha(elastic.lambda, elastic.mu);
  std::vector<unit_pair> units;
  units.reserve(rects.size());
  for (const rectangle& r : rects) {
    unit_pair u{{prepare_source(alpha, unit_response_of(r, 0)), prepare_source(alpha, unit_response_of(r, 1)), {}}};
    if (nslip == 3) u.slip[2] = prepare_source(alpha, unit_opening(r));
    units.push_back(u);
  }
  const lane_set set = widest_lane_set();
  const int w = lanes_of(set);
  constexpr std::int64_t per_task = 32;
  // Blocks of a few thousand stations per thread, each done with every
  // rectangle before the next: the part of out being written stays small.
  const std::int64_t block = 2048 * std::max(1, omp_get_max_threads());
  progress_sink* check = checks.for_route();
  for (std::int64_t begin = first; begin < last; begin += block) {
    const std::int64_t end = std::min(last, begin + block);
    const std::int64_t ntask = (end - begin + per_task - 1) / per_task;
    region_guard guard; // a caller's progress sink may stop the computation
#pragma omp parallel for schedule(dynamic)
    for (std::int64_t t = 0; t < ntask; ++t) {
      guard([&] {
        const std::int64_t from = begin + t * per_task, to = std::min(end, from + per_task);
        for (std::int64_t i = from; i < to; i += w)
          unit_group(st, i, static_cast<int>(std::min<std::int64_t>(w, to - i)), zrec0, units, set, out, nslip);
        if (check) check->advance(to - from);
      });
    }
    guard.rethrow();
    if (progress) progress->advance(end - begin);
  }
}

// Some station above the surface: every evaluation of one reports it, so each
// column is the route's own run, its reports in the route's order.
void units_above_the_surface(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                             std::int64_t first, std::int64_t last, const unit_response_view& out,
                             diagnostics_sink& sink, progress_checks& checks, progress_sink* progress, int nslip) {
  // Enough stations per call of the route that its threads each get many
  // blocks: the start of a parallel region costs microseconds, a block of
  // 2048 pairs about a millisecond.
  const std::int64_t block = 2048 * std::max(1, omp_get_max_threads());
  const std::int64_t held = std::min(block, last - first);
  // The route writes strains and tilts as well; these are not kept.
  std::vector<double> strn(6 * static_cast<std::size_t>(held)), tilt(2 * static_cast<std::size_t>(held));
  for (std::int64_t begin = first; begin < last; begin += block) {
    const std::int64_t count = std::min(block, last - begin);
    const stations part = st.part(begin, count);
    for (std::size_t j = 0; j < rects.size(); ++j) {
      for (int k = 0; k < nslip; ++k) {
        const rectangle unit = unit_response_of(rects[j], k);
        const results_view view{
            {&out(begin, static_cast<std::int64_t>(j), k, 0), out.point_stride, out.component_stride},
            field<6>::columns(strn.data(), held),
            field<2>::columns(tilt.data(), held)};
        okada_route(std::span<const rectangle>(&unit, 1), elastic, zrec0, part, 0, count, view, sink,
                    checks.for_route());
      }
    }
    if (progress) progress->advance(count);
  }
}

} // namespace

void okada_unit_responses(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                          std::int64_t first, std::int64_t last, const unit_response_view& out, diagnostics_sink& sink,
                          progress_sink* progress, bool opening) {
  const int nslip = opening ? 3 : 2;
  if (last <= first || rects.empty()) return;
  // The route checks the rectangle of each call; checked here once for all,
  // the message names the rectangle by its place among rects. A unit slip
  // of either rake gives the kernels the same magnitudes.
  {
    std::vector<rectangle> units;
    for (const rectangle& r : rects) units.push_back(unit_response_of(r, 0));
    check_single_precision(units, elastic, zrec0, st, first, last);
    if (opening) {
      for (std::size_t j = 0; j < rects.size(); ++j) units[j] = unit_opening(rects[j]);
      check_single_precision(units, elastic, zrec0, st, first, last);
    }
  }
  progress_checks checks(progress);
  bool above = false; // some station lies above the surface
  for (std::int64_t i = st.own_depths() ? first : last - 1; i < last && !above; ++i)
    above = static_cast<float>(-st.depth_of(i, zrec0)) > 0;
  if (!above)
    units_in_the_medium(rects, elastic, zrec0, st, first, last, out, checks, progress, nslip);
  else
    units_above_the_surface(rects, elastic, zrec0, st, first, last, out, sink, checks, progress, nslip);
}

} // namespace korva
