#!/usr/bin/env bash
# The window program with --live under Xvfb, driven by real X input: the figures it publishes
# (PELMORA_LIVE_REPORT=1: one JSON line on stdout for each figure set that becomes current) are
# pelmora-sim stats --json of the board on screen, first of the layout as read, then, after a
# real click has placed a nail, of the layout that Escape saves; the figures are drawn between
# the partition walls; Escape ends it at once with status 0 while a run is under way.
#
# usage: live_test.sh PELMORA_BINARY PELMORA_SIM_BINARY ASSETS_DIR LAYOUT
# Set PEL_KEEP_SHOTS=DIR to keep the screenshot as a PNG.
set -uo pipefail

BALLS=3000
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_live_setup 120 "$0" "$@"

# Waits (up to a minute: the machine may be loaded) for line N of the program's report.
wait_lines() {
    for _ in $(seq 600); do
        [ "$(wc -l <"$WORK/stdout.txt")" -ge "$1" ] && return 0
        kill -0 "$PID" 2>/dev/null || fail "the program ended while waiting for figures"
        sleep 0.1
    done
    fail "no figure set number $1 within a minute"
}

# Line N of the report against pelmora-sim stats --json of a layout file: balls, seed, every
# pocket's count and share (bit for bit), the balls that reached no pocket.
same_as_stats() {
    "$SIM" stats --layout "$2" --balls "$BALLS" --json >"$WORK/stats.json" || fail "pelmora-sim stats failed"
    sed -n "$1p" "$WORK/stdout.txt" >"$WORK/line.json"
    "$PYTHON" - "$WORK/line.json" "$WORK/stats.json" <<'PY' || fail "figure set $1 is not the stats of $2"
import json, sys
live = json.load(open(sys.argv[1]))
stats = json.load(open(sys.argv[2]))
assert live["balls"] == stats["balls"], (live["balls"], stats["balls"])
assert live["seed"] == stats["seed"], (live["seed"], stats["seed"])
assert live["no_pocket"] == stats["no_pocket"], (live["no_pocket"], stats["no_pocket"])
assert len(live["pockets"]) == len(stats["pockets"])
for a, b in zip(live["pockets"], stats["pockets"]):
    assert a["count"] == b["count"] and a["share"] == b["share"], (a, b)
PY
}

pel_start env PELMORA_LIVE_REPORT=1 "$BIN" --live --live-balls "$BALLS"

wait_lines 1
same_as_stats 1 "$WORK/layout.before"
step "the first figures are pelmora-sim stats of the layout read"

# A real click where the layout has no nail: a new table, measured again.
xdotool mousemove --window "$WID" 320 58
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1
wait_lines 2
sleep 0.2
xwd -root -silent >"$WORK/live.xwd" || fail "screenshot"
convert "xwd:$WORK/live.xwd" -depth 8 "rgb:$WORK/live.rgb" || fail "convert"
# Text between the first two walls (x 176 and 224) under the pocket counts, and beside the walls.
lit=$("$PYTHON" - "$WORK/live.rgb" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
def lit(x0, x1, y0, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if d[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3] != b"\0\0\0")
print(lit(180, 221, 434, 450), lit(476, 630, 434, 450))
PY
)
read -r under aside <<<"$lit"
[ "$under" -gt 20 ] || fail "no share drawn under pocket 0 ($under lit pixels)"
[ "$aside" -gt 20 ] || fail "no share of the balls that reach no pocket drawn ($aside lit pixels)"
step "after a click, new figures, drawn under the pockets ($under lit pixels) and beside them ($aside)"

# Another click starts a run; Escape during it saves and ends at once.
xdotool mousemove --window "$WID" 190 58
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
pel_escape
cmp -s nailData.dat "$WORK/layout.before" && fail "Escape saved no new nail"
step "Escape during a run saves and ends with status 0"

# The second figure set was for the layout with the first nail: that layout is the saved one
# without the last nail, which the run under way never published.
"$PYTHON" - nailData.dat "$WORK/first-nail.dat" <<'PY' || fail "cannot take the last nail out again"
import sys
lines = open(sys.argv[1], newline="").read().split("\r\n")
# The nail at (190, 58) is the last placed: free that slot again, as a click would never do.
out = [("0" + l[1:]) if l.startswith("1,190,58") else l for l in lines]
open(sys.argv[2], "w", newline="").write("\r\n".join(out))
PY
same_as_stats 2 "$WORK/first-nail.dat"
# The run of the saved layout may or may not have finished before Escape; if it published, its
# figures are that layout's.
lines=$(wc -l <"$WORK/stdout.txt")
[ "$lines" -le 3 ] || fail "$lines figure sets for three tables"
[ "$lines" -eq 3 ] && same_as_stats 3 nailData.dat
step "the figures after each click are pelmora-sim stats of that layout ($lines sets)"
