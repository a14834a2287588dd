// One evaluation of the finite source through the installed headers and
// library: Okada's (1985) check case 2 (a rectangle 3 long and 2 wide, dip
// 70 degrees, its deep corner at depth 4, unit strike-slip, lambda = mu), at
// the surface point (2, 3). The paper prints ux, uy, uz = -8.689e-03,
// -4.298e-03, -2.747e-03; this prints the same three to four figures.
#include <cstdio>

#include "okada/dc3d.hpp"
#include "okada/dccon.hpp"

int main() {
  const float alpha = 2.0f / 3.0f;
  const float dip = 70;
  korva::dc3d_scratch w;
  korva::dccon0(alpha, dip, w.c0);
  korva::out12 u{};
  int iret = 0;
  korva::dc3d(w, 2, 3, 0, 4, 0, 3, 0, 2, 1, 0, 0, u, iret);
  std::printf("%.3e %.3e %.3e %d\n", static_cast<double>(u[0]), static_cast<double>(u[1]), static_cast<double>(u[2]),
              iret);
  return iret;
}
