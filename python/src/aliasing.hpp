#pragma once
// The matrix of unit responses must not share memory with what it is
// computed from. The routes' threads write the stations of out while others
// still read the stations' coordinates: with x a view of out (x =
// out[:, 0, 0, 0]) a station's coordinate changes under the threads that
// read it, and every row may be wrong. And no two values of out may share a
// place (an array made with as_strided whose stations overlap), or threads
// write the same place with different values.
//
// The choice: x and y that share memory with out are copied before the
// computation starts (a copy of two columns of coordinates, small beside the
// matrix), so that the matrix is what the coordinates were when the call was
// made; an out whose own values overlap cannot hold the matrix and is refused
// with ValueError.

#include "arrays.hpp"

namespace korva::python {

// a itself, or a copy of it when its bytes may overlap those of out (None:
// a itself). Bounds are compared, as numpy.may_share_memory does: an input
// interleaved with out without sharing a value is copied too, harmlessly.
doubles apart_from(const doubles& a, const py::object& out);

// Refuses (ValueError) an out that addresses one place through two of its
// indices. Its axes must nest: sorted by the size of their strides, each
// step at least the span of all the smaller axes and a value beyond it, as
// any slice, transpose or memory map of an array whose values are apart has.
void refuse_overlapping_values(const py::array& out);

} // namespace korva::python
