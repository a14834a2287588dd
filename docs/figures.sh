#!/bin/sh
# Redraws the README's figures from the bundled examples, from the project's
# root after the build:
#   sh docs/figures.sh
# Set KORVA_BUILD to use another build directory.
set -e
build=${KORVA_BUILD:-build}
# korva-plot draws through the build's Python module, korva.plot.
export PYTHONPATH="$build/python"
for example in grid strike-slip; do
  echo "examples/$example.inp" | "$build/korva" > /dev/null
done
tools/korva-plot --table examples/results/grid-disp.dat --input examples/grid.inp \
  --size 1000x980 --dpi 120 --out docs/grid-uplift.png
tools/korva-plot --table examples/results/strike-slip-disp.dat --input examples/strike-slip.inp \
  --component Ux --size 1000x980 --dpi 120 --out docs/right-lateral.png \
  --title "Right-lateral fault striking north (strike 0, dip 90, rake 180): the east side moves south"
# The Coulomb map of the Python example (README: Python).
maps=$(mktemp -d)
/usr/bin/python3 examples/python-maps.py "$maps" > /dev/null
cp "$maps/python-coulomb.png" docs/python-coulomb.png
rm -rf "$maps"
