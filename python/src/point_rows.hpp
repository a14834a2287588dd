#pragma once
// The rows of point sources a caller hands in, one kind per call, for the
// homogeneous and the layered model alike: their columns, the check of their
// shape and of every row (okada/point_sources.hpp: each value finite, the
// depth above 0), and the moment tensor of a tensor row.

#include <cstddef>
#include <functional>

#include "arrays.hpp"

#include "okada/point_sources.hpp"

namespace korva::python {

// 0 moment tensors (x, y, depth, Mxx, Myy, Mzz, Mxy, Myz, Mzx; with rtp the
// catalogue's Mrr, Mtt, Mpp, Mrt, Mrp, Mtp), 1 Mogi sources (x, y, depth,
// dV), 2 point openings (x, y, depth, potency, strike, dip).
enum class point_kind { tensor = 0, mogi = 1, opening = 2 };

// Calls each(values, index) for every row of sources, in order, once its
// shape and the row are checked; ValueError naming the row and the value
// otherwise.
void for_each_point_row(const contiguous_doubles& sources, point_kind kind, bool rtp,
                        const std::function<void(const double*, std::size_t)>& each);

// The moment tensor of a tensor row, N m, in x north, y east, z down.
moment_tensor tensor_of_row(const double* v, bool rtp);

} // namespace korva::python
