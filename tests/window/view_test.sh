#!/usr/bin/env bash
# The window program's --layout and --scale under Xvfb (a 1280 x 960 screen), driven by real X
# input: --layout FILE plays and saves FILE, taken from where the program was started with
# --user-dir too, and a missing FILE starts an empty board; a FILE no save could write is refused
# with --edit before any window, and only said without it; a FILE read only in part is said on
# stderr and, with --edit, on the board until the first edit, and kept as FILE.orig before the
# save; --scale 2 opens a window twice the
# board's size in which every board pixel is a 2 x 2 block and a click places the nail at the
# board pixel under it; a scale that does not fit the screen (3) and auto both give 2 here.
#
# usage: view_test.sh PELMORA_BINARY ASSETS_DIR
# Set PEL_KEEP_SHOTS=DIR to keep the screenshots as PNGs.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PELMORA_BINARY ASSETS_DIR" >&2
    exit 2
fi
BIN=$(realpath "$1")
ASSETS=$(realpath "$2")
export PEL_XVFB_SCREEN=1280x960x24
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_under_xvfb 90 xdotool xwininfo xwd convert python3 -- "$0" "$@"

shot() { xwd -root -silent >"$WORK/$1.xwd" || fail "screenshot $1"; convert "xwd:$WORK/$1.xwd" -depth 8 "rgb:$WORK/$1.rgb" || fail "convert $1"; }

# Pixel questions about a screenshot of the whole 1280 x 960 screen, answered from its RGB bytes,
# in the window at (WX, WY) of the last size call.
#   lit SHOT X0 Y0 X1 Y1 N   pixels that are not black in the box X0..X1-1, Y0..Y1-1 of the board
#                            shown N times larger
#   blocks SHOT N            pixels of the window's N*640 x N*480 that differ from the top left
#                            pixel of their N x N block
ask() {
    "$PYTHON" - "$WX" "$WY" "$@" <<'PY'
import sys
W = 1280
ox, oy = int(sys.argv[1]), int(sys.argv[2])
op, path = sys.argv[3], sys.argv[4]
sys.argv[1:] = sys.argv[3:]
d = open(path, "rb").read()
def px(x, y):
    i = ((y + oy) * W + x + ox) * 3
    return d[i:i + 3]
if op == "lit":
    x0, y0, x1, y1, n = map(int, sys.argv[3:8])
    print(sum(1 for y in range(y0 * n, y1 * n) for x in range(x0 * n, x1 * n) if px(x, y) != b"\0\0\0"))
elif op == "blocks":
    n = int(sys.argv[3])
    print(sum(1 for y in range(480 * n) for x in range(640 * n) if px(x, y) != px(x - x % n, y - y % n)))
PY
}

WX=0
WY=0
# The window's place on the screen into WX and WY, its size as "W H" into SIZE.
size() {
    local info
    info=$(xwininfo -id "$WID")
    WX=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    WY=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    SIZE=$(awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}' <<<"$info")
}

click() {
    xdotool mousemove --window "$WID" "$1" "$2"
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
    sleep 0.1
}

pel_folder
mkdir -p "$WORK/run/boards"
printf '1,100,100\n' >"$WORK/run/boards/a.dat"
printf '1,500,300\r\n' >"$WORK/run/nailData.dat"
cp "$WORK/run/nailData.dat" "$WORK/nailData.before"

# --layout, relative to where it was started: that board is read, a click goes into it, and
# Escape saves it there; nailData.dat is neither read nor written.
pel_start "$BIN" --layout boards/a.dat
size
[ "$SIZE" = "640 480" ] || fail "the window is $SIZE without --scale"
click 200 150
shot layout
[ "$(ask lit "$WORK/layout.rgb" 96 96 105 105 1)" -gt 10 ] || fail "the nail of boards/a.dat is not drawn"
[ "$(ask lit "$WORK/layout.rgb" 496 296 505 305 1)" -eq 0 ] || fail "the nail of nailData.dat is drawn"
pel_escape
if ! grep -q $'^1,100,100\r$' boards/a.dat || ! grep -q $'^1,200,150\r$' boards/a.dat; then
    fail "boards/a.dat does not hold its nail and the new one: $(head -3 boards/a.dat)"
fi
cmp -s nailData.dat "$WORK/nailData.before" || fail "nailData.dat was written"
step "--layout boards/a.dat plays and saves that board, nailData.dat untouched"

# With --user-dir the game plays in the per-user folder, yet a relative FILE is still taken from
# where it was started.
mkdir -p "$WORK/home"
pel_start env HOME="$WORK/home" XDG_DATA_HOME= "$BIN" --user-dir --layout boards/a.dat
click 260 150
pel_escape
grep -q $'^1,260,150\r$' boards/a.dat || fail "--user-dir --layout did not save into ./boards/a.dat"
[ -e "$WORK/home/.local/share/pelmora/boards/a.dat" ] && fail "the layout went into the user folder"
step "--user-dir --layout boards/a.dat: the file beside where it was started"

