#!/bin/sh
# The layered example in one command, from the project's root:
#   sh examples/layered.sh
# Writes small Green-function tables of a homogeneous half-space (lambda = mu =
# 3e10 Pa, observation plane at the surface, distances 0 to 60 km and source
# depths 0 to 20 km every 500 m) with korva-hsgrn, then runs korva on
# examples/layered.inp. Set KORVA_BUILD to use another build directory.
set -e
build=${KORVA_BUILD:-build}
mkdir -p examples/results/grn
"$build/korva-hsgrn" --lambda 3.0e10 --mu 3.0e10 --zrec 0 \
  --r 0 60000 121 --zs 0 20000 41 \
  --out examples/results/grn --names ss.grn ds.grn cl.grn
echo examples/layered.inp | "$build/korva"
