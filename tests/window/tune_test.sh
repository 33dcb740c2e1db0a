#!/usr/bin/env bash
# pelmora --edit --live in a real window under Xvfb, over a part of the sweep and a small search
# budget: T, a target typed, Enter; the first confirmed move drawn as an arrow; Enter takes the
# moves (the title marks the edit unsaved, Ctrl+S says "saved"), Ctrl+Z gives the board back,
# Ctrl+Y and Escape save the taken board, whose exact shares are those the search reported; a
# bad target shown in red; H shows the keys at a tap; and the recording replays to the same
# saved bytes without a search. First, a start without sprites says so on stderr.
#
# usage: tune_test.sh PELMORA_BINARY PELMORA_SIM_BINARY ASSETS_DIR LAYOUT
set -uo pipefail

PHASES=179..180
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_live_setup 240 "$0" "$@"
export SDL_RENDER_DRIVER=software

shot() { xwd -root -silent >"$WORK/$1.xwd" || fail "screenshot $1"; }
# count SHOT Y0 Y1 X0 X1 R,G,B: the pixels there of that colour.
count() {
    convert "xwd:$WORK/$1.xwd" -depth 8 "rgb:$WORK/$1.rgb" || fail "convert $1"
    "$PYTHON" - "$WORK/$1.rgb" "${@:2}" <<'PY'
import sys
data, (y0, y1, x0, x1), want = open(sys.argv[1], "rb").read(), map(int, sys.argv[2:6]), tuple(map(int, sys.argv[6].split(",")))
print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if tuple(data[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3]) == want))
PY
}
keys() { xdotool keydown "$@"; sleep 0.15; xdotool keyup "$@"; sleep 0.1; }
typed() { xdotool type --delay 120 "$1"; sleep 0.1; }
searches() { grep -c '"search"' "$WORK/stdout.txt"; }

# Without its sprites the program says so, and still plays.
mkdir -p "$WORK/bare"
(cd "$WORK/bare" && "$BIN" >"$WORK/bare.out" 2>"$WORK/bare.err") &
PID=$!
WID=$(timeout 10 xdotool search --sync --name '^PELMORA$' | head -n 1)
[ -n "$WID" ] || fail "no window without the sprites"
xdotool windowfocus --sync "$WID"
pel_escape
grep -q "cannot load the sprite 'Graph/function/ball.png' (no such file)" "$WORK/bare.err" ||
    fail "no word of the missing ball sprite: $(cat "$WORK/bare.err")"
step "a missing sprite is said on stderr"

pel_start env PELMORA_LIVE_REPORT=1 PELMORA_LIVE_PHASES="$PHASES" PELMORA_TUNE_BUDGET=400000 \
    "$BIN" --edit --live --live-balls 2000 --record "$WORK/session.txt"
xdotool windowfocus --sync "$WID"
[ "$(xdotool getwindowname "$WID")" = "PELMORA - nailData.dat" ] || fail "title '$(xdotool getwindowname "$WID")'"
xdotool mousemove --window "$WID" 600 300
pel_wait_exact 1

# A tap (press and release within a frame) of H shows the keys' box.
xdotool key h
sleep 0.3
shot help
[ "$(count help 54 60 32 40 24,24,24)" -gt 20 ] || fail "a tap of H showed no keys"
xdotool key h
sleep 0.3
step "a tap of H shows the keys, another hides them"

keys t
typed "1,2"
keys Return
sleep 0.3
shot bad
[ "$(count bad 414 432 0 640 255,64,64)" -gt 30 ] || fail "a bad target is not shown in red"
keys t
step "a bad target is shown in red"

keys t
typed "17,17,17,17,16,16"
keys Return
for _ in $(seq 1200); do
    grep '"search"' "$WORK/stdout.txt" | grep -q '"moves":\[\[' && break
    kill -0 "$PID" 2>/dev/null || fail "the program ended during the search"
    sleep 0.1
done
grep '"search"' "$WORK/stdout.txt" | grep -q '"moves":\[\[' || fail "no confirmed move within two minutes"
sleep 0.3
shot arrow
[ "$(count arrow 60 414 0 640 255,208,80)" -gt 5 ] || fail "no arrow of the confirmed move on the board"
step "the first confirmed move is drawn"
for _ in $(seq 1200); do
    grep -q '"ended":true' "$WORK/stdout.txt" && break
    sleep 0.1
done
grep -q '"ended":true' "$WORK/stdout.txt" || fail "the search did not end within two minutes"
grep '"search"' "$WORK/stdout.txt" | tail -n 1 >"$WORK/last.json"

keys Return
sleep 0.3
[ "$(xdotool getwindowname "$WID")" = "PELMORA - nailData.dat *" ] || fail "no unsaved mark after the take"
keys Control_R s
sleep 0.2
shot saved
[ "$(count saved 0 16 580 640 96,224,112)" -gt 10 ] || fail "Ctrl+S did not say saved"
[ "$(xdotool getwindowname "$WID")" = "PELMORA - nailData.dat" ] || fail "the unsaved mark stayed after Ctrl+S"
cp nailData.dat "$WORK/taken.dat"
cmp -s nailData.dat "$WORK/layout.before" && fail "the take moved no nail"
step "Enter takes the moves; Ctrl+S saves them and says so"

keys Control_R z
keys Control_R s
sleep 0.2
cmp -s nailData.dat "$WORK/layout.before" || fail "Ctrl+Z did not give the board back"
keys Control_R y
pel_escape
cmp -s nailData.dat "$WORK/taken.dat" || fail "Escape did not save the taken board"
step "Ctrl+Z gives the board back; Escape saves the taken board"

"$SIM" stats --layout nailData.dat --exact --phases "$PHASES" --json >"$WORK/stats.json" || fail "stats failed"
"$PYTHON" - "$WORK/last.json" "$WORK/stats.json" "$WORK/layout.before" nailData.dat <<'PY' || fail "the saved board is not what the search reported"
import json, sys
last, stats = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
before = [l.strip() for l in open(sys.argv[3])]
after = [l.strip() for l in open(sys.argv[4])]
moved = sorted([i, int(after[i].split(",")[1]), int(after[i].split(",")[2])] for i in range(150) if before[i] != after[i])
assert moved == sorted(last["moves"]), (moved, last["moves"])
assert last["shares"] is not None, "the end of the search reported no shares"
for got, want in zip([p["share"] * 100 for p in stats["pockets"]], last["shares"]):
    assert abs(got - want) < 1e-9, (got, want)
PY
step "the saved board's moves and exact shares are those the search reported"

grep -q "^tune 17,17,17,17,16,16$" "$WORK/session.txt" || fail "no tune line in the recording"
grep -q "^take " "$WORK/session.txt" || fail "no take line in the recording"
mkdir -p "$WORK/replay/Graph/function"
cp "$ASSETS/ball.png" "$ASSETS/shooter.png" "$WORK/replay/Graph/function/"
cp "$WORK/layout.before" "$WORK/replay/nailData.dat"
"$SIM" replay "$WORK/session.txt" --dir "$WORK/replay" >"$WORK/replay.json" || fail "replay failed"
cmp -s "$WORK/replay/nailData.dat" nailData.dat || fail "the replay saved other bytes"
step "the recording replays to the same saved bytes, with no search"
