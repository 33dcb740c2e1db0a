#!/usr/bin/env bash
# Recorded real-window sessions under Xvfb, with real X input: one with clicks, a typed entry, a
# launched ball and Escape replays in pelmora-sim to the same saved bytes and the same last
# frame, pixel for pixel, and --play shows it again to that frame (the keys pressed meanwhile
# doing nothing) without saving; one ended by closing the window replays to its close; one cut
# short by a kill replays up to where it was cut. The window draws with SDL's software renderer
# here, which blends anti-aliased text exactly as the headless kit does (the GPU renderer can
# differ by a level in it); each program writes its last frame through PELMORA_LAST_FRAME.
#
# usage: journal_test.sh PELMORA PELMORA_SIM ASSETS_DIR LAYOUT_FILE (a board with free slots)
set -uo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 PELMORA PELMORA_SIM ASSETS_DIR LAYOUT_FILE" >&2
    exit 2
fi
BIN=$(realpath "$1")
SIM=$(realpath "$2")
ASSETS=$(realpath "$3")
LAYOUT=$(realpath "$4")
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_under_xvfb 100 xdotool convert python3 -- "$0" "$@"
export SDL_RENDER_DRIVER=software

# Keys and buttons are held for a few frames: a press inside one frame is never seen.
hold_key() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.1; }
click_at() {
    xdotool mousemove --window "$WID" "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep 0.1
}

# replay NAME: the recording $WORK/NAME.txt replayed in a folder of its own whose layout is not
# the session's, its report in $WORK/NAME.json and its last frame in $WORK/NAME-replay.png.
replay() {
    local dir="$WORK/replay-$1"
    mkdir -p "$dir/Graph/function"
    cp "$ASSETS/ball.png" "$ASSETS/shooter.png" "$dir/Graph/function/"
    printf '1,10,10\r\n' >"$dir/nailData.dat"
    "$SIM" replay "$WORK/$1.txt" --dir "$dir" --png "$WORK/$1-replay.png" >"$WORK/$1.json" 2>>"$WORK/stderr.txt" ||
        fail "pelmora-sim replay of $1.txt failed"
}
json() { "$PYTHON" -c 'import json, sys; print(eval("j" + sys.argv[2], {"j": json.load(open(sys.argv[1]))}))' "$WORK/$1.json" "$2"; }
same_picture() {
    local a b
    a=$(convert "$1" -depth 8 rgb:- | md5sum) || fail "cannot read $1"
    b=$(convert "$2" -depth 8 rgb:- | md5sum) || fail "cannot read $2"
    [ "$a" = "$b" ] || { cp "$1" "$2" "${TMPDIR:-/tmp}/" 2>/dev/null; fail "$(basename "$1") and $(basename "$2") differ"; }
}

pel_folder "$LAYOUT"
cp "$WORK/run/nailData.dat" "$WORK/layout.before"

# The session: two clicks, the entry 120,45 typed a character a frame or slower, a ball, Escape.
PELMORA_LAST_FRAME="$WORK/session.png" pel_start "$BIN" --record ../session.txt
xdotool windowfocus --sync "$WID"
sleep 0.3
click_at 150 250
click_at 100 330
xdotool type --delay 120 "120,45"
hold_key Return
xdotool keydown space
sleep 0.15
xdotool keyup space
sleep 0.8
pel_escape
cmp -s "$WORK/run/nailData.dat" "$WORK/layout.before" && fail "Escape saved nothing"
head -n 1 "$WORK/session.txt" | grep -q '^# pelmora .* recorded this session on 20' || fail "no header: $(head -n 1 "$WORK/session.txt")"
grep -q '^down space$' "$WORK/session.txt" || fail "no launch in the recording"
replay session
[ "$(json session '["end"]')" = escape ] || fail "the replay ended by $(json session '["end"]')"
json session '["nails"]' | grep -q '\[1, 120, 45\]' || fail "no typed nail in the replay"
cmp -s "$WORK/replay-session/nailData.dat" "$WORK/run/nailData.dat" || fail "the replay saved other bytes than the session"
same_picture "$WORK/session.png" "$WORK/session-replay.png"
step "a session with clicks, an entry, a ball and Escape replays to its saved bytes and its last frame ($(json session '["frames"]') frames)"

# Its playback: the user's keys and clicks meanwhile change nothing, nothing is saved, and the
# playback ends where the recording ended, on the same last frame.
cp "$WORK/layout.before" "$WORK/run/nailData.dat"
PELMORA_LAST_FRAME="$WORK/play.png" pel_start "$BIN" --play ../session.txt
xdotool windowfocus --sync "$WID"
sleep 0.3
click_at 400 300
xdotool type --delay 120 "9,9"
hold_key space
hold_key d
for _ in $(seq 100); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
done
pel_ended "the recording's end"
cmp -s "$WORK/run/nailData.dat" "$WORK/layout.before" || fail "the playback wrote the layout"
same_picture "$WORK/play.png" "$WORK/session-replay.png"
pel_start "$BIN" --play ../session.txt
sleep 0.5
pel_escape
cmp -s "$WORK/run/nailData.dat" "$WORK/layout.before" || fail "Escape in a playback wrote the layout"
step "--play shows the recording to its last frame, ignores every key but Escape and saves nothing"

# A session ended by closing the window: nothing saved, and the replay ends with the close.
PELMORA_LAST_FRAME="$WORK/closed.png" pel_start "$BIN" --record ../closed.txt
xdotool windowfocus --sync "$WID"
sleep 0.3
click_at 200 200
sleep 0.3
pel_close_window "$WID"
pel_ended "the close"
cmp -s "$WORK/run/nailData.dat" "$WORK/layout.before" || fail "the close wrote the layout"
[ "$(tail -n 1 "$WORK/closed.txt")" = close ] || fail "the recording does not end with the close"
replay closed
[ "$(json closed '["end"]'),$(json closed '["saved"]')" = close,False ] || fail "the replay ended $(json closed '["end"]')"
same_picture "$WORK/closed.png" "$WORK/closed-replay.png"
step "a session closed with the window replays to its close and its last frame"

# A session killed outright: what was written, a second and more before the kill, replays.
pel_start "$BIN" --record ../killed.txt
xdotool windowfocus --sync "$WID"
sleep 0.3
click_at 300 300
sleep 1.6
kill -KILL "$PID"
wait "$PID" 2>/dev/null
PID=""
[ -z "$(tail -c 1 "$WORK/killed.txt")" ] || fail "the recording ends in the middle of a line"
replay killed
[ "$(json killed '["end"]')" = script ] || fail "the cut recording ended by $(json killed '["end"]')"
[ "$(json killed '["frames"]')" -ge 30 ] || fail "only $(json killed '["frames"]') frames were kept"
json killed '["nails"]' | grep -q '\[1, 300, 300\]' || fail "the click before the kill is not in the recording"
step "a killed session's recording replays up to where it was cut ($(json killed '["frames"]') frames)"
echo "journal test: passed"
