#include "app/korgrn.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/records.hpp"
#include "app/terminal_sink.hpp"
#include "base/errors.hpp"
#include "layered/discretise.hpp"
#include "tables/green_tables.hpp"

namespace korva {

namespace {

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
  for (std::size_t j = 0; j < static_cast<std::size_t>(std::max(nrect, 0)); ++j)
    rects.push_back({r.slip[j], r.xs[j], r.ys[j], r.zs[j], r.length[j], r.width[j], r.strike[j], r.dip[j], r.rake[j]});
  return rects;
}

} // namespace

std::optional<std::array<std::string, 3>> find_green_table_paths(const name80& grndir,
                                                                 const std::array<const name80*, 3>& grnfile) {
  std::string dir;
  if (grndir.front() != ' ') {
    if (fills_field(grndir)) return std::nullopt;
    dir = trimmed(grndir);
  }
  std::array<std::string, 3> path;
  for (std::size_t k = 0; k < 3; ++k) path[k] = dir + std::string(trimmed(*grnfile[k]));
  return path;
}

std::array<std::string, 3> green_table_paths(const name80& grndir, const std::array<const name80*, 3>& grnfile) {
  auto path = find_green_table_paths(grndir, grnfile);
  if (!path) throw stop_error(" Error in korgrn: wrong for Green fct directory!");
  return *path;
}

void korgrn(int nrect, int nrec, const name80& grndir, const name80& grnfile1, const name80& grnfile2,
            const name80& grnfile3, station_routes& routes) {
  clear_results(nrec);
  terminal_sink sink;
  green_tables g = routes.read_tables(green_table_paths(grndir, {&grnfile1, &grnfile2, &grnfile3}), sink);
  // In the layered model the tables set the observation depth and the
  // elastic constants of the run.
  obsarray.zrec0 = g.grid.zrec0;
  elasticity.lambda = g.grid.lambda;
  elasticity.mu = g.grid.mu;
  sink.line(" ... read in Green fcts successful ...");
  sink.line(" ... discretise the finite sources ...");
  const point_sources ps = kordisc(rectangle_values(nrect), g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, sink);
  sink.line(" ... superposition of all discrete point sources ...");
  if (nrec < 1) return;
  routes.superpose(g, ps, obsarray.points(nrec), nrec, obsarray.results(), sink);
}

} // namespace korva
