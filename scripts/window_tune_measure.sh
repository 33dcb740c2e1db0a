#!/usr/bin/env bash
# The window's search against pelmora-sim tune's, on the same board, target and threads: in a
# real window under Xvfb, pelmora --edit --live over the complete set, the target typed after
# the first exact figures, and Enter; then the time from Enter to the first confirmed move and
# to the search's end (from the search lines that PELMORA_LIVE_REPORT prints, polled every
# 0.1 s), the window's peak resident memory during the search, and its frame intervals (median
# and 99th percentile of the whole run, from PELMORA_FRAME_TIMES). Beside it, the search seconds
# of `pelmora-sim tune` at the live worker's threads. About five minutes on a quiet machine.
#
#   scripts/window_tune_measure.sh [BUILD_DIR] [LAYOUT] [TARGET]
#   (default: build layouts/default.dat 17,17,17,17,16,16)
set -uo pipefail
cd "$(dirname "$0")/.."
threads=2  # the live worker's (kLiveThreads)
# Under Xvfb the script runs again with the live tests' four arguments; the target goes along
# in the environment.
if [ -z "${PEL_UNDER_XVFB:-}" ]; then
    build=${1:-build}
    export MEASURE_TARGET=${3:-17,17,17,17,16,16}
    set -- "$build/pelmora" "$build/tools/pelmora-sim" assets "${2:-layouts/default.dat}"
fi
target=$MEASURE_TARGET

# shellcheck source=tests/window/lib.sh
source tests/window/lib.sh
pel_live_setup 900 "$0" "$@"
export SDL_RENDER_DRIVER=software

pel_start env PELMORA_LIVE_REPORT=1 PELMORA_FRAME_TIMES=1 "$BIN" --edit --live
xdotool windowfocus --sync "$WID"
xdotool mousemove --window "$WID" 600 300
for _ in $(seq 3000); do
    grep -q '"exact":true' "$WORK/stdout.txt" && break
    sleep 0.1
done
grep -q '"exact":true' "$WORK/stdout.txt" || fail "no exact figures within five minutes"

xdotool keydown t
sleep 0.15
xdotool keyup t
xdotool type --delay 120 "$target"
sleep 0.2
xdotool keydown Return
entered=$(date +%s.%N)
sleep 0.15
xdotool keyup Return
first="" ended="" peak=0
for _ in $(seq 9000); do
    now=$(date +%s.%N)
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$PID/status" 2>/dev/null || echo 0)
    ((rss > peak)) && peak=$rss
    if [ -z "$first" ] && grep '"search"' "$WORK/stdout.txt" | grep -q '"moves":\[\['; then first=$now; fi
    if grep '"search"' "$WORK/stdout.txt" | grep -q '"ended":true'; then
        ended=$now
        break
    fi
    sleep 0.1
done
[ -n "$ended" ] || fail "the search did not end within fifteen minutes"
pel_escape
sleep 1
frames=$(grep "^frames with --live" "$WORK/stderr.txt")
last=$(grep '"search"' "$WORK/stdout.txt" | tail -n 1)

"$SIM" tune --layout "$LAYOUT" --target "$target" --threads "$threads" --out "$WORK/sim.dat" --json >"$WORK/sim.json" ||
    fail "pelmora-sim tune failed"
"$PYTHON" - "$entered" "$first" "$ended" "$peak" "$frames" "$last" "$WORK/sim.json" <<'PY'
import json, sys
entered, first, ended, peak, frames, last, sim = sys.argv[1:]
entered, ended = float(entered), float(ended)
s = json.load(open(sim))
window = ended - entered
print(f"window: first confirmed move {float(first) - entered:.1f} s after Enter" if first else "window: no move confirmed")
print(f"window: search ended {window:.1f} s after Enter; peak memory during it {int(peak) / 1024:.0f} MB")
print(f"window: {frames}")
print(f"window: last search line {last}")
print(f"pelmora-sim tune --threads 2: search {s['search']['seconds']:.1f} s, distance {s['distance_a']['value']:.3f}"
      f" -> {s['distance_b']['value']:.3f}, moves {len(s['moves'])}; window / sim {window / s['search']['seconds']:.3f}")
PY
pel_cleanup
