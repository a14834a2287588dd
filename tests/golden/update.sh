#!/bin/sh
# Records what the bundled examples write now as the expected output of
# examples.sh: the checksums of all files, the transcripts in full and the
# line checksums of the tables (lib.sh says what each is for). Run it after
# a change of the examples' output made on purpose, look at what
# `git diff tests/golden` shows, and explain the change in its commit.
#   usage: tests/golden/update.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
# shellcheck source=tests/golden/lib.sh
. "$here/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
run_examples "$build" "$source"

rm -f "$here"/transcripts/*.out
mkdir -p "$here/transcripts"
: > lines
while read -r _ f; do
  case $f in
    *.out) cp "$f" "$here/transcripts/$f" ;;
    *) { echo "== $f"; line_sums "$f"; } >> lines ;;
  esac
done < examples.sha256
# -n: no name or time stamp, so that the same lines give the same bytes.
gzip -n -9 < lines > "$here/lines.gz"
cp examples.sha256 "$here/examples.sha256"
echo "recorded $(wc -l < examples.sha256) files in tests/golden (examples.sha256, transcripts/, lines.gz)"
