#!/usr/bin/env bash
# A real window under Xvfb, driven by real X events: three nails placed with the left button,
# then Left Ctrl held over a nail (guide mode): that picture must equal the headless kit's
# picture of the same session (pelmora-sim replay), bar the sweeping shooter and a level or two
# in anti-aliased text. Then Left Ctrl is held over another nail and a ball launched with Space;
# that screenshot is checked at a few points (placed nails, the guide lines, the walls, the six
# counts, the shooter and the ball below it). Escape ends the program with status 0 and the
# layout file holds the placed nails.
#
# usage: screenshot_test.sh PELMORA PELMORA_SIM ASSETS_DIR [SAVE_PNG]
#   SAVE_PNG: also keep the screenshot of the ball there (the README's picture is made this way).
set -euo pipefail

if [ "${1:-}" != "--inner" ]; then
  [ $# -ge 3 ] || { echo "usage: $0 PELMORA PELMORA_SIM ASSETS_DIR [SAVE_PNG]" >&2; exit 2; }
  for tool in xvfb-run xdotool xwd convert python3; do
    command -v "$tool" > /dev/null || { echo "screenshot test: $tool is not installed" >&2; exit 1; }
  done
  rc=0
  # A display number picked at random, so that window tests run side by side do not race for one.
  timeout -k 5 30 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 640x480x24 -noreset" bash "$0" --inner "$@" || rc=$?
  [ "$rc" -ne 124 ] || echo "screenshot test: timed out after 30 s" >&2
  exit "$rc"
fi
shift
pelmora=$(realpath "$1")
sim=$(realpath "$2")
assets=$(realpath "$3")
save=${4:+$(realpath -m "$4")}
failed=${TMPDIR:-/tmp}/pelmora-screenshot-failed.png

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then kill "$pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshot test: $*" >&2
  if [ -s "$work/pelmora.log" ]; then sed 's/^/  pelmora: /' "$work/pelmora.log" >&2; fi
  exit 1
}

# The working directory the program expects: its sprites and a small layout (two nails of its
# own, in slots 0 and 2; the placed ones fill slot 1 and then 3 on).
mkdir -p "$work/Graph/function"
cp "$assets/ball.png" "$assets/shooter.png" "$work/Graph/function/"
{
  echo "1,560,330"
  echo "0,0,0"
  echo "1,600,330"
  for _ in $(seq 4 150); do echo "0,0,0"; done
} > "$work/nailData.dat"
mkdir -p "$work/headless"
cp "$work/nailData.dat" "$work/headless/"

cd "$work"
"$pelmora" > "$work/pelmora.log" 2>&1 &
pid=$!
wid=$(timeout 10 xdotool search --sync --name '^PELMORA$' | head -n 1) || fail "no window titled PELMORA within 10 s"
xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y: the client area's place on the screen
sleep 0.5                                            # the first frames

# One frame must see each press: hold keys and buttons for a few frames.
hold_key() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.1; }
click_at() {
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.2
  xdotool mouseup 1
  sleep 0.1
}

# Nails left of the shooter's sweep, so the falling ball meets none of them at first.
click_at 150 250  # the anchor-to-be
click_at 100 330
click_at 210 180

# The same picture from both kits: guide lines through (600, 330), whose diagonals are not at
# exactly 45 degrees (600 - 565.69 truncates down, 330 - 565.69 up), and the label.
xdotool mousemove --window "$wid" 601 331
sleep 0.1
xdotool keydown Control_L
sleep 0.3
xwd -root -silent > "$work/same.xwd" || fail "xwd could not grab the screen"
xdotool keyup Control_L
sleep 0.1
cat > "$work/headless/session.txt" << 'EOF'
mouse 150 250
down lmb
frame 2
up lmb
frame
mouse 100 330
down lmb
frame 2
up lmb
frame
mouse 210 180
down lmb
frame 2
up lmb
frame
mouse 601 331
down lctrl
frame 3
EOF
"$sim" replay "$work/headless/session.txt" --dir "$work/headless" --png "$work/headless.png" > /dev/null ||
  fail "pelmora-sim replay failed"
convert "xwd:$work/same.xwd" -depth 8 "rgb:$work/same.rgb" || fail "cannot read the screenshot's pixels"
convert "$work/headless.png" -depth 8 "rgb:$work/headless.rgb" || fail "cannot read the headless picture"
python3 - "$work/same.rgb" "$X" "$Y" "$work/headless.rgb" << 'EOF' || fail "window and headless pictures differ"
import sys

shot, ox, oy, ref = open(sys.argv[1], "rb").read(), int(sys.argv[2]), int(sys.argv[3]), open(sys.argv[4], "rb").read()
W, H = 640, 480
if len(ref) != W * H * 3:
    sys.exit(f"headless picture is {len(ref)} bytes, not 640 x 480 RGB")
