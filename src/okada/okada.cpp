#include "okada/okada.hpp"

namespace korva {

// Placeholder until the route is built.
void okada(int, int, int nrec, int nrecmax, double, double, const double*, const double*, const double*,
           const double*, const double*, const double*, const double*, const double*, const double*,
           const double*, const double*, double, double* disp, double* strn, double* tilt) {
  for (int i = 0; i < nrec; ++i) {
    for (int k = 0; k < 3; ++k) disp[k * nrecmax + i] = 0;
    for (int k = 0; k < 6; ++k) strn[k * nrecmax + i] = 0;
    for (int k = 0; k < 2; ++k) tilt[k * nrecmax + i] = 0;
  }
}

} // namespace korva
