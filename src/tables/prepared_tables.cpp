/*
 * Wraps filled tables for the superposition: the private constructor applies the zero-distance
 * rule in place, while shared() reassembles tables from a shape and values that have already had
 * it.
 */
#include "tables/prepared_tables.hpp"

#include <algorithm>
#include <cmath>

namespace korva {

prepared_tables::prepared_tables(green_tables g) : g_(std::move(g)) { substitute_zero_distance(g_); }

prepared_tables prepared_tables::shared(const table_shape& s, zeroed_doubles prepared_values,
                                        source_constants sources) {
  prepared_tables p;
  p.g_.grid = s.grid;
  p.g_.dr = s.dr;
  p.g_.dzs = s.dzs;
  p.g_.nrp = s.nrp;
  p.g_.nzp = s.nzp;
  p.g_.place = s.place;
  p.g_.value = std::move(prepared_values);
  p.g_.sources = std::move(sources);
  return p;
}

void substitute_zero_distance(green_tables& g) {
  const green_header& h = g.grid;
  if (!(h.zsmin <= h.zrec0 && h.rmin == 0 && h.zrec0 <= h.zsmax)) return;
  // With zsmin = 0, dzs = 500 and zrec0 = 1003, n is 2 and f is 0.006, so depth 2 is changed;
  // zrec0 = 1010 gives f = 0.02 and changes nothing.
  const double n = std::round((h.zrec0 - h.zsmin) / g.dzs); // halves away from zero
  const double f = (h.zrec0 - (n * g.dzs + h.zsmin)) / g.dzs;
  if (std::abs(f) > 0.01) return;
  const int j = static_cast<int>(n);
  std::copy_n(g.at(1, j), g.place, g.at(0, j));
}
} // namespace korva
