#include "tables/memory_tables.hpp"

namespace korva {

memory_tables::memory_tables(const green_header& h) {
  check_green_grid(h);
  g_.grid = h;
  g_.nrp = h.nr + 2;
  g_.nzp = h.nzs + 2;
  // The spare places beyond the last distance and depth hold zero, as after reading.
  g_.value = zeroed_doubles(static_cast<size_t>(g_.nrp) * static_cast<size_t>(g_.nzp) * place_size);
  g_.dr = (h.rmax - h.rmin) / (h.nr - 1);
  g_.dzs = (h.zsmax - h.zsmin) / (h.nzs - 1);
}

void memory_tables::rows(int first, int count, const green_record* records) {
  const record_layout* layouts[3] = {&layout_of(green_source::strike_slip), &layout_of(green_source::dip_slip),
                                     &layout_of(green_source::clvd)};
  const int nr = g_.grid.nr;
  for (int d = 0; d < count; ++d)
    for (int i = 0; i < nr; ++i) {
      const green_record& rec = records[static_cast<size_t>(d) * static_cast<size_t>(nr) + static_cast<size_t>(i)];
      const double* values[3] = {rec.ss, rec.ds, rec.cl};
      double* at = g_.at(i, first + d);
      for (int k = 0; k < 3; ++k)
        for (int m = 0; m < layouts[k]->count; ++m) at[layouts[k]->offset[static_cast<size_t>(m)]] = values[k][m];
    }
}

} // namespace korva
