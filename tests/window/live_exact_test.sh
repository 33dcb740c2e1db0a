#!/usr/bin/env bash
# The live mode's exact figures in a real window under Xvfb, over a part of the sweep
# (PELMORA_LIVE_PHASES, so that they come within seconds): after the sampled figures of the
# layout read come its exact ones, marked exact on screen and in the report, and they are
# pelmora-sim stats --exact of that layout; after a real click has placed a nail, the exact
# figures that follow are those of the layout that Escape saves.
#
# usage: live_exact_test.sh PELMORA_BINARY PELMORA_SIM_BINARY ASSETS_DIR LAYOUT
# Set PEL_KEEP_SHOTS=DIR to keep the screenshot as a PNG.
set -uo pipefail

PHASES=179..180
# shellcheck source=tests/window/lib.sh
source "$(dirname "$0")/lib.sh"
pel_live_setup 150 "$0" "$@"

pel_start env PELMORA_LIVE_REPORT=1 PELMORA_LIVE_PHASES="$PHASES" "$BIN" --live --live-balls 2000

pel_wait_exact 1
head -n 1 "$WORK/stdout.txt" | grep -q '"exact":false' || fail "the sampled figures did not come first"
pel_same_as_exact_stats 1 "$WORK/layout.before"
sleep 0.2
xwd -root -silent >"$WORK/exact.xwd" || fail "screenshot"
convert "xwd:$WORK/exact.xwd" -depth 8 "rgb:$WORK/exact.rgb" || fail "convert"
# The word that marks the figures exact, right of the share of the balls that reach no pocket.
mark=$("$PYTHON" - "$WORK/exact.rgb" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
print(sum(1 for y in range(434, 450) for x in range(537, 600) if d[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3] != b"\0\0\0"))
PY
)
[ "$mark" -gt 20 ] || fail "the exact figures are not marked exact on screen ($mark lit pixels)"
step "the exact figures follow the sampled ones, are stats --exact of the layout read, and say so"

# A real click where the layout has no nail: sampled figures, then exact ones of the new table.
xdotool mousemove --window "$WID" 320 58
xdotool mousedown 1
sleep 0.15
xdotool mouseup 1
pel_wait_exact 2
pel_escape
cmp -s nailData.dat "$WORK/layout.before" && fail "Escape saved no new nail"
pel_same_as_exact_stats 2 nailData.dat
step "after a click, the exact figures are stats --exact of the saved layout"
