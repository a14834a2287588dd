#!/bin/sh
# The layered example with a real crust, in one command from the project's root:
#   sh examples/layered-crust.sh
# korva-grn computes Green-function tables for the crust of examples/crust.mod
# at the surface (distances 0 to 60 km every 200 m, source depths 0 to 10 km
# every 100 m) into examples/results/grn-crust/, korva runs the layered route
# on the thrust of examples/grid.inp (examples/layered-crust.inp), and
# korva-plot draws the uplift with the horizontal displacements into
# examples/results/crust-uplift.png (when Python's numpy and matplotlib are
# there). `echo examples/grid.inp | build/korva` gives the same thrust in a
# homogeneous half-space for comparison. Set KORVA_BUILD to use another build
# directory.
set -e
build=${KORVA_BUILD:-build}
mkdir -p examples/results/grn-crust
"$build/korva-grn" examples/crust.mod --zrec 0 --r 0 60000 301 --zs 0 10000 101 \
  --out examples/results/grn-crust --names ss.grn ds.grn cl.grn
echo examples/layered-crust.inp | "$build/korva"
if [ -x tools/korva-plot ] && /usr/bin/python3 -c 'import numpy, matplotlib' 2>/dev/null; then
  tools/korva-plot --table examples/results/crust-disp.dat --input examples/layered-crust.inp \
    --title 'Thrust of grid.inp in the layered crust of crust.mod' --out examples/results/crust-uplift.png
fi
