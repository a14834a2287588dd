#!/usr/bin/env bash
# The limits of a run, each taken to completion: NRECMAX observation points in
# each of the three modes, NRECTMAX rectangles, NPSMAX point sources on the
# largest Green-function grid (10000 distances x 401 depths). For every run it
# prints the wall time, the peak resident memory (from /usr/bin/time -v), the
# thread count and the rate of source-point evaluations per second and core.
#
#   bench/limits.sh [path/to/korva]      (default: build/korva)
#
# The table set of the largest grid is about 1.6 GB of text, written by
# korva-hsgrn (or filled with placeholder values when it is not built) into
# the scratch directory (TMPDIR) and removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
korva=$(realpath "${1:-$root/build/korva}")
threads=${OMP_NUM_THREADS:-$(nproc)}
export OMP_NUM_THREADS=$threads
work=$(mktemp -d "${TMPDIR:-/tmp}/korva-limits.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir out

tail_records() { # $1: number of rectangles, $2: rectangle line, $3: earth model records
  printf "'out/'\n1 1 1 1\ndisp.dat strn.dat strs.dat tilt.dat\n%s\n" "$1"
  for ((j = 1; j <= $1; j++)); do echo "$j $2"; done
  printf '%s\n' "$3"
}
homogeneous=$'0\n0.0 3.0e10 3.0e10'
rect='1.0 -5000.0 -2000.0 1000.0 10000.0 8000.0 10.0 40.0 70.0'

printf '%-50s %8s %10s %12s %8s %14s\n' run seconds "peak MiB" evaluations threads "per s per core"
run() { # $1 label, $2 evaluations (points x sources)
  local log=time.log
  if ! echo in.inp | /usr/bin/time -v "$korva" >stdout.log 2>"$log"; then
    echo "$1: korva failed:" >&2
    tail -5 "$log" >&2
    exit 1
  fi
  grep -q "Successful computations" stdout.log || { echo "$1: no success banner" >&2; tail -8 stdout.log >&2; exit 1; }
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$log")
  awk -v l="$1" -v w="$wall" -v m="$rss" -v e="$2" -v t="$threads" \
    'BEGIN {printf "%-50s %8.2f %10d %12.3g %8d %14.3g\n", l, w, m, e, t, e / (w > 0 ? w : 1e-9) / t}'
}

# NRECMAX = 500000 points in each mode, one rectangle, all four tables. These
# runs are dominated by reading the points and writing 2 million table lines,
# so their rate says little about the kernels.
{ echo 0; echo 500000; awk 'BEGIN {for (i = 0; i < 500000; i++) printf "(%d.5, %d)\n", i % 1000 * 20 - 10000, int(i / 1000) * 40 - 10000}'
  tail_records 1 "$rect" "$homogeneous"; } >in.inp
run "list, nrec = NRECMAX" 500000
{ printf '1\n500000\n(-20000, -10000) (20000, 10000)\n'; tail_records 1 "$rect" "$homogeneous"; } >in.inp
run "profile, nrec = NRECMAX" 500000
{ printf '2\n1000 -20000 20000\n500 -10000 10000\n'; tail_records 1 "$rect" "$homogeneous"; } >in.inp
run "grid, nrec = NRECMAX" 500000

# NRECTMAX = 1000 rectangles on a 100 x 100 grid.
{ printf '2\n100 -20000 20000\n100 -20000 20000\n'; tail_records 1000 "$rect" "$homogeneous"; } >in.inp
run "nrect = NRECTMAX, 1e4 points" 1e7
# Both limits at once: 1000 rectangles at 500000 points (5e8 evaluations).
if [ "${KORVA_LIMITS_FULL:-0}" = 1 ]; then
  { printf '2\n1000 -20000 20000\n500 -10000 10000\n'; tail_records 1000 "$rect" "$homogeneous"; } >in.inp
  run "nrect = NRECTMAX, nrec = NRECMAX" 5e8
fi

# The largest Green-function grid: 10000 distances 10 m apart, 401 depths
# 100 m apart. A vertical rectangle of 10 km x 10 km is cut into patches of
# dr = 10 m in both directions: 1000 x 1000 = NPSMAX point sources.
mkdir grn
hsgrn=$(dirname "$korva")/korva-hsgrn
if [ -x "$hsgrn" ]; then
  # Tables of a homogeneous half-space, as korva-hsgrn writes them.
  "$hsgrn" --lambda 3.0e10 --mu 3.0e10 --zrec 0 --r 0 99990 10000 --zs 0 40000 401 --out grn >/dev/null
else
  # Placeholder values: only the size of the tables matters for this run.
  header='10000 0.0 99990.0 401 0.0 40000.0 0.0 3.0e10 3.0e10'
  ssrec=' -1.2345E-12 2.3456E-12 -3.4567E-13 4.5678E-16 -5.6789E-16 6.7890E-17 -7.8901E-17 8.9012E-17 -9.0123E-18 1.2345E-16'
  clrec=' -1.2345E-12 2.3456E-12 4.5678E-16 -5.6789E-16 6.7890E-17 -7.8901E-17 1.2345E-16'
  for t in ss ds cl; do
    rec=$ssrec; [ $t = cl ] && rec=$clrec
    { echo "# placeholder table of the largest grid"; echo "$header"; yes "$rec" | head -n 4010000; } >grn/$t.dat
  done
fi
{ printf '2\n10 -5000 5000\n10 -5000 5000\n'
  tail_records 1 '1.0 -5000.0 0.0 1000.0 10000.0 10000.0 0.0 90.0 0.0' $'1\n\'grn/\' ss.dat ds.dat cl.dat'; } >in.inp
run "layered, largest grid, NPSMAX sources, 100 points" 1e8
{ printf '2\n100 -5000 5000\n100 -5000 5000\n'
  tail_records 1 '1.0 -5000.0 0.0 1000.0 10000.0 10000.0 0.0 90.0 0.0' $'1\n\'grn/\' ss.dat ds.dat cl.dat'; } >in.inp
run "layered, largest grid, NPSMAX sources, 1e4 points" 1e10
