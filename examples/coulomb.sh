#!/bin/sh
# Coulomb stress change of the thrust of examples/grid.inp at 5 km depth, in
# one command from the project's root:
#   sh examples/coulomb.sh
# Runs korva on examples/coulomb.inp (the stress table, for reference and
# pictures), then korva-coulomb on the same input file at full precision:
#   - on receiver thrusts parallel to the source (strike 0, dip 30, rake 90),
#     friction 0.4, Skempton's coefficient 0.5: examples/results/coulomb-cfs.dat;
#   - on the optimal planes of a regional thrust regime (greatest compression
#     east-west, 10 MPa; 5 MPa north-south; none vertical, all relative to the
#     lithostatic pressure) plus the change: examples/results/coulomb-optimal.dat.
# Set KORVA_BUILD to use another build directory.
set -e
build=${KORVA_BUILD:-build}
mkdir -p examples/results
echo examples/coulomb.inp | "$build/korva"
"$build/korva-coulomb" --input examples/coulomb.inp --receiver 0 30 90 --friction 0.4 --skempton 0.5 \
  --out examples/results/coulomb-cfs.dat
"$build/korva-coulomb" --input examples/coulomb.inp --regional -5e6 -1e7 0 0 0 0 --friction 0.4 --skempton 0.5 \
  --out examples/results/coulomb-optimal.dat
