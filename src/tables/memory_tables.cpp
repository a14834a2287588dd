/*
 * Puts a generator's records straight into table storage: the constructor sizes and zeroes the
 * storage for one grid, rows() then scatters each record to its place by the same column layouts
 * for each block of depths, and take() moves the result out, so it comes last.
 */
#include "tables/memory_tables.hpp"

namespace korva {

memory_tables::memory_tables(const green_header& h, bool explosion) {
  // The check comes first because the steps below divide by nr - 1 and nzs - 1.
  check_green_grid(h);
  g_.grid = h;
  g_.nrp = h.nr + 2;
  g_.nzp = h.nzs + 2;
  g_.place = explosion ? explosion_place_size : place_size;
  // The spare places beyond the last distance and depth hold zero, as after reading.
  g_.value = zeroed_doubles(static_cast<size_t>(g_.nrp) * static_cast<size_t>(g_.nzp) * static_cast<size_t>(g_.place));
  g_.dr = (h.rmax - h.rmin) / (h.nr - 1);
  g_.dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
}

void memory_tables::rows(int first, int count, const green_record* records, const explosion_record* explosion) {
  const record_layout* layouts[4] = {&layout_of(green_source::strike_slip), &layout_of(green_source::dip_slip),
                                     &layout_of(green_source::clvd), &layout_of(green_source::explosion)};
  // The fourth source needs both columns in the storage and records from the caller; otherwise
  // values[3] may be null or have no place to go.
  const int nr = g_.grid.nr, sources = g_.has_explosion() && explosion ? 4 : 3;
  for (int d = 0; d < count; ++d)
    for (int i = 0; i < nr; ++i) {
      // Records run through the distances first: with nr = 100, d = 2 and i = 5, record 205 goes
      // to distance 5 of depth first + 2.
      const size_t p = static_cast<size_t>(d) * static_cast<size_t>(nr) + static_cast<size_t>(i);
      const green_record& rec = records[p];
      const double* values[4] = {rec.ss, rec.ds, rec.cl, explosion ? explosion[p].ex : nullptr};
      double* at = g_.at(i, first + d);
      for (int k = 0; k < sources; ++k)
        for (int m = 0; m < layouts[k]->count; ++m) at[layouts[k]->offset[static_cast<size_t>(m)]] = values[k][m];
    }
}

} // namespace korva
