#!/usr/bin/env bash
# The Debian package as a player gets it: built by cpack from the build tree, installed with
# dpkg (which refuses it if its dependencies are not met), its files in the usual places, and the
# desktop entry's command started under Xvfb with a fresh HOME. The window must come up with the
# sprites drawn (a screenshot with ImageMagick's import, the shooter and then a launched ball
# checked pixel by pixel) and the nails of the default board, which the per-user folder got on
# the first start. A board saved there must survive the next start. Then the package is removed.
#
# Skipped (77) unless root, with the tools at hand, and where no pelmora is installed already:
# the test would otherwise replace and then remove someone's installation.
#
# usage: package_test.sh BUILD_DIR
set -euo pipefail

skip() {
  echo "package test: skipped: $*" >&2
  exit 77
}

if [ "${1:-}" != "--inner" ]; then
  [ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
  [ "$(id -u)" -eq 0 ] || skip "not root"
  for tool in cpack dpkg dpkg-deb desktop-file-validate xvfb-run xdotool import convert python3; do
    command -v "$tool" > /dev/null || skip "$tool is not installed"
  done
  for pkg in pelmora python3-pelmora; do
    if dpkg-query -W -f='${Status}' "$pkg" 2> /dev/null | grep -q 'installed'; then
      skip "a $pkg package is installed already"
    fi
  done
  [ ! -e /usr/bin/pelmora ] && [ ! -e /usr/share/pelmora ] || skip "/usr/bin/pelmora or /usr/share/pelmora exists already"
  build=$(realpath "$1")
  work=$(mktemp -d)
  installed=0
  cleanup() {
    if [ "$installed" -eq 1 ]; then
      dpkg --purge pelmora python3-pelmora > /dev/null 2>&1 || echo "package test: could not remove the package" >&2
    fi
    rm -rf "$work"
  }
  trap cleanup EXIT
  fail() {
    echo "package test: $*" >&2
    exit 1
  }

  cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
  deb=$(ls "$work"/pkg/pelmora_*.deb 2> /dev/null | head -n 1)
  [ -n "$deb" ] || fail "cpack made no pelmora_*.deb"
  depends=$(dpkg-deb -f "$deb" Depends)
  names=" $(sed 's/ *([^)]*)//g; s/,/ /g' <<< "$depends") "
  for lib in libc6 libstdc++6 libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1; do
    [[ "$names" == *" $lib "* ]] || fail "Depends lacks $lib: $depends"
  done
  # MPI is the cluster package's alone, where the build has it.
  [[ "$names" != *mpi* ]] || fail "the game depends on MPI: $depends"
  if [ -x "$build/cluster/pelmora-sim-mpi" ]; then
    mpi_deb=$(ls "$work"/pkg/pelmora-sim-mpi_*.deb 2> /dev/null | head -n 1)
    [ -n "$mpi_deb" ] || fail "cpack made no pelmora-sim-mpi_*.deb"
    # Listed whole first: grep -q leaves at the first match, and dpkg-deb then dies of the broken pipe.
    mpi_files=$(dpkg-deb -c "$mpi_deb")
    grep -q ' ./usr/bin/pelmora-sim-mpi$' <<< "$mpi_files" || fail "the cluster package lacks /usr/bin/pelmora-sim-mpi"
    dpkg-deb -f "$mpi_deb" Depends | grep -q 'libopenmpi' || fail "the cluster package does not depend on Open MPI"
  fi

  # Python is the Python module's package's alone, where the build has the module.
  [[ "$names" != *python* ]] || fail "the game depends on Python: $depends"
  py_deb=""
  if ls "$build"/python/site/pelmora/_pelmora*.so > /dev/null 2>&1; then
    py_deb=$(ls "$work"/pkg/python3-pelmora_*.deb 2> /dev/null | head -n 1)
    [ -n "$py_deb" ] || fail "cpack made no python3-pelmora_*.deb"
    dpkg-deb -f "$py_deb" Depends | grep -q 'python3-numpy' || fail "the Python package does not depend on python3-numpy"
  fi

  # dpkg takes one lock for the whole machine: wait while another installation holds it.
  for attempt in $(seq 60); do
    rc=0
    dpkg -i "$deb" $py_deb > "$work/dpkg.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] && break
    grep -q 'lock' "$work/dpkg.log" || { installed=1; cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
    [ "$attempt" -lt 60 ] || fail "the dpkg lock stayed taken"
    sleep 2
  done
  installed=1

  for f in /usr/bin/pelmora /usr/bin/pelmora-sim /usr/share/pelmora/Graph/function/ball.png \
           /usr/share/pelmora/Graph/function/shooter.png /usr/share/pelmora/layouts/default.dat \
           /usr/share/pelmora/layouts/classic.dat /usr/share/man/man6/pelmora.6.gz \
           /usr/share/man/man1/pelmora-sim.1.gz /usr/share/applications/pelmora.desktop \
           /usr/share/icons/hicolor/48x48/apps/pelmora.png /usr/share/icons/hicolor/256x256/apps/pelmora.png; do
    [ -f "$f" ] || fail "the package did not install $f"
  done
  [ "$(/usr/bin/pelmora --version)" = "$(/usr/bin/pelmora-sim --version | sed 's/pelmora-sim/pelmora/')" ] ||
    fail "the two programs give different versions"
  desktop-file-validate /usr/share/applications/pelmora.desktop || fail "the desktop entry is not valid"
  if [ -n "$py_deb" ]; then
    # Imported as a user would, by Debian's interpreter from anywhere, with nothing of the build's.
    (cd / && env -u PYTHONPATH /usr/bin/python3 -c "import pelmora
r = pelmora.stats('/usr/share/pelmora/layouts/default.dat', balls=100, threads=1)
assert r.draws == 100 and r.counts.sum() > 0") || fail "import pelmora failed after installing python3-pelmora"
  fi
  exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/pelmora.desktop)
  [ -n "$exec_line" ] || fail "the desktop entry has no Exec line"

  rc=0
  timeout -k 5 60 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 640x480x24 -noreset" \
    bash "$0" --inner "$work" "$exec_line" || rc=$?
  [ "$rc" -ne 124 ] || fail "timed out after 60 s"
  [ "$rc" -eq 0 ] || exit "$rc"

  dpkg --purge pelmora python3-pelmora > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg --purge failed"; }
  installed=0
  [ ! -e /usr/bin/pelmora ] && [ ! -e /usr/share/pelmora ] || fail "files left after removing the package"
  echo "package test: passed"
  exit 0
fi

# Inside Xvfb: start the desktop entry's command as a desktop would, in a fresh home and from
# another directory, with nothing of the caller's environment but the display.
work=$2
exec_line=$3
home="$work/home"
mkdir -p "$home"
folder="$home/.local/share/pelmora"
pid=""
stop() {
  if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then kill "$pid" 2> /dev/null || true; fi
}
trap stop EXIT
fail() {
  echo "package test: $*" >&2
  [ -s "$work/game.log" ] && sed 's/^/  pelmora: /' "$work/game.log" >&2
  exit 1
}
start() {
  # shellcheck disable=SC2086  # the Exec line is a command with its arguments
  (cd / && exec env -i HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" PATH=/usr/bin:/bin $exec_line) \
    > "$work/game.log" 2>&1 &
  pid=$!
  wid=$(timeout 15 xdotool search --sync --name '^PELMORA$' | head -n 1) || fail "no window titled PELMORA within 15 s"
  xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
  eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y: the client area's place on the screen
  sleep 0.5
}
quit() {
  xdotool keydown Escape
  sleep 0.2
  xdotool keyup Escape
  for _ in $(seq 50); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" -eq 0 ] || fail "the game exited with status $rc after Escape"
}
shot() {
  import -window root "$work/shot.png" || fail "import could not grab the screen"
  convert "$work/shot.png" -depth 8 "rgb:$work/shot.rgb" || fail "cannot read the screenshot's pixels"
}

cat > "$work/check.py" << 'PY'
import sys

path, ox, oy, want_ball = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "ball"
data = open(path, "rb").read()
W, H = 640, 480
def px(x, y):
    i = ((y + oy) * W + x + ox) * 3
    return tuple(data[i:i + 3])

GREY, BLACK = (150, 150, 150), (0, 0, 0)
bad = []
# Nails of the default board: a rail's top, a row nail, the rails' feet over the outer walls.
for x, y in ((40, 80), (351, 100), (184, 405), (496, 405)):
    if px(x, y) != GREY:
        bad.append(f"no nail at ({x},{y}): {px(x, y)}")
# The shooter sprite: brass in rows 10..30 (its body), somewhere on its sweep.
brass = [x for x in range(200, 440) for y in range(10, 31)
         if (lambda p: p[0] > 150 and p[0] > p[1] > p[2] and p[2] < 130)(px(x, y))]
if len(brass) < 100:
    bad.append(f"no shooter sprite in rows 10..30 ({len(brass)} brass pixels)")
elif want_ball:
    sx = (min(brass) + max(brass)) // 2
    # The ball sprite: shaded steel (grey but not the nails' 150, not black) below the shooter.
    steel = sum(1 for y in range(33, 380) for x in range(max(0, sx - 90), min(W, sx + 90))
                if (lambda p: p not in (GREY, BLACK) and max(p) - min(p) < 40 and max(p) > 40)(px(x, y)))
    if steel < 300:
        bad.append(f"no ball sprite below the shooter at x = {sx} ({steel} steel pixels)")
if bad:
    sys.exit("\n".join(bad))
PY

start
[ -L "$folder/Graph/function/ball.png" ] && [ -L "$folder/Graph/function/shooter.png" ] ||
  fail "the per-user folder has no links to the sprites"
cmp -s "$folder/nailData.dat" /usr/share/pelmora/layouts/default.dat || fail "the per-user folder did not get the default board"
shot
python3 "$work/check.py" "$work/shot.rgb" "$X" "$Y" noball || { cp "$work/shot.png" /tmp/pelmora-package-failed.png; fail "first screenshot wrong (kept as /tmp/pelmora-package-failed.png)"; }
ok=0
for attempt in 1 2 3; do
  xdotool keydown space
  sleep 0.15
  shot
  xdotool keyup space
  if python3 "$work/check.py" "$work/shot.rgb" "$X" "$Y" ball 2> "$work/check.log"; then
    ok=1
    break
  fi
  echo "package test: try $attempt:" >&2
  sed 's/^/  /' "$work/check.log" >&2
  sleep 3  # the ball of this try leaves the board
done
if [ "$ok" -ne 1 ]; then
  cp "$work/shot.png" /tmp/pelmora-package-failed.png
  fail "no ball on the screenshot; the last one is kept as /tmp/pelmora-package-failed.png"
fi
[ -z "${PELMORA_PACKAGE_SHOT:-}" ] || cp "$work/shot.png" "$PELMORA_PACKAGE_SHOT"
quit

# A board of the player's own, saved there: the next start plays it and leaves it alone.
{
  echo "1,100,200"
  for _ in $(seq 2 150); do echo "0,0,0"; done
} | sed 's/$/\r/' > "$folder/nailData.dat"
cp "$folder/nailData.dat" "$work/own.dat"
start
shot
quit
cmp -s "$folder/nailData.dat" "$work/own.dat" || fail "the second start overwrote the player's board"
echo "package test: the window, the sprites and the per-user folder as expected" >&2
