/*
 * Runs the layered model on the global records: rectangles and points come from them, and the
 * results, observation depth and elastic constants go back into them. The tables are prepared
 * first, since they supply that depth and those constants.
 */
#include "app/korgrn.hpp"

#include <algorithm>
#include <vector>

#include "app/progress.hpp"
#include "app/records.hpp"
#include "app/terminal_sink.hpp"
#include "sequence/route.hpp"

namespace korva {

namespace {

// Runs before the tables are read, so a failure there leaves zeros in these rows, not an earlier
// call's results.
void clear_results(int nrec) {
  const results_view out = obsarray.results();
  for (int i = 0; i < nrec; ++i) {
    for (int k = 0; k < 3; ++k) out.disp(i, k) = 0;
    for (int k = 0; k < 6; ++k) out.strn(i, k) = 0;
    for (int k = 0; k < 2; ++k) out.tilt(i, k) = 0;
  }
}

// The rectangle record as values.
std::vector<rectangle> rectangle_values(int nrect) {
  const rectangles_t& r = rectangles;
  std::vector<rectangle> rects;
  // A negative count is raised to 0 before the cast, which would otherwise make it a huge unsigned
  // number.
  for (std::size_t j = 0; j < static_cast<std::size_t>(std::max(nrect, 0)); ++j)
    rects.push_back({r.slip[j], r.xs[j], r.ys[j], r.zs[j], r.length[j], r.width[j], r.strike[j], r.dip[j], r.rake[j]});
  return rects;
}

} // namespace

void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3) {
  clear_results(nrec);
  terminal_sink sink;
  file_tables files;
  const earth e{prepare_layered(rectangle_values(nrect), green_table_paths(grndir, {&grnfile1, &grnfile2, &grnfile3}),
                                files, sink)};
  // In the layered model the tables set the observation depth and the
  // elastic constants of the run.
  obsarray.zrec0 = e.zrec0();
  elasticity.lambda = e.elastic().lambda;
  elasticity.mu = e.elastic().mu;
  // Placed after the assignments, so a call without points still delivers the depth and constants.
  if (nrec < 1) return;
  progress bar(nrec);
  compute(e, obsarray.points(nrec), 0, nrec, obsarray.results(), sink, &bar);
}

} // namespace korva
