/*
 * Picks the route by iearth: 1 superposes tables over point sources made from the rectangles, any
 * other value takes the homogeneous solution, and both fill the same columns.
 */
#include "app/solve.hpp"

#include <algorithm>

#include "app/korgrn.hpp"
#include "layered/discretise.hpp"
#include "layered/superpose.hpp"
#include "okada/route.hpp"
#include "tables/green_tables.hpp"

namespace korva {

solution solve(const problem& p, diagnostics_sink& sink, progress_sink* progress) {
  const std::int64_t n = std::max(p.nrec, 0);
  solution s;
  s.results = result_columns(n);
  const stations st = station_arrays(p.x.data(), p.y.data(), n);
  if (p.iearth == 1) {
    green_tables g =
        read_green_tables(green_table_paths(p.grndir, {&p.grnfile[0], &p.grnfile[1], &p.grnfile[2]}), sink);
    s.zrec0 = g.grid.zrec0;
    s.elastic = {g.grid.lambda, g.grid.mu};
    substitute_zero_distance(g);
    const point_sources ps = kordisc(p.rects, g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, sink);
    // With no points only this step is skipped; the tables are still read and the rectangles
    // discretised, so their failures and notes still appear.
    if (n > 0) superpose(g, ps, st, 0, n, s.results.view(), sink, progress);
  } else {
    s.zrec0 = p.zrec0;
    s.elastic = p.elastic;
    if (n > 0) okada_route(p.rects, p.elastic, p.zrec0, st, 0, n, s.results.view(), sink, progress);
  }
  return s;
}

} // namespace korva
