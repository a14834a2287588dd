#include "generators/memory_runs.hpp"

#include "generators/halfspace.hpp"
#include "tables/memory_tables.hpp"

namespace korva {

prepared_tables halfspace_tables(const green_header& h, progress_sink* progress) {
  memory_tables out(h);
  halfspace_rows(h, out, progress);
  return out.take();
}

prepared_tables stack_tables(const earth_model& model, const green_header& grid, const stack_settings& settings,
                             progress_sink* progress) {
  const green_header h = stack_header(model, grid);
  check_green_grid(h);
  check_stack_grid(model, h, settings);
  memory_tables out(h);
  stack_rows(model, h, settings, out, progress);
  return out.take();
}

} // namespace korva
