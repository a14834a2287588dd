/*
 * Compares the bytes that numpy arrays span, to keep inputs apart from an output and the output's
 * values apart from one another. An input whose range meets the output's is replaced by a copy,
 * while an output that fails the nesting test on its strides is refused. Both work from shapes and
 * strides alone and read no values.
 */
#include "aliasing.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace korva::python {

namespace {

// The lowest and one past the highest byte an array's values take; empty for
// an array without values.
std::pair<std::uintptr_t, std::uintptr_t> byte_bounds(const py::array& a) {
  const auto base = reinterpret_cast<std::uintptr_t>(a.data());
  std::intptr_t low = 0, high = 0;
  for (py::ssize_t k = 0; k < a.ndim(); ++k) {
    if (a.shape(k) == 0) return {base, base};
    // A negative stride reaches below the base: four doubles at stride -8 give low = -24 and high
    // = 0.
    const std::intptr_t span = static_cast<std::intptr_t>(a.strides(k)) * (a.shape(k) - 1);
    (span < 0 ? low : high) += span;
  }
  return {base + static_cast<std::uintptr_t>(low),
          base + static_cast<std::uintptr_t>(high) + static_cast<std::uintptr_t>(a.itemsize())};
}

std::string listed(const py::array& a, bool strides) {
  std::string text = "(";
  for (py::ssize_t k = 0; k < a.ndim(); ++k)
    text += (k ? ", " : "") + std::to_string(strides ? a.strides(k) : a.shape(k));
  return text + (a.ndim() == 1 ? ",)" : ")");
}

} // namespace

doubles apart_from(const doubles& a, const py::object& out) {
  if (out.is_none() || !py::isinstance<py::array>(out)) return a;
  const auto [a_low, a_high] = byte_bounds(a);
  const auto [o_low, o_high] = byte_bounds(py::reinterpret_borrow<py::array>(out));
  // The ranges are half-open, so arrays that merely touch pass. Empty ranges are tested first
  // because their base may lie inside the other range.
  if (a_low == a_high || o_low == o_high || a_high <= o_low || o_high <= a_low) return a;
  return doubles(py::array(a.attr("copy")()));
}

void refuse_overlapping_values(const py::array& out) {
  std::vector<std::pair<py::ssize_t, py::ssize_t>> axes; // |stride|, shape
  for (py::ssize_t k = 0; k < out.ndim(); ++k)
    if (out.shape(k) > 1) axes.emplace_back(std::abs(out.strides(k)), out.shape(k));
  std::sort(axes.begin(), axes.end());
  py::ssize_t span = 0; // of the smaller axes, in bytes
  for (const auto& [stride, count] : axes) {
    // Shape (3, 4) with strides (32, 8) passes, as 32 >= 24 + 8; a row stride of 24 would be
    // refused.
    if (stride < span + out.itemsize())
      refuse("out holds values that overlap one another (shape " + listed(out, false) + ", strides " +
             listed(out, true) +
             " bytes): each station, rectangle, slip and component needs a place of its own, as a new array, "
             "a memory map or a slice of one gives");
    span += stride * (count - 1);
  }
}

} // namespace korva::python
