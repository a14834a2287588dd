/*
 * Applies Hooke's law component by component.
 */
#include "model/hooke.hpp"

namespace korva {

void stresses(const double strain[6], double lambda, double mu, bool free_surface, double stress[6]) {
  // With lambda = mu = 3e10 and exx = 1e-6 alone this is 3e4, so Sxx = 9e4 and, off the surface,
  // Syy = Szz = 3e4.
  const double dilatation_lambda = (strain[0] + strain[1] + strain[2]) * lambda;
  const double mu2 = mu + mu;
  stress[0] = mu2 * strain[0] + dilatation_lambda;
  stress[1] = mu2 * strain[1] + dilatation_lambda;
  stress[2] = mu2 * strain[2] + dilatation_lambda;
  stress[3] = mu2 * strain[3];
  stress[4] = mu2 * strain[4];
  stress[5] = mu2 * strain[5];
  if (free_surface) {
    stress[2] = 0.0;
    stress[4] = 0.0;
    stress[5] = 0.0;
  }
}

} // namespace korva
