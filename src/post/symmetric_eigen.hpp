#pragma once
// Eigenvalues and eigenvectors of a symmetric 3 x 3 tensor by the cyclic
// Jacobi method: plane rotations zero the off-diagonal terms one after the
// other until they are negligible. Each rotation is orthogonal to rounding,
// so the eigenvectors come out orthonormal and the eigenvalues accurate to a
// few units in the last place of the largest one, also when eigenvalues are
// equal or nearly so (where methods through the characteristic cubic lose
// half the digits). Convergence is quadratic; four to six sweeps suffice.

#include <array>

#include "post/plane.hpp"

namespace korva {

// A symmetric tensor in the tables' order: xx, yy, zz, xy, yz, zx.
using sym6 = std::array<double, 6>;

struct eigen_system {
  std::array<double, 3> values; // ascending: with tension positive, values[0] is the greatest compression
  std::array<vec3, 3> vectors;  // vectors[k] belongs to values[k]; orthonormal, right-handed
};

// Finite components expected; a non-finite one gives non-finite results.
// The same tensor always gives the same bits (no state, no threads).
eigen_system eigen_symmetric(const sym6& t);

} // namespace korva