# A missing FILE starts an empty board, and Escape creates it.
pel_start "$BIN" --layout fresh.dat
size
shot fresh
[ "$(ask lit "$WORK/fresh.rgb" 496 296 505 305 1)" -eq 0 ] || fail "a missing --layout FILE is not an empty board"
pel_escape
[ "$(grep -c $'^0,0,0\r$' fresh.dat)" -eq 150 ] || fail "fresh.dat is not 150 free slots"
step "a missing --layout FILE: an empty board, created by Escape"

# A FILE whose folder is missing, or which is a folder: with --edit nothing opens and the exit
# status is 1; without it the board is played (closed here, nothing to save) after a word.
for bad in "$WORK/no/such/folder/x.dat" boards; do
    timeout 10 "$BIN" --edit --layout "$bad" >>"$WORK/stdout.txt" 2>"$WORK/refused.txt"
    status=$?
    [ "$status" -eq 1 ] || fail "--edit --layout $bad: exit status $status, not 1"
    [ -z "$(xdotool search --name '^PELMORA( - .*)?$' 2>/dev/null)" ] || fail "--edit --layout $bad opened a window"
    grep -q -- "$bad" "$WORK/refused.txt" || fail "the refusal does not name $bad: $(cat "$WORK/refused.txt")"
done
pel_start env HOME="$WORK/home" XDG_DATA_HOME= "$BIN" --layout "$WORK/no/such/folder/x.dat"
pel_close_window "$WID"
pel_ended "the close"
grep -q "no/such/folder/x.dat.*the board is played" "$WORK/stderr.txt" || fail "no word that the board cannot be saved"
step "an unwritable --layout: refused before a window with --edit, said and played without it"

# A typo (';' for the first comma of line 30): said on stderr and on the board until the first
# edit; the first save keeps the file as it was in typo.dat.orig and writes what was read.
printf '1,10,20\r\n1,30,40\r\n1;50,60\r\n1,70,80\r\n' >typo.dat
cp typo.dat "$WORK/typo.before"
# notice_is on|off: the pixels lit where the notice stands, waiting (up to 3 s on a loaded machine)
# for a frame drawn after the last input that lights more than 50 of them (WANT=on) or none.
notice_is() {
    local n=0
    for _ in $(seq 15); do
        shot "notice-$1"
        n=$(ask lit "$WORK/notice-$1.rgb" 0 52 400 70 1)
        if [ "$1" = on ] && [ "$n" -gt 50 ]; then return 0; fi
        if [ "$1" = off ] && [ "$n" -eq 0 ]; then return 0; fi
        sleep 0.2
    done
    return 1
}
pel_start "$BIN" --edit --layout typo.dat
notice_is on || fail "no notice on the board"
click 300 300
notice_is off || fail "the notice stayed after an edit"
pel_escape
grep -q "typo.dat: reading stopped at line 3, column 2 (';'): 2 records read whole, slot 2 half-read" \
    "$WORK/stderr.txt" || fail "no word of where the reading of typo.dat stopped"
cmp -s typo.dat.orig "$WORK/typo.before" || fail "typo.dat.orig is not the file as it was"
[ "$(head -n 4 typo.dat | tr -d '\r' | tr '\n' ' ')" = "1,10,20 1,30,40 1,0,0 1,300,300 " ] ||
    fail "the save is not the table as read: $(head -n 4 typo.dat)"
step "a layout read in part: said, kept as typo.dat.orig before the save of what was read"

# --scale 2: twice the size, every pixel of the board a 2 x 2 block, the pointer mapped back.
pel_start "$BIN" --scale 2
size
[ "$SIZE" = "1280 960" ] || fail "--scale 2 gives a window of $SIZE"
click 401 301
shot scale2
[ "$(ask blocks "$WORK/scale2.rgb" 2)" -eq 0 ] || fail "the window is not the board enlarged pixel for pixel"
# The nail read (500, 300) and the one placed (200, 150): each a disc of 21 board pixels.
[ "$(ask lit "$WORK/scale2.rgb" 497 297 504 304 2)" -eq 84 ] || fail "the nail at (500, 300) is not drawn at twice the size"
[ "$(ask lit "$WORK/scale2.rgb" 197 147 204 154 2)" -eq 84 ] || fail "the click at (401, 301) placed no nail at (200, 150)"
pel_escape
grep -q $'^1,200,150\r$' nailData.dat || fail "the click at (401, 301) of --scale 2 did not place a nail at (200, 150)"
step "--scale 2: a 1280 x 960 window, the board enlarged, a click at (401, 301) a nail at (200, 150)"

for asked in 3 auto; do
    pel_start "$BIN" --scale "$asked"
    size
    [ "$SIZE" = "1280 960" ] || fail "--scale $asked on a 1280 x 960 screen gives a window of $SIZE"
    pel_escape
done
grep -q -- "--scale 3: the window does not fit the screen; it is 2 times the board" "$WORK/stderr.txt" ||
    fail "no word that --scale 3 was reduced"
step "--scale 3 is reduced to 2 on a 1280 x 960 screen, and auto is 2"
