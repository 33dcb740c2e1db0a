#!/usr/bin/env bash
# About a minute of random play in the real window under Xvfb, with real X events from a fixed
# seed (pointer moves, clicks, right-button drags, Left Ctrl anchors, typed digits, commas,
# Backspace and Enter, Space, D): the program keeps running, its resident memory stays flat, and
# Escape at the end saves the layout and ends it with status 0.
#
# usage: random_session_test.sh PELMORA_BINARY ASSETS_DIR LAYOUT_FILE [SECONDS]
# PEL_PROGRAM_ARGS, when set, are handed to the program (for example --live).
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 PELMORA_BINARY ASSETS_DIR LAYOUT_FILE [SECONDS]" >&2
    exit 2
fi
BIN=$(realpath "$1")
ASSETS=$(realpath "$2")
LAYOUT=$(realpath "$3")
SECONDS_OF_PLAY=${4:-60}
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_under_xvfb $((SECONDS_OF_PLAY + 60)) xdotool python3 -- "$0" "$@"
rss() { awk '/^VmRSS:/{print $2}' "/proc/$PID/status" 2>/dev/null; }

pel_folder "$LAYOUT"
# shellcheck disable=SC2086  # the arguments are words on purpose
pel_start "$BIN" ${PEL_PROGRAM_ARGS:-}
xdotool windowfocus --sync "$WID" 2>/dev/null

# The session, as xdotool command files of about five seconds each, from a fixed seed. Every
# press is held for a few frames (a press inside one frame is never seen); Escape is left out.
"$PYTHON" - "$WORK" "$SECONDS_OF_PLAY" <<'PY'
import random, sys
work, seconds = sys.argv[1], int(sys.argv[2])
r = random.Random(20261216)
x, y = 320, 240
chunks = max(1, seconds // 5)
for c in range(chunks):
    lines, t = [], 0.0
    def hold(down, up, secs):
        global t
        lines.extend([down, "sleep %.3f" % secs, up])
        t += secs
    while t < 5.0:
        x = min(700, max(-40, x + r.randint(-60, 60)))
        y = min(520, max(-40, y + r.randint(-60, 60)))
        lines.append("mousemove --window %s %d %d" % ("WID", x, y))
        k = r.random()
        if k < 0.25:
            hold("mousedown 1", "mouseup 1", 0.05)
        elif k < 0.35:
            lines.append("mousedown 3")
            for _ in range(r.randint(2, 6)):
                x = min(700, max(-40, x + r.randint(-20, 20)))
                y = min(520, max(-40, y + r.randint(-20, 20)))
                lines += ["mousemove --window WID %d %d" % (x, y), "sleep 0.03"]
                t += 0.03
            lines.append("mouseup 3")
        elif k < 0.45:
            hold("keydown Control_L", "keyup Control_L", 0.1)
        elif k < 0.70:
            key = r.choice("0123456789") if r.random() < 0.7 else r.choice(["comma", "BackSpace", "Delete", "Return"])
            hold("keydown " + key, "keyup " + key, 0.05)
        elif k < 0.80:
            hold("keydown space", "keyup space", 0.05)
        elif k < 0.85:
            hold("keydown d", "keyup d", 0.05)
        lines.append("sleep 0.03")
        t += 0.03
    open("%s/chunk%02d.xdo" % (work, c), "w").write("\n".join(lines) + "\n")
PY
[ -e "$WORK/chunk00.xdo" ] || fail "no session generated"

early=""
n=0
for f in "$WORK"/chunk*.xdo; do
    sed -i "s/WID/$WID/g" "$f"
    xdotool "$f" >/dev/null 2>&1
    kill -0 "$PID" 2>/dev/null || fail "the program ended during the session (chunk $n)"
    n=$((n + 1))
    # Memory is measured once the program has settled (fonts, textures and caches made).
    [ "$n" -eq 2 ] && early=$(rss)
done
late=$(rss)
[ -n "$early" ] && [ -n "$late" ] || fail "cannot read the program's memory"
growth=$((late - early))
echo "ok: $n chunks of random play; resident memory ${early} kB -> ${late} kB (${growth} kB)"
# The sanitizers' quarantine holds freed memory back on purpose; elsewhere it must stay flat.
if [ -z "${PEL_SANITIZED:-}" ] && [ "$growth" -gt 2048 ]; then
    fail "resident memory grew by ${growth} kB during play"
fi

# Release whatever the last chunk left held, then Escape saves and ends the program.
for k in Control_L space d Return; do xdotool keyup "$k" 2>/dev/null; done
xdotool mouseup 1 2>/dev/null; xdotool mouseup 3 2>/dev/null
sleep 0.1
pel_escape
lines=$(grep -c $'\r$' nailData.dat)
[ "$lines" -eq 150 ] || fail "the saved layout has $lines CR LF lines, not 150"
echo "ok: Escape saved a layout of 150 lines and ended with status 0"
