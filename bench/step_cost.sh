#!/usr/bin/env bash
# What a one-thread stats frame costs, two ways.
#   step_cost.sh ratio [BUILD] [CPU] [ROUNDS]
#     Whole `pelmora-sim stats --threads 1 --balls 20000` processes against the floor, pinned to
#     one core and interleaved: per board and round, the floor's ns a frame from stats_bench
#     (BM_StatsFrameOverFloor), then the process; the ratio is the JSON's seconds over balls times
#     mean frames, over that floor. Take it on a quiet machine (see `uptime`): the load of other
#     processes sharing the core shows in every figure.
#   step_cost.sh instructions [BUILD]
#     Instructions per frame of `stats --threads 1 --balls 2000` under callgrind, whole process and
#     the step alone (stepBall, inclusive), with the branch misses of its simple predictor. These do
#     not move with the load; they take about a minute.
# BUILD defaults to build, CPU to 1, ROUNDS to 5.
set -euo pipefail
mode="${1:?usage: step_cost.sh ratio|instructions [BUILD] [CPU] [ROUNDS]}"
build="${2:-build}"
cpu="${3:-1}"
rounds="${4:-5}"
src="$(cd "$(dirname "$0")/.." && pwd)"
sim="$build/tools/pelmora-sim"
bench="$build/bench/stats_bench"
boards=(layouts/classic.dat tests/data/lattice.dat layouts/default.dat layouts/funnel.dat layouts/sparse.dat)
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

case "$mode" in
ratio)
    echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load: $(cut -d' ' -f1-3 /proc/loadavg); core $cpu"
    printf '%-24s %5s %10s %10s %7s\n' board round floor_ns frame_ns ratio
    for round in $(seq 1 "$rounds"); do
        for i in "${!boards[@]}"; do
            board="${boards[$i]}"
            floor=$(taskset -c "$cpu" "$bench" --benchmark_filter="BM_StatsFrameOverFloor/$i/" 2>/dev/null |
                grep -o 'floor_ns=[0-9.]*' | cut -d= -f2)
            taskset -c "$cpu" "$sim" stats --threads 1 --balls 20000 --json --layout "$src/$board" >"$tmp/run.json"
            /usr/bin/python3 - "$tmp/run.json" "$floor" "$board" "$round" <<'EOF'
import json, sys
run = json.load(open(sys.argv[1]))
floor = float(sys.argv[2])
frame = run["seconds"] * 1e9 / (run["balls"] * run["frames"]["mean"])
print("%-24s %5s %10.1f %10.1f %7.2f" % (sys.argv[3], sys.argv[4], floor, frame, frame / floor))
EOF
        done
    done
    ;;
instructions)
    printf '%-24s %12s %12s %16s\n' board Ir/frame step_Ir/frame branch_misses/frame
    for board in "${boards[@]}"; do
        out="$tmp/$(basename "$board").out"
        valgrind --tool=callgrind --branch-sim=yes --callgrind-out-file="$out" "$sim" stats --threads 1 \
            --balls 2000 --json --layout "$src/$board" >"$tmp/run.json" 2>"$tmp/err"
        step=$(callgrind_annotate --inclusive=yes "$out" | awk '/fast_step.cpp:pel::stepBall/ && !seen {print $1; seen = 1}' |
            tr -d ,)
        /usr/bin/python3 - "$tmp/run.json" "$tmp/err" "$step" "$board" <<'EOF'
import json, re, sys
run = json.load(open(sys.argv[1]))
err = open(sys.argv[2]).read()
frames = run["balls"] * run["frames"]["mean"]
ir = int(re.search(r"I\s+refs:\s+([\d,]+)", err).group(1).replace(",", ""))
miss = int(re.search(r"Mispredicts:\s+([\d,]+)", err).group(1).replace(",", ""))
print("%-24s %12.0f %12.0f %16.1f" % (sys.argv[4], ir / frames, int(sys.argv[3]) / frames, miss / frames))
EOF
    done
    ;;
*)
    echo "step_cost.sh: the mode is ratio or instructions" >&2
    exit 2
    ;;
esac
