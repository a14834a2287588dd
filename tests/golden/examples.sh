#!/bin/sh
# The bundled examples, run whole, against what tests/golden records of
# them: the sha256 of every result table, Green-function table and terminal
# transcript (examples.sha256) decides; one changed byte fails the check.
# On a failure the check shows where each differing file differs:
#   - a transcript (*.out), committed in full in transcripts/: its first
#     differing lines, recorded against found (diff -u);
#   - a table (*.dat, *.grn): the number of its lines that differ and the
#     line numbers and contents found of the first five, located by the
#     line checksums of lines.gz (the recorded lines are known by their
#     checksums only; the found line's X and Y name its point);
#   - a file written but not recorded, or recorded but not written.
# A change made on purpose is recorded with tests/golden/update.sh BUILD_DIR
# and explained in its commit.
#   usage: examples.sh BUILD_DIR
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

recorded="$here/examples.sha256"
if cmp -s "$recorded" examples.sha256; then
  echo "all $(wc -l < examples.sha256) files as recorded"
  exit 0
fi

# show_transcript FILE: the first differing lines of a transcript.
show_transcript() {
  if ! grep -q "  $1\$" "$recorded" ||
     [ "$(cd "$here/transcripts" && sha256sum "$1" 2> /dev/null)" != "$(grep "  $1\$" "$recorded")" ]; then
    echo "$1: tests/golden/transcripts/$1 is not the recorded transcript; run tests/golden/update.sh"
    return
  fi
  echo "$1: differs from the recorded transcript (first differences, - recorded, + found):"
  diff -u "$here/transcripts/$1" "$1" | sed -n '3,42p' | sed 's/^/    /'
}

# show_table FILE: the first five lines of a table whose checksums differ.
show_table() {
  gzip -dc "$here/lines.gz" | awk -v f="$1" '$1 == "==" { on = ($2 == f); next } on' > expected.lines
  if [ ! -s expected.lines ]; then
    echo "$1: no line checksums in tests/golden/lines.gz; run tests/golden/update.sh"
    return
  fi
  LC_ALL=C awk -v f="$1" "$line_hash_awk"'
    NR == FNR { want[FNR] = $1; n = FNR; next }
    {
      if (line_hash($0) != want[FNR]) {
        if (++bad <= 5) shown[bad] = sprintf("    line %d: %s", FNR, $0)
      }
      found = FNR
    }
    END {
      extra = found > n ? found - n : n - found
      head = f ": " bad + 0 " of its lines differ from the recorded ones"
      if (found != n) head = head sprintf(", and it has %d lines, not %d", found, n)
      if (bad == 0 && found == n) head = f ": every line has its recorded checksum: the files differ in a line end or the final newline"
      print head (bad > 0 ? "; the first as found:" : "")
      for (i = 1; i <= bad && i <= 5; i++) print shown[i]
    }' expected.lines "$1"
}

# Each file whose checksum differs, or that one side lacks, as "name kind".
awk 'NR == FNR { want[$2] = $1; next }
     !($2 in want) { print $2, "new"; next }
     want[$2] != $1 { print $2, "changed" }
     { delete want[$2] }
     END { for (f in want) print f, "missing" }' "$recorded" examples.sha256 | LC_ALL=C sort > differing
while read -r f kind; do
  case $kind:$f in
    missing:*) echo "$f: recorded, but the examples did not write it" ;;
    new:*) echo "$f: written by the examples, but not recorded" ;;
    *:*.out) show_transcript "$f" ;;
    *) show_table "$f" ;;
  esac
done < differing
echo "$(wc -l < differing) of the files differ from the ones recorded in tests/golden (examples.sha256)" >&2
exit 1
