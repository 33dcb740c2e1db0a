#!/usr/bin/env bash
# Runs a fixed list of pelmora-sim commands (every sub-command, sampled and exact, the example
# boards, the launches CSV, the pictures) into a folder, with the times masked, so that two
# builds can be compared output for output:
#   bash scripts/same_outputs.sh BUILD OUT      (then: diff -r OUT_BEFORE OUT_AFTER)
# BUILD holds tools/pelmora-sim (and cluster/pelmora-sim-mpi, which runs the same list's
# stats and tune commands on two ranks where mpirun is found). Run from the source tree.
set -u
build=$(realpath "$1")
out=$(realpath -m "$2")
sim="$build/tools/pelmora-sim"
mpi="$build/cluster/pelmora-sim-mpi"
boards=(layouts/classic.dat layouts/default.dat layouts/funnel.dat layouts/sparse.dat tests/data/lattice.dat)
rm -rf "$out"
mkdir -p "$out"

# Times, rates and the progress of a terminal are the only things that may differ.
mask() {
    sed -E \
        -e 's/("[a-z_]*(seconds|per_second|elapsed|time)[a-z_]*": *)[-0-9.e+]+/\1T/g' \
        -e 's/[0-9][0-9,.]* *(balls|flights|launches|draws)\/s/T \1\/s/g' \
        -e 's/[0-9][0-9.]* ?(s|ms|seconds?)\b/T s/g' \
        -e 's/[0-9][0-9,.]* (balls|flights|launches) (per|a) second/T \1 \2 second/g' \
        -e 's/^(time\b|  time\b).*/time T/' \
        -e 's#/tmp/[A-Za-z0-9._-]+#/tmp/X#g'
}

# run NAME COMMAND...: stdout, stderr and the exit status of one command, masked.
run() {
    local name=$1
    shift
    "$@" > "$out/$name.out" 2> "$out/$name.err"
    echo "exit $?" >> "$out/$name.out"
    mask < "$out/$name.out" > "$out/$name.tmp" && mv "$out/$name.tmp" "$out/$name.out"
    mask < "$out/$name.err" > "$out/$name.tmp" && mv "$out/$name.tmp" "$out/$name.err"
}

for b in "${boards[@]}"; do
    n=$(basename "$b" .dat)
    run "trace-$n" "$sim" trace --layout "$b" --ball 320,40,0.5,5 --frames 400
    run "stats-$n" "$sim" stats --layout "$b" --balls 3000 --seed 7 --threads 2
    run "stats-json-$n" "$sim" stats --layout "$b" --balls 3000 --seed 7 --threads 2 --json
    run "exact-$n" "$sim" stats --layout "$b" --exact --phases 61..61 --threads 2 --json
    run "byphase-$n" "$sim" stats --layout "$b" --balls 3000 --by-phase 5 --threads 2 --json
    run "sens-$n" "$sim" sensitivity --layout "$b" --balls 400 --threads 2 --json
    run "check-$n" "$sim" check --layout "$b" --balls 500 --threads 2 --json
done

# Pairs of boards, sampled and exact, with the CSV of both sides and the pictures.
run compare-cd "$sim" stats --layout layouts/classic.dat --compare layouts/default.dat --balls 3000 --threads 2 --json \
    --launches "$out/compare-cd.csv" --heatmap "$out/compare-cd.png"
run compare-cd-text "$sim" stats --layout layouts/classic.dat --compare layouts/default.dat --balls 3000 --threads 2
run compare-exact "$sim" stats --layout layouts/sparse.dat --compare layouts/funnel.dat --exact --phases 61..61 \
    --threads 2 --json --launches "$out/compare-exact.csv"
run compare-moved "$sim" stats --layout tests/data/splitter.dat --compare tests/data/splitter_moved.dat --exact \
    --phases 100..101 --threads 2 --json --heatmap "$out/compare-moved.png"
run byphase-exact "$sim" stats --layout layouts/default.dat --exact --phases 61..64 --by-phase 4 --threads 2 --json \
    --plot "$out/byphase-exact.png"
run byphase-text "$sim" stats --layout layouts/default.dat --balls 3000 --by-phase 4 --threads 2
run launches "$sim" stats --layout layouts/default.dat --balls 2000 --threads 2 --launches "$out/launches.csv" \
    --heatmap "$out/heatmap.png"
run launches-exact "$sim" stats --layout layouts/funnel.dat --exact --phases 70..70 --threads 2 \
    --launches "$out/launches-exact.csv"
run sens-exact "$sim" sensitivity --layout layouts/sparse.dat --exact --phases 61..61 --threads 2 --json
run sens-png "$sim" sensitivity --layout layouts/default.dat --balls 500 --threads 2 --png "$out/sens.png"
run sens-every "$sim" sensitivity --layout layouts/funnel.dat --balls 300 --threads 2 --every-ball --json
run sens-text "$sim" sensitivity --layout layouts/default.dat --balls 400 --threads 2
run check-exact "$sim" check --layout layouts/default.dat --exact --phases 61..61 --threads 2 --json
run check-trap "$sim" check --layout tests/data/check_trap.dat --balls 300 --threads 2 --frames 2000
run check-table "$sim" check --layout tests/data/check_table.dat --balls 300 --threads 2

# The tuner: sampled with a small budget, on the exact phases, max/min.
run tune-funnel "$sim" tune --layout layouts/funnel.dat --target 5.4,18.8,48.8,11.7,14.6,0.6 --balls 3000 \
    --phases 61..64 --budget 150000 --threads 2 --json --out "$out/tune-funnel.dat" --png "$out/tune-funnel.png"
run tune-sparse "$sim" tune --layout layouts/sparse.dat --target 7.8,10.7,7.5,11,8.4,12.2 --balls 3000 \
    --check-balls 2000 --phases 61..70 --budget 100000 --threads 2 --out "$out/tune-sparse.dat"
run tune-max "$sim" tune --layout layouts/default.dat --target max:2 --balls 2000 --phases 61..62 --budget 40000 \
    --moves 4 --threads 2 --json --out "$out/tune-max.dat"

# Replay of a session, with its last frame.
mkdir -p "$out/replay"
cp layouts/default.dat "$out/replay/nailData.dat"
run replay "$sim" replay tests/data/session.txt --dir "$out/replay" --png "$out/replay.png"
run usage "$sim" stats --layout layouts/default.dat --exact --balls 10

# The same runs shared between two ranks give the same figures.
if command -v mpirun > /dev/null && [ -x "$mpi" ]; then
    mpirun_=(mpirun --oversubscribe --allow-run-as-root -n 2)
    run mpi-stats "${mpirun_[@]}" "$mpi" stats --layout layouts/default.dat --balls 3000 --threads 1 --json \
        --launches "$out/mpi-launches.csv"
    run mpi-compare "${mpirun_[@]}" "$mpi" stats --layout layouts/sparse.dat --compare layouts/funnel.dat --exact \
        --phases 61..61 --threads 1 --json --launches "$out/mpi-compare.csv"
    run mpi-sens "${mpirun_[@]}" "$mpi" sensitivity --layout layouts/default.dat --balls 400 --threads 1 --json
    run mpi-tune "${mpirun_[@]}" "$mpi" tune --layout layouts/funnel.dat --target 5.4,18.8,48.8,11.7,14.6,0.6 \
        --balls 2000 --phases 61..62 --budget 30000 --threads 1 --json --out "$out/mpi-tune.dat"
fi
echo "outputs in $out"
