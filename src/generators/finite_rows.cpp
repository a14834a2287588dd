/*
 * Stands between a generator and its output sink and lets a batch of table rows through only when
 * every value in it is finite. Otherwise it works back from the value's position to its column,
 * source, distance and depth, and throws.
 */
#include "generators/finite_rows.hpp"

#include <cmath>
#include <string>

#include "base/errors.hpp"
#include "base/format.hpp"

namespace korva {

namespace {

// The first value of values[0 .. n) that is not finite, or n.
int first_not_finite(const double* values, int n) {
  // Returning n means that all values are finite; the caller compares against it.
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(values[k])) return k;
  return n;
}

} // namespace

void finite_rows::rows(int first, int count, const green_record* records, const explosion_record* explosion) {
  static constexpr const char* ten[10] = {"uz", "ur", "ut", "ezz", "err", "ett", "ezr", "ert", "ezt", "duz/dr"};
  static constexpr const char* seven[7] = {"uz", "ur", "ezz", "err", "ett", "ezr", "duz/dr"};
  const long long places = static_cast<long long>(count) * h_.nr;
  for (long long p = 0; p < places; ++p) {
    // Records lie depth by depth, with distance varying fastest.
    const green_record& rec = records[p];
    const struct {
      const char* source;
      const double* values;
      int n;
      const char* const* names;
    } sources[4] = {{"strike-slip", rec.ss, 10, ten},
                    {"dip-slip", rec.ds, 10, ten},
                    {"clvd", rec.cl, 7, seven},
                    {"explosion", explosion ? explosion[p].ex : nullptr, 7, seven}};
    for (const auto& s : sources) {
      // Without explosion records this entry is null and is skipped.
      if (!s.values) continue;
      const int k = first_not_finite(s.values, s.n);
      if (k == s.n) continue;
      // With nr = 5 and first = 4, p = 7 is distance index 2 and depth index 5.
      const int i = static_cast<int>(p % h_.nr), j = first + static_cast<int>(p / h_.nr);
      const double r = h_.rmin + i * ((h_.rmax - h_.rmin) / (h_.nr - 1));
      const double zs = h_.zsmin + j * ((h_.zsmax - h_.zsmin) / (h_.nzs - 1));
      throw io_error("the grid gives table values that are not finite numbers: " + std::string(s.names[k]) +
                     " of the " + s.source + " source at distance " + real_text(r, 6) + " m and source depth " +
                     real_text(zs, 6) + " m is " + real_text(s.values[k], 6) + " (observation depth " +
                     real_text(h_.zrec0, 6) +
                     " m); distances, depths and their steps must stay within what double precision evaluates");
    }
  }
  // Reached only after the whole batch has passed, so a bad value keeps back the good rows before
  // it in the same batch.
  out_.rows(first, count, records, explosion);
}

} // namespace korva
