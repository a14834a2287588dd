#pragma once
// The generators run into memory: their rows put into a green_tables value
// by the table format's row sink (tables/memory_tables.hpp), so that the
// tables serve the layered route without being written and read back.

#include "base/diagnostics.hpp"
#include "generators/earth_model.hpp"
#include "generators/stack_grn.hpp"
#include "tables/prepared_tables.hpp"

namespace korva {

// The tables of a homogeneous half-space (generators/halfspace.hpp) on the grid,
// medium and observation depth of h, on all cores. progress, when given, is
// told of the places computed (and may stop the computation, progress_sink).
// With explosion the tables hold the explosion source too. Either way they
// carry the source constants of their grid depths (tables/green_tables.hpp).
prepared_tables halfspace_tables(const green_header& h, progress_sink* progress = nullptr, bool explosion = false);

// The tables of a layered half-space (generators/stack_grn.hpp) on the grid and
// observation depth of grid, with lambda and mu of the layer at that depth.
// io_error when the model needs more wavenumbers than one depth may use;
// progress and the source constants as for halfspace_tables, the explosion
// with settings.explosion.
prepared_tables stack_tables(const earth_model& model, const green_header& grid, const stack_settings& settings,
                             progress_sink* progress = nullptr);

} // namespace korva
