#pragma once
// The Green-function store of a layered half-space (tables/green_store.hpp):
// korva-grn's tables (generators/stack_grn.hpp) for a list of observation
// depths on one grid, with nodes on both sides of every interface in range,
// and beside each the remainder, the layered response less the homogeneous
// half-space of the observation layer's constants for the sources in that
// layer.
//
// Each observation node is computed as korva-grn --zrec at its depth would
// compute it (the same wavenumber grid and closed forms), so a node's full
// tables are the bits of that run's tables in memory; the source nodes an
// interface adds take the same rules. The upper node of an interface pair,
// the limit from above, is evaluated at the largest double below the
// interface, in the layer above (its values differ from the limit by
// rounding). The nodes are computed one after another, each on all cores in
// a fixed order, so the values do not depend on the number of threads.

#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "generators/earth_model.hpp"
#include "generators/stack_grn.hpp"
#include "tables/green_store.hpp"

namespace korva {

struct store_request {
  std::vector<double> zrec; // observation depths, m, increasing, >= 0
  green_header grid;        // the distances and the regular source depths (zrec0, lambda, mu unused)
  std::string model_text;   // the model file's text, recorded in the store
  std::string command;      // the command line, recorded in the store
};

// The store's nodes, grid and records without values (full and remainder
// empty). io_error when a node needs more wavenumbers than a depth may use.
green_store store_layout(const earth_model& model, const store_request& request, const stack_settings& settings);

// Observation node k of layout: its full and remainder places (node_stride()
// doubles each, zero on entry). progress advances by one per place.
void store_node_tables(const earth_model& model, const green_store& layout, int k, const stack_settings& settings,
                       double* full, double* remainder, progress_sink* progress = nullptr);

// The whole store in memory.
green_store compute_green_store(const earth_model& model, const store_request& request, const stack_settings& settings,
                                progress_sink* progress = nullptr);

// The store written to path node by node (tables/store_file.hpp), holding
// one node in memory at a time.
void write_green_store_file(const earth_model& model, const store_request& request, const stack_settings& settings,
                            const std::string& path, progress_sink* progress = nullptr);

} // namespace korva
