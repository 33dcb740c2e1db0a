#!/usr/bin/env bash
# pelmora --edit in a real window under Xvfb, driven by real X input: undo and redo of a click,
# a typed entry, a right-button stroke, a move and a run of nudges, each seen in the file that
# Ctrl+S writes without quitting; the move's ghost on screen while the middle button is held and
# the moved and nudged nail keeping its slot; the mirror line going on and off with M and a
# mirrored placement; the label with the gap; and a close with unsaved edits, which leaves them
# in nailData.dat.unsaved and the layout file as Ctrl+S last wrote it. The session is recorded,
# and pelmora-sim replays the recording, editing keys and all, to the same unsaved board.
#
# usage: edit_test.sh PELMORA PELMORA_SIM ASSETS_DIR
# Set PEL_KEEP_SHOTS=DIR to keep the screenshots as PNGs.
set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 PELMORA PELMORA_SIM ASSETS_DIR" >&2
    exit 2
fi
BIN=$(realpath "$1")
SIM=$(realpath "$2")
ASSETS=$(realpath "$3")
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_under_xvfb 60 xdotool xwd convert python3 -- "$0" "$@"
export SDL_RENDER_DRIVER=software

shot() { xwd -root -silent >"$WORK/$1.xwd" || fail "screenshot $1"; }
# rgb SHOT X Y: the pixel as R,G,B; lit SHOT Y0 Y1 X0 X1: the pixels there that are not black.
ask() {
    [ -e "$WORK/$2.rgb" ] || convert "xwd:$WORK/$2.xwd" -depth 8 "rgb:$WORK/$2.rgb" || fail "convert $2"
    "$PYTHON" - "$1" "$WORK/$2.rgb" "${@:3}" <<'PY'
import sys
op, data, a = sys.argv[1], open(sys.argv[2], "rb").read(), [int(v) for v in sys.argv[3:]]
px = lambda x, y: tuple(data[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3])
if op == "rgb":
    print("%d,%d,%d" % px(a[0], a[1]))
else:
    print(sum(1 for y in range(a[0], a[1]) for x in range(a[2], a[3]) if px(x, y) != (0, 0, 0)))
PY
}

# Keys and buttons are held for a few frames: a press inside one frame is never seen.
keys() { xdotool keydown "$@"; sleep 0.15; xdotool keyup "$@"; sleep 0.1; }
at() { xdotool mousemove --window "$WID" "$1" "$2"; sleep 0.1; }
click_at() { at "$1" "$2"; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.1; }
undo() { keys Control_R z; }
redo() { keys Control_R y; }
# save; then slot N's line of the saved file, without its CR.
save() {
    local before
    before=$(stat -c %Y.%i "$WORK/run/nailData.dat" 2>/dev/null)
    keys Control_R s
    for _ in $(seq 20); do
        [ "$(stat -c %Y.%i "$WORK/run/nailData.dat" 2>/dev/null)" != "$before" ] && return
        sleep 0.05
    done
}
slot() { sed -n "$(($1 + 1))p" "${2:-$WORK/run/nailData.dat}" | tr -d '\r'; }
expect_slot() { [ "$(slot "$1")" = "$2" ] || fail "$3: slot $1 saved as '$(slot "$1")', not '$2'"; }

pel_folder
printf '1,100,100\r\n0,77,88\r\n1,200,200\r\n' >"$WORK/run/nailData.dat"
pel_start "$BIN" --edit --record ../session.txt
xdotool windowfocus --sync "$WID"
sleep 0.3

click_at 300 300
save
expect_slot 1 1,300,300 "a click"
[ "$(wc -l <"$WORK/run/nailData.dat")" -eq 150 ] || fail "Ctrl+S wrote no whole layout"
kill -0 "$PID" 2>/dev/null || fail "Ctrl+S ended the program"
undo
save
expect_slot 1 0,77,88 "the click undone"
redo
save
expect_slot 1 1,300,300 "the click redone"
step "a click: saved by Ctrl+S without quitting, undone to the slot's old contents, redone"

xdotool type --delay 120 "45,6"
keys Return
save
expect_slot 3 1,45,6 "a typed entry"
undo
save
expect_slot 3 0,0,0 "the entry undone"
keys Control_L Shift_L z
save
expect_slot 3 1,45,6 "the entry redone with Ctrl+Shift+Z"
step "a typed entry: undone, redone with Ctrl+Shift+Z"

