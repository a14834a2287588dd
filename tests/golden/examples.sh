#!/bin/sh
# The bundled examples, run whole, against the checksums of their result
# tables, Green-function tables and terminal transcripts in examples.sha256.
# Any change of a byte shows; a change made on purpose is recorded with
#   tests/golden/examples.sh BUILD_DIR update
# and explained in its commit.
#   usage: examples.sh BUILD_DIR [update]
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/examples/results"
cp "$source"/examples/*.inp "$source"/examples/*.sh "$work/examples/"
cd "$work"
for name in grid profile stations; do
  echo "examples/$name.inp" | "$build/korva" > "$name.out" 2>&1
done
KORVA_BUILD="$build" sh examples/layered.sh > layered.out 2>&1

sums="$work/examples.sha256"
find . -type f \( -name '*.dat' -o -name '*.grn' -o -name '*.out' \) | sed 's#^\./##' | LC_ALL=C sort |
  while read -r f; do sha256sum "$f"; done > "$sums"

if [ "${2:-}" = update ]; then
  cp "$sums" "$here/examples.sha256"
  echo "recorded $(wc -l < "$sums") checksums in tests/golden/examples.sha256"
  exit 0
fi
if ! diff -u "$here/examples.sha256" "$sums"; then
  echo "the files marked above differ from the recorded ones (tests/golden/examples.sha256)" >&2
  exit 1
fi
echo "all $(wc -l < "$sums") files as recorded"
