/*
 * Hands the rows of a point-source array to a callback one at a time, after checking them. The
 * source kind picks a column count and column names, and these drive the shape check, the error
 * messages and the step from row to row. Turning a tensor row into a moment tensor is a separate
 * call for the callback to make.
 */
#include "point_rows.hpp"

#include <span>
#include <string>

#include "base/errors.hpp"

namespace korva::python {

namespace {

struct row_format {
  int columns;
  const char* const* names;
};

// The name arrays are static, so the pointer in the returned row_format stays valid after the
// call.
row_format format_of(point_kind kind, bool rtp) {
  static const char* const tensor_names[9] = {"x", "y", "depth", "Mxx", "Myy", "Mzz", "Mxy", "Myz", "Mzx"};
  static const char* const rtp_names[9] = {"x", "y", "depth", "Mrr", "Mtt", "Mpp", "Mrt", "Mrp", "Mtp"};
  static const char* const mogi_names[4] = {"x", "y", "depth", "dV"};
  static const char* const opening_names[6] = {"x", "y", "depth", "potency", "strike", "dip"};
  switch (kind) {
  case point_kind::tensor: return {9, rtp ? rtp_names : tensor_names};
  case point_kind::mogi: return {4, mogi_names};
  case point_kind::opening: break;
  }
  // Openings share this return with any value outside the enum, such as an integer cast to
  // point_kind.
  return {6, opening_names};
}

} // namespace

void for_each_point_row(const contiguous_doubles& sources, point_kind kind, bool rtp,
                        const std::function<void(const double*, std::size_t)>& each) {
  const row_format f = format_of(kind, rtp);
  if (sources.ndim() != 2 || sources.shape(1) != f.columns) {
    std::string columns;
    for (int c = 0; c < f.columns; ++c) columns += (c ? ", " : "") + std::string(f.names[c]);
    refuse("sources must have the shape (n, " + std::to_string(f.columns) + "): " + columns + " per row");
  }
  // v advances by a whole row per step, which relies on the array being contiguous and on the
  // column count checked above.
  const double* v = sources.data();
  for (py::ssize_t j = 0; j < sources.shape(0); ++j, v += f.columns) {
    const auto index = static_cast<std::size_t>(j);
    // Only the check stands inside the try, so an exception thrown by each passes on unchanged.
    // Rows before a refused one have already been handed over.
    try {
      check_point_source(std::span<const double>(v, static_cast<std::size_t>(f.columns)),
                         std::span<const char* const>(f.names, static_cast<std::size_t>(f.columns)), index);
    } catch (const stop_error& e) {
      refuse("sources[" + std::to_string(j) + "]: " + e.what());
    }
    each(v, index);
  }
}

// Columns 3 to 8 hold the six components; rtp must be the flag the row was checked with, since it
// alone decides how they are read.
moment_tensor tensor_of_row(const double* v, bool rtp) {
  return rtp ? from_rtp(v[3], v[4], v[5], v[6], v[7], v[8]) : moment_tensor{v[3], v[4], v[5], v[6], v[7], v[8]};
}

} // namespace korva::python
