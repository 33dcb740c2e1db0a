#!/usr/bin/env bash
# The window program under Xvfb, driven by real X input events: the 640 x 480 window titled
# PELMORA opens, the shooter sweeps, the program stands still without focus and goes on with it,
# Space launches the ball (and the shooter stops), Escape saves the layout and ends it with
# status 0; typed characters reach the editor, a click places a nail, and a quit ends it with
# status 0 without saving. Keys and buttons are held across frames (down, sleep, up): a press
# that goes down and up within one frame is, rightly, never seen.
#
# usage: window_test.sh PELMORA_BINARY ASSETS_DIR
# Set PEL_KEEP_SHOTS=DIR to keep the screenshots as PNGs.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PELMORA_BINARY ASSETS_DIR" >&2
    exit 2
fi
BIN=$(realpath "$1")
ASSETS=$(realpath "$2")
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_under_xvfb 60 xdotool xwininfo xwd convert python3 -- "$0" "$@"

# The screen as it is now (xwd grabs at once; the conversion comes later).
shot() { xwd -root -silent >"$WORK/$1.xwd" || fail "screenshot $1"; }

# Pixel questions about screenshots, answered from their raw RGB bytes.
#   diff A B Y0 Y1   pixels that differ between A and B in rows Y0..Y1-1
#   lit A Y0 Y1 [X0 X1]  pixels that are not black in rows Y0..Y1-1 (columns X0..X1-1)
#   rgb A X Y        the pixel at (X, Y) as "R,G,B"
#   cx A Y0 Y1       the mean x of the lit pixels in rows Y0..Y1-1
ask() {
    local op=$1
    shift
    local args=()
    for a in "$@"; do
        if [ -e "$WORK/$a.xwd" ]; then
            [ -e "$WORK/$a.rgb" ] || convert "xwd:$WORK/$a.xwd" -depth 8 "rgb:$WORK/$a.rgb" || fail "convert $a"
            args+=("$WORK/$a.rgb")
        else
            args+=("$a")
        fi
    done
    "$PYTHON" - "$op" "${args[@]}" <<'PY'
import sys
W, H = 640, 480
op, args = sys.argv[1], sys.argv[2:]
def load(p):
    data = open(p, "rb").read()
    assert len(data) == W * H * 3, (p, len(data))
    return data
def px(d, x, y):
    i = (y * W + x) * 3
    return d[i], d[i + 1], d[i + 2]
def row(d, y):
    return d[y * W * 3:(y + 1) * W * 3]
BLACK = bytes(W * 3)
# Whole rows are compared first: the board is mostly black and mostly still.
if op == "diff":
    a, b, y0, y1 = load(args[0]), load(args[1]), int(args[2]), int(args[3])
    print(sum(1 for y in range(y0, y1) if row(a, y) != row(b, y) for x in range(W) if px(a, x, y) != px(b, x, y)))
elif op == "lit":
    a, y0, y1 = load(args[0]), int(args[1]), int(args[2])
    x0, x1 = (int(args[3]), int(args[4])) if len(args) > 3 else (0, W)
    print(sum(1 for y in range(y0, y1) if row(a, y) != BLACK for x in range(x0, x1) if px(a, x, y) != (0, 0, 0)))
elif op == "rgb":
    a = load(args[0])
    print("%d,%d,%d" % px(a, int(args[1]), int(args[2])))
elif op == "cx":
    a, y0, y1 = load(args[0]), int(args[1]), int(args[2])
    xs = [x for y in range(y0, y1) if row(a, y) != BLACK for x in range(W) if px(a, x, y) != (0, 0, 0)]
    print(sum(xs) // len(xs) if xs else -1)
PY
}

pel_folder
pel_start "$BIN"
geometry=$(xwininfo -id "$WID" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "640x480" ] || fail "window is $geometry, not 640x480"
step "window PELMORA $geometry"

# Sweeping: the shooter band (rows 0..47) changes. Three shots, because near the end of its
# path two shots can catch the shooter at the same pixel, going out and coming back.
moved() { echo $(($(ask diff "$1" "$2" 0 48) + $(ask diff "$2" "$3" 0 48))); }
# The window can be there a little before its first frame is: wait for the shooter to show.
for _ in $(seq 50); do
    shot sweep1
    [ "$(ask lit sweep1 0 48)" -gt 100 ] && break
    rm -f "$WORK/sweep1.rgb"
    sleep 0.1
done
sleep 0.25
shot sweep2
sleep 0.25
shot sweep3
[ "$(ask lit sweep1 0 48)" -gt 100 ] || fail "no shooter sprite drawn at the top"
[ "$(moved sweep1 sweep2 sweep3)" -gt 0 ] || fail "the shooter does not sweep"
# The board is there too: the counts above the pockets, the walls at alpha 150.
[ "$(ask lit sweep1 380 420)" -gt 0 ] || fail "no pocket counts drawn"
[ "$(ask rgb sweep1 175 440)" = "150,150,150" ] || fail "wall pixel is $(ask rgb sweep1 175 440), not 150,150,150"
step "shooter sweeps (x $(ask cx sweep1 0 48) -> $(ask cx sweep2 0 48) -> $(ask cx sweep3 0 48)); counts and walls drawn"

# Without focus the program stands still: two shots half a second apart are identical.
ROOT=$(xwininfo -root | awk '/Window id:/{print $4}')
xdotool windowfocus "$ROOT" || fail "cannot take the focus away"
sleep 0.3
shot still1
sleep 0.5
shot still2
[ "$(ask diff still1 still2 0 480)" -eq 0 ] || fail "the program moves without focus"
kill -0 "$PID" 2>/dev/null || fail "the program ended while without focus"
step "stands still without focus (x $(ask cx still2 0 48))"

# Focus back: it goes on, from where it stood.
xdotool windowfocus --sync "$WID" || fail "cannot give the focus back"
shot resume1
sleep 0.25
shot resume2
sleep 0.25
shot resume3
[ "$(moved resume1 resume2 resume3)" -gt 0 ] || fail "the shooter does not sweep again after focus came back"
stood=$(ask cx still2 0 48)
resumed=$(ask cx resume1 0 48)
[ $((resumed - stood)) -le 20 ] && [ $((stood - resumed)) -le 20 ] ||
    fail "after focus came back the shooter is at x $resumed, far from where it stood ($stood)"
step "goes on with focus (x $stood -> $resumed -> $(ask cx resume2 0 48) -> $(ask cx resume3 0 48))"

# Space, held across frames: the ball is drawn below the shooter's body and falls; the shooter
# stops. Rows 0..19 hold the shooter's body and never the ball, which is drawn from row 20 down
# even on the frame of the launch. With no nails the ball leaves the board about 0.35 s after the
# launch; on a loaded machine a screenshot can take longer than that, so one of the two shots
# seeing it is enough, and the launch is tried again after the ball has gone.
launched=""
for attempt in 1 2 3; do
    xdotool keydown space
    sleep 0.05
    shot ball1
    sleep 0.03
    shot ball2
    xdotool keyup space
    in1=$(ask lit ball1 34 380)
    in2=$(ask lit ball2 34 380)
    if [ "$in1" -gt 300 ] || [ "$in2" -gt 300 ]; then
        launched=$attempt
        break
    fi
    rm -f "$WORK"/ball?.rgb
    sleep 0.7
done
[ -n "$launched" ] || fail "no ball seen in flight after Space (3 tries; lit pixels below the shooter: $in1, $in2)"
[ "$(ask diff ball1 ball2 34 480)" -gt 0 ] || fail "the ball does not move"
[ "$(ask diff ball1 ball2 0 20)" -eq 0 ] || fail "the shooter still moves with a ball in flight"
step "Space launches the ball ($in1 lit pixels, try $launched), the shooter stops"

# Escape, held: the layout is written and the program ends with status 0.
pel_escape
[ -f nailData.dat ] || fail "Escape did not write nailData.dat"
[ "$(wc -l <nailData.dat)" -eq 150 ] || fail "nailData.dat has $(wc -l <nailData.dat) lines, not 150"
step "Escape saves nailData.dat and ends with status 0"

# A quit from the system (SDL turns SIGTERM into the same quit as the window's close button)
# ends the program with status 0 and without saving: an edit made with a real click is lost.
for _ in $(seq 150); do echo "0,0,0"; done >nailData.dat
cp nailData.dat layout.before
pel_start "$BIN"
sleep 0.3
# A typed digit reaches the character queue (text input) and is echoed at (0, 15) under the
# default font; Backspace (a key with no text) takes it away again.
xdotool keydown 7
sleep 0.1
xdotool keyup 7
sleep 0.1
shot typed
xdotool keydown BackSpace
sleep 0.1
xdotool keyup BackSpace
sleep 0.1
shot erased
[ "$(ask lit typed 15 32 0 100)" -gt 10 ] || fail "a typed 7 is not echoed at (0, 15)"
[ "$(ask lit erased 15 32 0 100)" -eq 0 ] || fail "Backspace did not take the typed 7 away"
step "a typed digit is echoed and Backspace takes it away"
xdotool mousemove --window "$WID" 100 200
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1
sleep 0.15
shot placed
[ "$(ask rgb placed 100 200)" = "150,150,150" ] || fail "a click at (100, 200) placed no nail there ($(ask rgb placed 100 200))"
kill -TERM "$PID"
pel_ended "the quit"
cmp -s nailData.dat layout.before || fail "the quit wrote the layout"
step "a click places a nail; a quit ends with status 0 and keeps the old layout"

[ -s "$WORK/stderr.txt" ] && { echo "note: pelmora wrote to stderr:"; cat "$WORK/stderr.txt"; }
exit 0
