#pragma once
// What a set of tables leaves out of a problem's pairs, found before anything
// is computed: per rectangle its point sources outside the tables' depths,
// and the stations with a source beyond the tables' last distance. A run
// that must not pass off a partial sum as a result stops on it; one that
// computes anyway says what the sums miss.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/fields.hpp"
#include "model/point_sources.hpp"
#include "model/rectangle.hpp"
#include "tables/green_tables.hpp"

namespace korva {

// One rectangle's point sources as the tables' steps cut them (kordisc).
struct rectangle_coverage {
  std::size_t sources = 0;
  std::size_t shallower = 0, deeper = 0; // above the first, below the last table depth
  double norm = 0, norm_outside = 0;     // potency norms: all, and those outside the depths
  double zmin = 0, zmax = 0;             // depths of its point sources
};

struct table_coverage {
  std::vector<rectangle_coverage> rects; // in the order of the rectangles
  double farthest = 0;                   // the largest distance of a station from a point source, m
  std::int64_t stations_beyond = 0;      // stations with a point source beyond the tables' last distance

  bool complete() const;
};

// The coverage of stations st (all of them) by tables g for the rectangles
// rects, cut as the layered route cuts them; further point sources (given as
// such) count for the distances. Each station's farthest source is found
// among the corners of the sources' convex hull, so that the cost is that of
// the hull times the stations, not of every pair.
table_coverage coverage_of(const green_tables& g, std::span<const rectangle> rects, const point_sources& others,
                           std::span<const stations> st);

// The lines that say what is missing: one per rectangle with sources outside
// the depths ("rectangle 'NAME': 7500 of 37500 point sources deeper than the
// tables' 20 km"), and for the distances "stations up to 112 km from a source
// need rmax >= 112 km", joined with "; ". names holds the rectangles' names.
std::string missing_text(const table_coverage& c, const green_tables& g, std::span<const std::string> names);

// The korva-grn command that would write tables covering every pair: the
// grid of g widened to the depths and distance needed, its steps kept.
std::string covering_command(const table_coverage& c, const green_tables& g, const std::string& model);

// Tables without their source constants cannot say where an interface lies,
// yet their values show it: per unit potency the strike-slip responses jump
// with mu of the source's layer while the dip-slip ones are continuous, so
// the ratio of their sizes (summed over the distances) jumps by the
// contrast. The depth cells (index j of the cell between depths j and j + 1)
// where the logarithm of that ratio steps by more than log(1.2) beyond the
// trend of the neighbouring cells, and by more than either neighbour does. Cells within two steps of the observation
// depth, where the response changes fastest, are not judged.
std::vector<int> apparent_jump_cells(const green_tables& g);

// The rectangles (by index) with a point source of kordisc in one of the
// cells.
std::vector<std::size_t> rectangles_in_cells(const green_tables& g, std::span<const rectangle> rects,
                                             const std::vector<int>& cells);

} // namespace korva
