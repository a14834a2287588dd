/*
 * Runs the half-space or the layered generator into a memory_tables sink, which receives the
 * source constants, then the rows, and hands over the result through take().
 */
#include "generators/memory_runs.hpp"

#include "generators/halfspace.hpp"
#include "tables/memory_tables.hpp"

namespace korva {

prepared_tables halfspace_tables(const green_header& h, progress_sink* progress, bool explosion) {
  memory_tables out(h, explosion);
  out.set_sources(halfspace_sources(h));
  halfspace_rows(h, out, progress, explosion);
  return out.take();
}

prepared_tables stack_tables(const earth_model& model, const green_header& grid, const stack_settings& settings,
                             progress_sink* progress) {
  const green_header h = stack_header(model, grid);
  check_green_grid(h);
  // Throws io_error for a depth needing too many wavenumbers, before any row is computed.
  check_stack_grid(model, h, settings);
  memory_tables out(h, settings.explosion);
  out.set_sources(stack_sources(model, h));
  stack_rows(model, h, settings, out, progress);
  return out.take();
}

} // namespace korva