at 100 100
xdotool mousedown 3
sleep 0.15
at 300 300
sleep 0.1
xdotool mouseup 3
sleep 0.1
save
expect_slot 0 0,100,100 "the stroke"
expect_slot 1 0,300,300 "the stroke"
undo
save
expect_slot 0 1,100,100 "the stroke undone"
expect_slot 1 1,300,300 "the stroke undone"
step "a right-button stroke over two nails: one undo brings both back"

at 200 200
xdotool mousedown 2
sleep 0.15
at 260 240
sleep 0.2
shot ghost
xdotool mouseup 2
sleep 0.15
[ "$(ask rgb ghost 265 240)" = "255,224,64" ] || fail "no ghost ring at 260,240 (pixel $(ask rgb ghost 265 240))"
[ "$(ask lit ghost 199 202 199 202)" -gt 0 ] || fail "the carried nail left its place before the release"
save
expect_slot 2 1,260,240 "the move"
keys Right
keys Right
keys Right
keys Shift_L Up
save
expect_slot 2 1,263,230 "the nudges (past the pointer's 4 px)"
undo
save
expect_slot 2 1,260,240 "the run of nudges undone at once"
undo
save
expect_slot 2 1,200,200 "the move undone"
redo
redo
save
expect_slot 2 1,263,230 "the move and the nudges redone"
step "a move (its ghost on screen) and a run of nudges keep slot 2; each undoes in one step"

keys m
sleep 0.1
shot mirror-on
[ "$(ask rgb mirror-on 320 250)" = "60,140,255" ] || fail "no mirror line at x = 320 (pixel $(ask rgb mirror-on 320 250))"
click_at 150 50
save
expect_slot 4 1,150,50 "a mirrored placement"
expect_slot 5 1,490,50 "the mirror image"
keys m
sleep 0.1
shot mirror-off
[ "$(ask rgb mirror-off 320 250)" = "0,0,0" ] || fail "the mirror line stays after M"
step "M draws the mirror line and places the image at 490,50; M again takes the line away"

at 150 50
sleep 0.1
shot label
lit=$(ask lit label 32 48 0 200)
[ "$lit" -gt 50 ] || fail "no gap under the coordinates ($lit pixels lit in the gap's line)"
beside=$(ask lit label 0 16 90 200)
[ "$beside" -eq 0 ] || fail "the gap runs on beside the coordinates, under the shooter's sweep ($beside pixels)"
step "the label of a nail gives its gap on a line of its own ($lit pixels)"

cp "$WORK/run/nailData.dat" "$WORK/saved.dat"
click_at 400 400
pel_close_window "$WID"
pel_ended "the close"
cmp -s "$WORK/run/nailData.dat" "$WORK/saved.dat" || fail "the close changed the layout file"
[ -f "$WORK/run/nailData.dat.unsaved" ] || fail "no nailData.dat.unsaved after a close with unsaved edits"
[ "$(slot 6 "$WORK/run/nailData.dat.unsaved")" = 1,400,400 ] || fail "the unsaved click is not in nailData.dat.unsaved"
[ "$(diff "$WORK/saved.dat" "$WORK/run/nailData.dat.unsaved" | grep -c '^[<>]')" -eq 2 ] ||
    fail "nailData.dat.unsaved differs from the saved board by more than the click"
ls -a "$WORK/run" | grep -q '\.saving$' && fail "a temporary file was left"
step "a close with an unsaved click: the layout file untouched, the board in nailData.dat.unsaved"

grep -qx edit "$WORK/session.txt" || fail "the recording has no edit line"
mkdir -p "$WORK/replay/Graph/function"
cp "$ASSETS/ball.png" "$ASSETS/shooter.png" "$WORK/replay/Graph/function/"
printf '1,10,10\r\n' >"$WORK/replay/nailData.dat"
"$SIM" replay "$WORK/session.txt" --dir "$WORK/replay" >"$WORK/replay.json" 2>>"$WORK/stderr.txt" ||
    fail "pelmora-sim replay of the recording failed"
cmp -s "$WORK/replay/nailData.dat.unsaved" "$WORK/run/nailData.dat.unsaved" ||
    fail "the replay of the recording left another unsaved board"
step "the recorded session replays, editing keys and all, to the same unsaved board"
