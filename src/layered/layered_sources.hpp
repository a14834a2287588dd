#pragma once
// Point sources of any kind for the layered route: moment tensors, Mogi
// sources and point openings turned into the superposition's weights
// (layered/point_weights.hpp) with the tables' source constants, and the
// checks that refuse what the tables cannot represent.
//
// A source is named by its place in its list ("source 3", counted from 1).
// Refused (stop_error, nothing computed):
//   - a moment tensor or a Mogi source when the tables came without their
//     source constants (a moment in N m has no potency without mu there);
//   - a moment tensor whose trace is more than rounding (|tr M| > 1e-3 of
//     its Frobenius norm), a Mogi source or an opening, when the tables have
//     no explosion table.
// A moment tensor whose trace is rounding has it dropped, with a note to the
// sink naming the source and the trace.

#include <cstddef>
#include <span>

#include "base/diagnostics.hpp"
#include "model/point_sources.hpp"
#include "model/rectangle.hpp"
#include "okada/point_sources.hpp"
#include "tables/green_tables.hpp"

namespace korva {

void add_layered_tensor(double x, double y, double depth, const moment_tensor& m, const green_tables& g,
                        std::size_t index, point_sources& out, diagnostics_sink& sink);
void add_layered_mogi(double x, double y, double depth, double dv, const green_tables& g, std::size_t index,
                      point_sources& out);
void add_layered_opening(double x, double y, double depth, double p, double strike, double dip, const green_tables& g,
                         std::size_t index, point_sources& out);

// Rectangles that open need the explosion table: stop_error naming the
// first that opens when g has none.
void check_rectangle_openings(std::span<const rectangle> rects, const green_tables& g);

} // namespace korva
