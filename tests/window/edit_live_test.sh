#!/usr/bin/env bash
# pelmora --edit --live in a real window under Xvfb, over a part of the sweep
# (PELMORA_LIVE_PHASES, so that the exact figures come within seconds): a real click places a
# nail and Ctrl+Z takes it back, and the live figures go on through both edits. The exact figures
# after the click are pelmora-sim stats --exact of the layout that Ctrl+S then writes; the last
# ones, after the undo, are those of the layout that Escape saves, which is the layout read.
#
# usage: edit_live_test.sh PELMORA_BINARY PELMORA_SIM_BINARY ASSETS_DIR LAYOUT
set -uo pipefail

PHASES=179..180
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_live_setup 150 "$0" "$@"

# Keys and buttons are held for a few frames: a press inside one frame is never seen. Right Ctrl,
# so that no guide anchor is picked.
keys() { xdotool keydown "$@"; sleep 0.15; xdotool keyup "$@"; sleep 0.1; }

pel_start env PELMORA_LIVE_REPORT=1 PELMORA_LIVE_PHASES="$PHASES" "$BIN" --edit --live --live-balls 2000
xdotool windowfocus --sync "$WID"
pel_wait_exact 1
step "the exact figures of the layout read"

# A real click where the layout has no nail; Ctrl+S keeps that layout without quitting.
xdotool mousemove --window "$WID" 320 58
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1
sleep 0.1
keys Control_R s
for _ in $(seq 40); do
    cmp -s nailData.dat "$WORK/layout.before" || break
    sleep 0.05
done
cmp -s nailData.dat "$WORK/layout.before" && fail "Ctrl+S after the click saved no new nail"
cp nailData.dat "$WORK/with-nail.dat"
pel_wait_exact 2
step "after a click, new exact figures"

keys Control_R z
pel_wait_exact 3
pel_escape
cmp -s nailData.dat "$WORK/layout.before" || fail "after the undo, Escape did not save the layout read"
[ "$(tail -n 1 "$WORK/stdout.txt")" = "$(grep '"exact":true' "$WORK/stdout.txt" | sed -n 3p)" ] ||
    fail "figures came after the exact ones of the undone layout"
pel_same_as_exact_stats 2 "$WORK/with-nail.dat"
pel_same_as_exact_stats 3 nailData.dat
step "after Ctrl+Z the figures go on; the last are stats --exact of the layout saved, the one read"
