#!/usr/bin/env bash
# Frame pacing with and without --live in one session under Xvfb: the window program plays
# layouts/classic.dat for a few seconds each way while a nail is taken away and put back every
# 0.6 s (so that with --live the worker is measuring nearly all the time), and prints the
# intervals between frames (PELMORA_FRAME_TIMES) of both runs and the ratio of their means.
# usage: live_pacing.sh BUILD_DIR [SECONDS] [extra pelmora options for the live run]
set -uo pipefail
BUILD=$(realpath "${1:?usage: $0 BUILD_DIR [SECONDS] [live options]}")
SECONDS_EACH=${2:-8}
shift $(($# >= 2 ? 2 : 1))
LIVE_OPTS=("$@")
[ ${#LIVE_OPTS[@]} -eq 0 ] && LIVE_OPTS=(--live)
SRC=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${PEL_UNDER_XVFB:-}" ]; then
    export PEL_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 640x480x24 -noreset" bash "$0" "$BUILD" "$SECONDS_EACH" "${LIVE_OPTS[@]}"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/run/Graph/function"
cp "$SRC/assets/ball.png" "$SRC/assets/shooter.png" "$WORK/run/Graph/function/"

play() {
    cp "$SRC/layouts/classic.dat" "$WORK/run/nailData.dat"
    (cd "$WORK/run" && PELMORA_FRAME_TIMES=1 "$BUILD/pelmora" "$@" 2>>"$WORK/times.txt" >/dev/null) &
    local pid=$!
    local wid
    wid=$(timeout 10 xdotool search --sync --name '^PELMORA$' | head -n 1)
    local end=$((SECONDS + SECONDS_EACH))
    while [ $SECONDS -lt $end ]; do
        xdotool mousemove --window "$wid" 346 226 mousedown 3
        sleep 0.1
        xdotool mouseup 3
        sleep 0.2
        xdotool mousedown 1
        sleep 0.1
        xdotool mouseup 1 mousemove --window "$wid" 600 30
        sleep 0.2
    done
    xdotool keydown Escape
    sleep 0.2
    xdotool keyup Escape
    wait "$pid"
}

play
play "${LIVE_OPTS[@]}"
cat "$WORK/times.txt"
awk '/^frames/ { m[n++] = $7 } END { if (n == 2) printf "mean frame interval with / without: %.3f\n", m[1] / m[0] }' "$WORK/times.txt"
