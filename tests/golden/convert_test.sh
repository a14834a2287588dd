#!/bin/sh
# korva --convert of each bundled example, run as the problem file it
# prints, writes the example's tables byte for byte: the same stations, the
# same rectangles and the same earth model, in the shortest exact form of
# every number.
#   usage: convert_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p examples/results/grn
cp "$source"/examples/*.inp examples/
"$build/korva-hsgrn" --lambda 3.0e10 --mu 3.0e10 --zrec 0 --r 0 60000 121 --zs 0 20000 41 \
  --out examples/results/grn --names ss.grn ds.grn cl.grn > /dev/null 2>&1
mkdir -p examples/results/grn-crust
cp "$source"/examples/crust.mod examples/
"$build/korva-grn" examples/crust.mod --zrec 0 --r 0 60000 301 --zs 0 10000 101 \
  --out examples/results/grn-crust --names ss.grn ds.grn cl.grn > /dev/null 2>&1
failed=0
for name in grid profile stations strike-slip coulomb layered layered-crust; do
  "$build/korva" --quiet "examples/$name.inp" > /dev/null 2>&1
  mkdir -p "expected/$name"
  for f in examples/results/*.dat; do mv "$f" "expected/$name/"; done
  "$build/korva" --convert "examples/$name.inp" > "$name.toml"
  "$build/korva" "$name.toml" 2> "$name.err" || { echo "$name: the converted problem file failed:"; cat "$name.err"; failed=1; continue; }
  for f in "expected/$name"/*.dat; do
    table=examples/results/$(basename "$f")
    if ! cmp -s "$f" "$table"; then
      echo "$name: $(basename "$f") differs from the input file's table"
      failed=1
    fi
    rm -f "$table"
  done
  echo "$name: $(ls "expected/$name" | wc -l) tables byte for byte"
done
exit $failed
