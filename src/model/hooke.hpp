#pragma once
// Stresses from strains by Hooke's law for an isotropic medium, formed only
// while the stress table is written (nothing stores them).

namespace korva {

// strain: exx, eyy, ezz, exy, eyz, ezx, tensor components (the shear strains
// are half the engineering shear angles, so no factor 1/2 enters).
// stress: Sxx, Syy, Szz, Sxy, Syz, Szx in Pa, with lambda and mu in Pa.
// On the free surface (free_surface true) the traction on horizontal planes
// vanishes: Szz, Syz and Szx are set to exactly 0 whatever the strains, which
// removes the rounding residue the routes leave there.
void stresses(const double strain[6], double lambda, double mu, bool free_surface, double stress[6]);

} // namespace korva
