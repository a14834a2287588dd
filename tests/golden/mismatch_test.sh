#!/bin/sh
# The golden check's report of a mismatch: examples.sh run with a korva that
# spoils its outputs in known ways must fail and name each spoilt file with
# what is wrong in it (the changed lines of a table by number, a transcript
# line against line, a missing line, a missing final newline, a file too
# many or too few).
#   usage: mismatch_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT

for program in korva-hsgrn korva-grn; do
  ln -s "$build/$program" "$fake/$program"
done
cat > "$fake/korva" <<SCRIPT
#!/bin/sh
# korva, then its outputs spoilt according to the input file it was given.
read -r name
echo "\$name" | "$build/korva"
r=examples/results
spoil() { sed "\$2" "\$1" > "\$1.new" && mv "\$1.new" "\$1"; }
case \$name in
  examples/grid.inp)
    spoil \$r/grid-disp.dat '17s/E/D/; 9000,9009s/0/1/g'
    echo " an extra line of the transcript" ;;
  examples/profile.inp)
    spoil \$r/profile-tilt.dat '\$d'
    touch \$r/extra.dat ;;
  examples/stations.inp)
    printf '%s' "\$(cat \$r/stations-disp.dat)" > \$r/stations-disp.dat
    rm \$r/stations-strs.dat ;;
esac
SCRIPT
chmod +x "$fake/korva"

status=0
sh "$here/examples.sh" "$fake" > "$fake/report" 2>&1 || status=$?
cat "$fake/report"
fail() {
  echo "mismatch_test.sh: $1" >&2
  exit 1
}
[ "$status" = 1 ] || fail "examples.sh exited with status $status on spoilt outputs, not 1"
expect() {
  grep -qF -e "$1" "$fake/report" || fail "the report lacks the line: $1"
}
expect "examples/results/grid-disp.dat: 11 of its lines differ from the recorded ones; the first as found:"
expect "    line 17: "
expect "    line 9003: "
! grep -qF "    line 9004: " "$fake/report" || fail "more than the first five changed lines of a table shown"
expect "grid.out: differs from the recorded transcript (first differences, - recorded, + found):"
expect "    + an extra line of the transcript"
expect "examples/results/profile-tilt.dat: 0 of its lines differ from the recorded ones, and it has 403 lines, not 404"
expect "examples/results/stations-disp.dat: every line has its recorded checksum: the files differ in a line end or the final newline"
expect "examples/results/extra.dat: written by the examples, but not recorded"
expect "examples/results/stations-strs.dat: recorded, but the examples did not write it"
expect "6 of the files differ from the ones recorded in tests/golden (examples.sha256)"
# The line numbers go with the contents found there.
grep -q '^    line 17: .*D' "$fake/report" || fail "line 17 is not shown as found (with its D)"
echo "mismatch_test.sh: every spoilt file reported"
