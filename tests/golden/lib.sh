# shellcheck shell=sh
# Shared by examples.sh (the check) and update.sh (the record); sourced, not run.
#
# What is recorded, in tests/golden/:
#   examples.sha256  the sha256 of every file the examples write: the truth
#                    of the check, one changed byte anywhere fails it;
#   transcripts/     the terminal transcripts (*.out) in full, a few kB, so
#                    that a changed transcript is shown line against line;
#   lines.gz         for each table (*.dat, *.grn), a checksum of each of its
#                    lines, so that a changed table of 10^4 lines can be shown
#                    by the numbers and contents of its first changed lines
#                    without committing megabytes of tables.
# The line checksums only locate differences; whether a file is as recorded
# is always decided by its sha256.

# run_examples BUILD_DIR SOURCE_DIR: runs the bundled examples in the
# working directory as the README runs them, each transcript into NAME.out,
# and lists the files they write, with their sha256, in examples.sha256.
run_examples() {
  mkdir -p examples/results
  cp "$2"/examples/*.inp "$2"/examples/*.sh examples/
  for name in grid profile stations; do
    echo "examples/$name.inp" | "$1/korva" > "$name.out" 2>&1
  done
  KORVA_BUILD="$1" sh examples/layered.sh > layered.out 2>&1
  find . -type f \( -name '*.dat' -o -name '*.grn' -o -name '*.out' \) | sed 's#^\./##' | LC_ALL=C sort |
    while read -r f; do sha256sum "$f"; done > examples.sha256
}

# The checksum of a line: a polynomial hash of its bytes modulo the prime
# 65521, exact in awk's doubles, written as four hex digits (two bytes a
# line keep lines.gz near 180 kB for the 67 000 lines of the examples).
# Modulo a prime a line with one changed byte always gets another checksum;
# other changes keep it with a chance of 1 in 65 521, which at worst hides
# that line from the listing, never from the check.
line_hash_awk='
BEGIN { for (i = 1; i < 256; i++) code[sprintf("%c", i)] = i }
function line_hash(s,    h, i, n) {
  h = 0
  n = length(s)
  for (i = 1; i <= n; i++) h = (h * 65599 + code[substr(s, i, 1)] + 1) % 65521
  return sprintf("%04x", h)
}'

# line_sums FILE: the checksum of each line of FILE, one a line.
line_sums() {
  LC_ALL=C awk "$line_hash_awk"'{ print line_hash($0) }' "$1"
}
