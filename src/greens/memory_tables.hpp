#pragma once
// Green-function tables computed into memory instead of files: a row sink
// that puts each record where read_green_tables puts a file's values, so that
// the tables of a generator serve the layered route without being written
// and read back. The values are the generator's own, unrounded (the files
// carry nine significant digits). As after reading, the zero-distance
// substitution is left to the caller.

#include "greens/earth_model.hpp"
#include "greens/green_rows.hpp"
#include "greens/green_tables.hpp"
#include "greens/layered_grn.hpp"

namespace korva {

class memory_tables final : public green_row_sink {
public:
  // Storage for the grid of h, checked as the reader checks it
  // (check_green_grid); the steps as the reader forms them.
  explicit memory_tables(const green_header& h);
  void rows(int first, int count, const green_record* records) override;
  green_tables take() { return std::move(g_); }

private:
  green_tables g_;
};

// The tables of a homogeneous half-space (greens/halfspace.hpp) on the grid,
// medium and observation depth of h, on all cores. progress, when given, is
// told of the places computed (and may stop the computation, progress_sink).
green_tables halfspace_tables(const green_header& h, progress_sink* progress = nullptr);

// The tables of a layered half-space (greens/layered_grn.hpp) on the grid and
// observation depth of grid, with lambda and mu of the layer at that depth.
// io_error when the model needs more wavenumbers than one depth may use;
// progress as for halfspace_tables.
green_tables layered_tables(const earth_model& model, const green_header& grid, const layered_settings& settings,
                            progress_sink* progress = nullptr);

} // namespace korva
