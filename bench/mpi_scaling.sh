#!/usr/bin/env bash
# MPI strong scaling of korva-mpi on this machine: the same two runs on every
# layout of ranks x threads that fills the cores (1 x cores, ..., cores x 1),
# and on korva alone with all cores as the reference; each the fastest of
# two (KORVA_BENCH_REPEAT), as other work on the machine only slows a run.
# Each line of the result:
#   model ranks threads seconds cpu_seconds pairs same
# where ranks 0 is korva itself, cpu_seconds is the processor time of all
# processes (user and system), and same says whether the run's standard output
# and tables are byte-identical to korva's. Lines of model "launch" time the
# launcher starting and ending the ranks alone (korva-mpi --version).
#
#   bench/mpi_scaling.sh BUILD_DIR OUT_FILE
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
cores=$(nproc)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$build/korva-mpi" ] || { echo "no $build/korva-mpi: MPI was not found when building" >&2; exit 2; }
launcher=(mpirun --bind-to none)
[ "$(id -u)" -eq 0 ] && launcher+=(--allow-run-as-root)

cd "$work"
# Runs of 5 to 10 s on 15 cores, so that starting the ranks (about a second
# for 15 of them) is a small part. Homogeneous: 300 000 stations (600 x 500
# grid over 100 km) and 400 rectangles of every orientation. Layered: 160 000
# stations and a 20 x 8 km fault cut into 100 m patches (16 000 point
# sources) on tables of 301 distances and 41 depths.
python3 - <<'PY'
import random
random.seed(5)
rects = [f"{j + 1} 1.0 {random.uniform(-20000, 20000):.1f} {random.uniform(-20000, 20000):.1f} "
         f"{random.uniform(0, 5000):.1f} {random.uniform(1000, 5000):.1f} {random.uniform(1000, 4000):.1f} "
         f"{random.uniform(0, 360):.1f} {random.uniform(20, 90):.1f} {random.uniform(-180, 180):.1f}"
         for j in range(400)]
tables = "'out/'\n1 1 1 1\nd.dat s.dat t.dat u.dat\n"
open("hom.inp", "w").write("2\n600 -50000 50000\n500 -50000 50000\n" + tables + f"{len(rects)}\n" +
                           "\n".join(rects) + "\n0\n0.0 3e10 3e10\n")
open("lay.inp", "w").write("2\n400 -15000 15000\n400 -15000 15000\n" + tables +
                           "1\n1 1.0 -10000 -3000 1000 20000 8000 20 50 60\n1\n'grn/' ss.dat ds.dat cl.dat\n")
PY
"$build/korva-hsgrn" --lambda 3e10 --mu 3e10 --zrec 0 --r 0 30000 301 --zs 0 10000 41 --out grn >/dev/null
repeat=${KORVA_BENCH_REPEAT:-2}
# The fastest wall time of $repeat runs of the command after the file name
# (which receives the command's standard output), in seconds, and that run's
# processor time.
fastest() {
  local best="" cpu="" i t c output=$1
  shift
  for ((i = 0; i < repeat; i++)); do
    /usr/bin/time -f '%e %U %S' -o t "$@" > "$output"
    read -r t u k < t
    c=$(awk "BEGIN{print $u + $k}")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t cpu=$c; fi
  done
  echo "$best $cpu"
}
nps_line() { grep "the total number of point sources" "$1" | awk '{print $NF}'; }
: > "$out"
for model in hom lay; do
  mkdir -p out
  t=$(OMP_NUM_THREADS=$cores fastest one.out "$build/korva" $model.inp)
  cat out/*.dat > one.tables
  if [ $model = hom ]; then pairs=$((300000 * 400)); else pairs=$((160000 * $(nps_line one.out))); fi
  echo "$model 0 $cores $t $pairs yes" >> "$out"
  for ((ranks = 1; ranks <= cores; ranks++)); do
    ((cores % ranks == 0)) || continue
    threads=$((cores / ranks))
    rm -f out/*.dat
    t=$(fastest mpi.out "${launcher[@]}" -np $ranks -x OMP_NUM_THREADS=$threads "$build/korva-mpi" $model.inp)
    same=no
    cmp -s one.out mpi.out && cat out/*.dat | cmp -s - one.tables && same=yes
    echo "$model $ranks $threads $t $pairs $same" >> "$out"
  done
done
for ((ranks = 1; ranks <= cores; ranks++)); do
  ((cores % ranks == 0)) || continue
  echo "launch $ranks 1 $(fastest launch.out "${launcher[@]}" -np $ranks "$build/korva-mpi" --version) 0 yes" >> "$out"
done
