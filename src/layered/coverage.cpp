/*
 * Works out which point sources and stations a set of tables cannot serve, and puts the result
 * into words. coverage_of cuts the rectangles with kordisc and gathers counts, depth ranges and
 * the farthest distance into a table_coverage; missing_text and covering_command work from that
 * record and need the same tables it was made with. Separately, apparent_jump_cells finds depth
 * cells where the tables' values jump, and rectangles_in_cells takes those cells to pick out the
 * rectangles with sources there.
 */
#include "layered/coverage.hpp"

#include <algorithm>
#include <cmath>

#include "base/diagnostics.hpp"
#include "base/shortest.hpp"
#include "layered/discretise.hpp"
#include "layered/point_weights.hpp"

namespace korva {

namespace {

struct xy {
  double x, y;
};

// Positive when o, a, b turn left, zero when they lie on one line: (0,0), (1,0), (1,1) gives 1.
double cross(const xy& o, const xy& a, const xy& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The corners of the convex hull of p (Andrew's monotone chain): the
// farthest of a set of points from any station is one of them.
std::vector<xy> hull(std::vector<xy> p) {
  std::sort(p.begin(), p.end(), [](const xy& a, const xy& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  p.erase(std::unique(p.begin(), p.end(), [](const xy& a, const xy& b) { return a.x == b.x && a.y == b.y; }), p.end());
  // Fewer than three distinct points are their own hull; the return also keeps p.size() - 1 below
  // from wrapping on an empty set.
  if (p.size() < 3) return p;
  std::vector<xy> h(2 * p.size());
  std::size_t k = 0;
  for (const xy& q : p) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], q) <= 0) --k;
    h[k++] = q;
  }
  // The way back starts at the last point but one, since the last is already in h; t stops the
  // popping from eating into the first chain.
  for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The second chain ends on the starting point again, so that repeat is dropped.
  h.resize(k - 1);
  return h;
}

void add_places(const point_sources& ps, std::vector<xy>& to) {
  for (std::size_t k = 0; k < ps.size(); ++k) to.push_back({ps.x[k], ps.y[k]});
}

std::string km(double m) { return shortest(m / 1000) + " km"; }

// The distance needed, rounded up to a whole kilometre.
double needed_rmax(const table_coverage& c) { return std::ceil(c.farthest / 1000) * 1000; }

} // namespace

bool table_coverage::complete() const {
  if (stations_beyond > 0) return false;
  for (const rectangle_coverage& r : rects)
    if (r.shallower + r.deeper > 0) return false;
  return true;
}

table_coverage coverage_of(const green_tables& g, std::span<const rectangle> rects, const point_sources& others,
                           std::span<const stations> sets) {
  table_coverage c;
  std::vector<xy> places;
  discard_sink quiet;
  for (const rectangle& r : rects) {
    // Each rectangle is cut alone to keep its counts apart, so kordisc's capacity check applies
    // here to one rectangle at a time, not to their sum.
    const point_sources ps = kordisc(std::span(&r, 1), g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, quiet);
    rectangle_coverage rc;
    rc.sources = ps.size();
    // Starting from the first source's depth, not from zero, lets zmin end at the true minimum; a
    // rectangle without sources keeps zero for both.
    rc.zmin = ps.size() ? ps.z[0] : 0;
    rc.zmax = rc.zmin;
    for (std::size_t k = 0; k < ps.size(); ++k) {
      const double n = potency_norm(ps.w[k], ps.ex[k]);
      const double z = ps.z[k];
      rc.norm += n;
      rc.zmin = std::min(rc.zmin, z);
      rc.zmax = std::max(rc.zmax, z);
      // No slack is given here, whereas kordisc reports a source only when it is more than one dzs
      // outside.
      if (z < g.grid.zsmin) ++rc.shallower;
      if (z > g.grid.zsmax) ++rc.deeper;
      if (z < g.grid.zsmin || z > g.grid.zsmax) rc.norm_outside += n;
    }
    add_places(ps, places);
    c.rects.push_back(rc);
  }
  add_places(others, places);
  const std::vector<xy> corners = hull(std::move(places));
  for (const stations& st : sets)
    for (std::int64_t p = 0; p < st.count; ++p) {
      // Without any sources there are no corners, so far stays zero; a distance equal to rmax
      // still counts as covered.
      double far = 0;
      for (const xy& q : corners) far = std::max(far, std::hypot(st.x[p] - q.x, st.y[p] - q.y));
      c.farthest = std::max(c.farthest, far);
      if (far > g.grid.rmax) ++c.stations_beyond;
    }
  return c;
}

std::string missing_text(const table_coverage& c, const green_tables& g, std::span<const std::string> names) {
  std::string t;
  const auto add = [&](const std::string& s) { t += (t.empty() ? "" : "; ") + s; };
  for (std::size_t k = 0; k < c.rects.size(); ++k) {
    const rectangle_coverage& r = c.rects[k];
    if (r.shallower + r.deeper == 0) continue;
    // A rectangle without a name is shown by its number, counted from 1.
    std::string s = "rectangle '" + (k < names.size() ? names[k] : std::to_string(k + 1)) + "': ";
    const std::string of = " of " + std::to_string(r.sources) + " point sources ";
    if (r.shallower) s += std::to_string(r.shallower) + of + "shallower than the tables' " + km(g.grid.zsmin);
    if (r.shallower && r.deeper) s += " and ";
    if (r.deeper) s += std::to_string(r.deeper) + of + "deeper than the tables' " + km(g.grid.zsmax);
    add(s);
  }
  if (c.stations_beyond > 0)
    add(std::to_string(c.stations_beyond) + (c.stations_beyond == 1 ? " station" : " stations") + " up to " +
        km(c.farthest) + " from a source " + (c.stations_beyond == 1 ? "needs" : "need") +
        " rmax >= " + km(needed_rmax(c)) + " (the tables' " + km(g.grid.rmax) + ")");
  return t;
}

std::string covering_command(const table_coverage& c, const green_tables& g, const std::string& model) {
  const green_header& h = g.grid;
  double zmin = h.zsmin, zmax = h.zsmax;
  for (const rectangle_coverage& r : c.rects) {
    if (r.sources == 0) continue;
    // Widening by whole steps keeps the old depths on the new grid: with zsmin 5000, dzs 1000 and
    // a source at 3400, ceil(1.6) = 2 steps give 3000. The bound at zero keeps the grid from
    // starting above the surface.
    if (r.zmin < zmin) zmin = std::max(0.0, h.zsmin - std::ceil((h.zsmin - r.zmin) / g.dzs) * g.dzs);
    if (r.zmax > zmax) zmax = std::max(zmax, h.zsmax + std::ceil((r.zmax - h.zsmax) / g.dzs) * g.dzs);
  }
  const double rmax = std::max(h.rmax, h.rmin + std::ceil((needed_rmax(c) - h.rmin) / g.dr) * g.dr);
  // Both ends are grid points, hence the + 1; rounding absorbs a quotient that falls just short of
  // an integer.
  const long nzs = std::lround((zmax - zmin) / g.dzs) + 1, nr = std::lround((rmax - h.rmin) / g.dr) + 1;
  return "korva-grn " + (model.empty() ? std::string("MODEL") : model) + " --zrec " + shortest(h.zrec0) + " --r " +
         shortest(h.rmin) + " " + shortest(rmax) + " " + std::to_string(nr) + " --zs " + shortest(zmin) + " " +
         shortest(zmax) + " " + std::to_string(nzs) + " --out DIR";
}

std::vector<int> apparent_jump_cells(const green_tables& g) {
  using namespace offsets;
  const int nzs = g.grid.nzs;
  std::vector<double> ratio(static_cast<size_t>(nzs), 0.0);
  for (int j = 0; j < nzs; ++j) {
    double ss = 0, ds = 0;
    for (int i = 0; i < g.grid.nr; ++i) {
      const double* p = g.at(i, j);
      ss += std::abs(p[ss_f + uz]) + std::abs(p[ss_f + ur]) + std::abs(p[ss_g + ut]);
      ds += std::abs(p[ds_f + uz]) + std::abs(p[ds_f + ur]) + std::abs(p[ds_g + ut]);
    }
    // The logarithm turns a contrast into a difference whatever the overall size; a depth where
    // either sum is zero gets 0, which avoids a division by zero or log of zero.
    ratio[static_cast<size_t>(j)] = ss > 0 && ds > 0 ? std::log(ss / ds) : 0;
  }
  std::vector<int> cells;
  const auto step = [&](int j) { return ratio[static_cast<size_t>(j + 1)] - ratio[static_cast<size_t>(j)]; };
  // Each cell's step against the trend of its neighbours' steps; a jump
  // shows in its own cell fully and in each neighbour's by half, so only the
  // largest of three is taken.
  std::vector<double> off(static_cast<size_t>(nzs), 0.0);
  // step(j + 1) reads ratio[j + 2], so the first cell and the last are left out, and fewer than
  // four depths give no cells.
  for (int j = 1; j + 2 < nzs; ++j) {
    const double z0 = g.grid.zsmin + j * g.dzs;
    if (std::abs(z0 - g.grid.zrec0) <= 2 * g.dzs || std::abs(z0 + g.dzs - g.grid.zrec0) <= 2 * g.dzs) continue;
    off[static_cast<size_t>(j)] = std::abs(step(j) - 0.5 * (step(j - 1) + step(j + 1)));
  }
  for (int j = 1; j + 2 < nzs; ++j) {
    const double o = off[static_cast<size_t>(j)];
    // For steps 0, 0.3, 0 the middle cell is off by 0.3 and its neighbours by 0.15; log(1.2) is
    // about 0.18, so only the middle one is taken.
    if (o > std::log(1.2) && o >= off[static_cast<size_t>(j - 1)] && o >= off[static_cast<size_t>(j + 1)])
      cells.push_back(j);
  }
  return cells;
}

std::vector<std::size_t> rectangles_in_cells(const green_tables& g, std::span<const rectangle> rects,
                                             const std::vector<int>& cells) {
  std::vector<std::size_t> out;
  discard_sink quiet;
  for (std::size_t k = 0; k < rects.size() && !cells.empty(); ++k) {
    const point_sources ps = kordisc(rects.subspan(k, 1), g.grid.zsmin, g.grid.zsmax, g.dr, g.dzs, quiet);
    const bool in = std::any_of(ps.z.begin(), ps.z.end(), [&](double z) {
      const double f = std::floor((z - g.grid.zsmin) / g.dzs);
      // A source exactly on a table depth lies in no cell: with zsmin 0 and dzs 500, z = 1250
      // falls in cell 2, while z = 1000 is left out by the strict comparison.
      return std::find(cells.begin(), cells.end(), static_cast<int>(f)) != cells.end() && z > g.grid.zsmin + f * g.dzs;
    });
    if (in) out.push_back(k);
  }
  return out;
}

} // namespace korva