bad = []
for y in range(H):
    for x in range(W):
        if y < 40 and x >= 100:
            continue  # the shooter sweeps in the window and stands still in the replay
        i, j = ((y + oy) * W + x + ox) * 3, (y * W + x) * 3
        a, b = tuple(shot[i:i + 3]), tuple(ref[j:j + 3])
        if max(abs(p - q) for p, q in zip(a, b)) > 2:
            bad.append(f"({x},{y}): window {a}, headless {b}")
if bad:
    sys.exit(f"{len(bad)} pixels differ, first: " + "; ".join(bad[:6]))
EOF

# Guide mode on the anchor for the ball's picture.
xdotool mousemove --window "$wid" 151 251  # within 4 px of the anchor
sleep 0.1
xdotool keydown Control_L
sleep 0.2
# Launch and look while the ball is still near the top: gravity adds 2.3 px/frame per frame.
# Should no frame come while Space is down (a machine busy elsewhere), there is no ball: then
# the ball of the try before, if any, falls out of the board and the launch is tried again.
cat > "$work/check.py" << 'EOF'
import sys

path, ox, oy = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, "rb").read()
W, H = 640, 480
if len(data) != W * H * 3:
    sys.exit(f"screenshot is {len(data)} bytes, not 640 x 480 RGB")

def px(x, y):
    i = ((y + oy) * W + (x + ox)) * 3
    return tuple(data[i:i + 3])

GREY, RED, BLACK = (150, 150, 150), (255, 0, 0), (0, 0, 0)
bad = []
def want(what, x, y, colour):
    got = px(x, y)
    if got != colour:
        bad.append(f"{what} at ({x},{y}) is {got}, expected {colour}")

want("placed nail", 100, 330, GREY)
want("placed nail", 210, 180, GREY)
want("nail from the layout file", 560, 330, GREY)
want("horizontal guide line", 620, 250, RED)
want("vertical guide line", 150, 420, RED)
want("falling guide diagonal", 50, 150, RED)
want("rising guide diagonal", 50, 350, RED)
want("wall", 177, 450, GREY)
want("wall", 465, 479, GREY)
want("above a wall", 177, 431, BLACK)

for x in (200, 248, 296, 344, 392, 440):
    lit = sum(1 for y in range(388, 414) for dx in range(-12, 13) if px(x + dx, y) not in (BLACK, RED))
    if lit < 20:
        bad.append(f"no count above the pocket at x = {x} ({lit} lit pixels)")

# The shooter: its columns in rows 10..30 (the label at the top left and the guide lines aside).
def plain(p):
    return p in (BLACK, RED, GREY, (255, 150, 150))
cols = [x for x in range(120, 640) if any(not plain(px(x, y)) for y in range(10, 31))]
if not cols:
    bad.append("no shooter in rows 10..30")
else:
    sx = (min(cols) + max(cols)) // 2
    if not 230 <= sx <= 410 or max(cols) - min(cols) > 60:
        bad.append(f"the shooter spans columns {min(cols)}..{max(cols)}")
    # The ball: sprite pixels below the shooter, in a band around its column.
    ball = sum(1 for y in range(33, 400) for x in range(max(0, sx - 80), min(W, sx + 80)) if not plain(px(x, y)))
    if ball < 200:
        bad.append(f"no ball below the shooter at x = {sx} ({ball} sprite pixels)")

if bad:
    sys.exit("\n".join(bad))
EOF
shot_ok=0
for attempt in 1 2 3; do
  xdotool keydown space
  sleep 0.12
  xwd -root -silent > "$work/shot.xwd" || fail "xwd could not grab the screen"
  xdotool keyup space
  kill -0 "$pid" 2> /dev/null || fail "pelmora ended before Escape"
  convert "xwd:$work/shot.xwd" "$work/shot.png" || fail "cannot convert the screenshot"
  convert "$work/shot.png" -depth 8 "rgb:$work/shot.rgb" || fail "cannot read the screenshot's pixels"
  if python3 "$work/check.py" "$work/shot.rgb" "$X" "$Y" 2> "$work/check.log"; then
    shot_ok=1
    break
  fi
  echo "screenshot test: try $attempt:" >&2
  sed 's/^/  /' "$work/check.log" >&2
  sleep 2
done
xdotool keyup Control_L
if [ "$shot_ok" -ne 1 ]; then
  cp "$work/shot.png" "$failed"
  fail "the screenshot is wrong; the last one is kept as $failed"
fi
[ -z "$save" ] || cp "$work/shot.png" "$save"

hold_key Escape
for _ in $(seq 50); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "pelmora still running 5 s after Escape"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "pelmora exited with status $rc after Escape"

expected=$'1,560,330\n1,150,250\n1,600,330\n1,100,330\n1,210,180'
got=$(tr -d '\r' < "$work/nailData.dat" | grep -v '^0,' || true)
[ "$got" = "$expected" ] || fail "saved layout holds"$'\n'"$got"$'\n'"expected"$'\n'"$expected"
[ "$(wc -l < "$work/nailData.dat")" -eq 150 ] || fail "saved layout does not have 150 lines"
echo "screenshot test: passed"
