#pragma once
// The elastic constants of a homogeneous medium (or of one level of a layered
// one).

namespace korva {

struct medium {
  double lambda = 0; // Lame's first parameter, Pa
  double mu = 0;     // shear modulus, Pa
};

// No elastic solid has mu <= 0 or a bulk modulus lambda + 2 mu / 3 <= 0: the
// medium constant (lambda + mu) / (lambda + 2 mu) would then divide by zero or
// describe nothing physical.
inline bool is_elastic(const medium& m) { return m.mu > 0 && 3 * m.lambda + 2 * m.mu > 0; }

// The bulk modulus Ks = lambda + 2 mu / 3, Pa: the isotropic moment of one
// unit of volume change is Ks I.
inline double bulk_modulus(const medium& m) { return m.lambda + 2 * m.mu / 3; }

} // namespace korva
