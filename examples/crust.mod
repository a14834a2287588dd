# korva-grn earth model: a continental crust, soft sediments over two crustal
# layers over the mantle. examples/layered-crust.sh computes Green-function
# tables for it and runs the layered route on the thrust of examples/grid.inp.
#
# One line per layer: the depth of its top (m), the P and S wave speeds (m/s)
# and the density (kg/m^3). Tops increase strictly from 0; the last line is the
# half-space below everything else. The elastic constants follow as
# lambda = rho (vp^2 - 2 vs^2) and mu = rho vs^2, and a depth exactly on an
# interface belongs to the layer below it. '#' starts a comment, also after
# the four values of a line; blank lines are skipped.
#
# top_m   vp_m/s  vs_m/s  rho_kg/m^3
      0    3000    1600    2200     # sediments: mu = 5.6 GPa
   2000    5800    3350    2700     # upper crust: mu = 30 GPa
  15000    6500    3750    2900     # lower crust: mu = 41 GPa
  30000    8000    4500    3300     # mantle (half-space): mu = 67 GPa
