#!/usr/bin/env bash
# What a whole `tune` command costs, in units of E: the CPU time (user + system) of
# `pelmora-sim stats --exact` of the same start layout, measured on the same machine in the same
# minutes (the median of three runs, interleaved with the tune runs). Each tune runs with the
# default options but its target, exactly as a designer would type it, proof included; its
# peak memory is the resident set size that /usr/bin/time -v reports.
#
#   scripts/tune_bench.sh [BUILD_DIR]        (default build)
#   CASES="default-round funnel-max3" scripts/tune_bench.sh build   (a few of the cases)
#   THREADS=4 scripts/tune_bench.sh          (default: every core, as the commands' own default)
#
# The cases are the goals of the tuner, and one that nobody tuned for (classic-round). Prints
# one line per case and a table at the end; the files of each run stay in a temporary folder
# that the last line names. About ten minutes on eight idle cores.
set -euo pipefail

build=${1:-build}
sim="$build/tools/pelmora-sim"
[[ -x $sim ]] || { echo "tune_bench: no $sim (build first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "tune_bench: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
cd "$(dirname "$0")/.."
work=$(mktemp -d)
threads=()
[[ -n ${THREADS:-} ]] && threads=(--threads "$THREADS")

# name  layout  target  goal
all_cases=(
    "default-round default 17,17,17,17,16,16 B/A<=0.25,<=3E"
    "sparse-round sparse 10,10,10,10,10,10 B/A<=0.5,<=3E"
    "funnel-max3 funnel max:3 +40pt,<=2E"
    "default-max2 default max:2 >=40%,<=6E"
    "default-min4 default min:4 <=0.8%,<=6E"
    "classic-round classic 17,17,17,17,16,16 (untuned)"
)
selected=()
for c in "${all_cases[@]}"; do
    name=${c%% *}
    if [[ -z ${CASES:-} || " $CASES " == *" $name "* ]]; then selected+=("$c"); fi
done

# Runs a command under /usr/bin/time -v; writes NAME.out, NAME.err and NAME.time.
measure() {
    local name=$1
    shift
    /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err"
}

exact() {
    local layout=$1 k=$2
    measure "exact-$layout-$k" "$sim" stats --layout "layouts/$layout.dat" --exact --json "${threads[@]}"
}

declare -A runs
for c in "${selected[@]}"; do
    read -r name layout target _ <<<"$c"
    runs[$layout]=$((${runs[$layout]:-0} + 1))
    exact "$layout" "a${runs[$layout]}"
    echo "tune_bench: $name: tune --layout layouts/$layout.dat --target $target" >&2
    measure "tune-$name" "$sim" tune --layout "layouts/$layout.dat" --target "$target" --out "$work/$name.dat" \
        --json "${threads[@]}"
    exact "$layout" "b${runs[$layout]}"
done
# The third run of each layout's E, after every tune run.
for layout in "${!runs[@]}"; do exact "$layout" c; done

/usr/bin/python3 - "$work" "${selected[@]}" <<'EOF'
import glob, json, os, statistics, sys

work, cases = sys.argv[1], sys.argv[2:]

def timed(path):
    t = {}
    for line in open(path):
        key, _, value = line.strip().rpartition(": ")
        t[key] = value
    wall = t["Elapsed (wall clock) time (h:mm:ss or m:ss)"].split(":")
    seconds = sum(float(v) * 60 ** i for i, v in enumerate(reversed(wall)))
    return {"cpu": float(t["User time (seconds)"]) + float(t["System time (seconds)"]),
            "wall": seconds, "rss_mb": int(t["Maximum resident set size (kbytes)"]) / 1024}

rows = []
for c in cases:
    name, layout, target, goal = c.split(" ", 3)
    e = [timed(p) for p in sorted(glob.glob(os.path.join(work, f"exact-{layout}-*.time")))]
    e_cpu = statistics.median(x["cpu"] for x in e)
    e_wall = statistics.median(x["wall"] for x in e)
    t = timed(os.path.join(work, f"tune-{name}.time"))
    j = json.load(open(os.path.join(work, f"tune-{name}.out")))
    a, b = j["distance_a"]["value"], j["distance_b"]["value"]
    result = f"B/A {b / a:.3f}" if j["target"]["kind"] == "shares" else f"{a:.2f} -> {b:.2f} %"
    rows.append([name, target, f"{a:.3f}", f"{b:.3f}", result, f"{100 * j['no_pocket_share']:.2f} -> "
                 f"{100 * j['no_pocket_share_b']:.2f} %", str(len(j["moves"])), j["search"]["stop"],
                 f"{t['cpu']:.0f}", f"{e_cpu:.1f}", f"{t['cpu'] / e_cpu:.2f}", f"{t['wall']:.0f}",
                 f"{e_wall:.1f}", f"{t['rss_mb']:.0f}", goal])

head = ["case", "target", "A", "B", "result", "no pocket A -> B", "moves", "stop", "tune CPU s", "E CPU s",
        "cost (E)", "tune wall s", "E wall s", "peak MB", "goal"]
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
print(f"(E: median of {len(e)} runs of stats --exact of the start; files in {work})")
EOF
