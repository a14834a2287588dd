/*
 * Hands a range of stations to the solver that fits the alternative held by the earth's model.
 */
#include "sequence/route.hpp"

#include "layered/superpose.hpp"
#include "okada/route.hpp"

namespace korva {

void compute(const earth& e, const stations& st, std::int64_t first, std::int64_t last, const results_view& out,
             diagnostics_sink& sink, progress_sink* progress) {
  if (const auto* h = std::get_if<homogeneous_earth>(&e.model)) {
    okada_route(h->rects, h->elastic, h->zrec0, st, first, last, out, sink, progress);
    return;
  }
  if (const auto* s = std::get_if<store_earth>(&e.model)) {
    store_superpose(s->tables->depths(), s->sources, s->mode, 0, st, first, last, out, {}, sink);
    return;
  }
  // Taken as the remaining alternative: std::get throws std::bad_variant_access if the model ever
  // holds a type without a branch above.
  const layered_earth& l = std::get<layered_earth>(e.model);
  superpose(l.tables, l.sources, st, first, last, out, sink, progress);
}

} // namespace korva
