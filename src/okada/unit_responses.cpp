#include "okada/unit_responses.hpp"

#include <algorithm>
#include <vector>

#include <omp.h>

#include "okada/range_check.hpp"
#include "okada/route.hpp"

namespace korva {

void okada_unit_responses(std::span<const rectangle> rects, const medium& elastic, double zrec0, const stations& st,
                          std::int64_t first, std::int64_t last, const unit_response_view& out, diagnostics_sink& sink,
                          progress_sink* progress) {
  if (last <= first || rects.empty()) return;
  // The route checks the rectangle of each call; checked here once for all,
  // the message names the rectangle by its place among rects. A unit slip
  // of either rake gives the kernels the same magnitudes.
  {
    std::vector<rectangle> units;
    for (const rectangle& r : rects) units.push_back(unit_slip(r, 0));
    check_single_precision(units, elastic, zrec0, st, first, last);
  }
  // Enough stations per call of the route that its threads each get many
  // blocks: the start of a parallel region costs microseconds, a block of
  // 2048 pairs about a millisecond.
  const std::int64_t block = 2048 * std::max(1, omp_get_max_threads());
  const std::int64_t held = std::min(block, last - first);
  // The route writes strains and tilts as well; these are not kept.
  std::vector<double> strn(6 * static_cast<std::size_t>(held)), tilt(2 * static_cast<std::size_t>(held));
  progress_checks checks(progress);
  for (std::int64_t begin = first; begin < last; begin += block) {
    const std::int64_t count = std::min(block, last - begin);
    const stations part{{&st.x[begin], st.x.stride}, {&st.y[begin], st.y.stride}, count};
    for (std::size_t j = 0; j < rects.size(); ++j) {
      for (int k = 0; k < 2; ++k) {
        const rectangle unit = unit_slip(rects[j], k);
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

} // namespace korva
