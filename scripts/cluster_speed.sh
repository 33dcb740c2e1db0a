#!/usr/bin/env bash
# Two ranks of one thread against one rank of one thread: an exact stats run on the lattice,
# pelmora-sim --threads 1 and mpirun -np 2 pelmora-sim-mpi --threads 1 taken in turn, ROUNDS
# times each. Prints every run's wall-clock and CPU time of the whole process and the flights'
# seconds of its report, then the medians and their ratios. On a machine that others share the
# wall-clock ratio says little (two processes get two shares of a crowded machine); the CPU
# time says what the two ranks cost together. PHASES restricts the exact set (61..300 is
# all of it; the default, a tenth, keeps a round near a minute on this machine).
# Usage: cluster_speed.sh BUILD_DIR [PHASES] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:?usage: cluster_speed.sh BUILD_DIR [PHASES] [ROUNDS]}")
phases="${2:-61..84}"
rounds="${3:-3}"
cd "$(dirname "$0")/.."
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
args=(stats --exact --phases "$phases" --layout tests/data/lattice.dat --threads 1 --json)
out=$(mktemp)
trap 'rm -f "$out" "$out.time"' EXIT

# One run: the wall-clock and CPU seconds of the whole process (mpirun's ranks included), and
# the report's seconds.
measure() {
  /usr/bin/time -f "%e %U %S" -o "$out.time" "$@" > "$out"
  python3 -c "import json, sys; w, u, s = open(sys.argv[2]).read().split()[-3:]; \
print(w, f'{float(u) + float(s):.2f}', json.load(open(sys.argv[1]))['seconds'])" "$out" "$out.time"
}

one=()
two=()
for r in $(seq "$rounds"); do
  one+=("$(measure "$build/tools/pelmora-sim" "${args[@]}")")
  two+=("$(measure mpirun --mca pml ob1 -np 2 "$build/cluster/pelmora-sim-mpi" "${args[@]}")")
  echo "round $r: 1 rank ${one[-1]}   2 ranks ${two[-1]}   (wall, CPU, flights: s)"
done
python3 - "${#one[@]}" "${one[@]}" "${two[@]}" <<'EOF'
import statistics, sys
n = int(sys.argv[1])
runs = [tuple(map(float, r.split())) for r in sys.argv[2:]]
one, two = runs[:n], runs[n:]
med = lambda rs, i: statistics.median(r[i] for r in rs)
for i, what in ((0, "whole process, wall clock"), (2, "flights (the report's seconds)")):
    print(f"{what}: 1 rank {med(one, i):.2f} s, 2 ranks {med(two, i):.2f} s, {med(one, i) / med(two, i):.2f} times faster")
print(f"CPU, whole process: 1 rank {med(one, 1):.2f} s, 2 ranks {med(two, 1):.2f} s together "
      f"({med(two, 1) / med(one, 1):.2f} times as much)")
EOF
