# shellcheck shell=bash
# What the real-window tests share: the run under a fresh Xvfb screen, the work folder and its
# clean-up, failing with what the program printed, starting the program in a folder of its own,
# and ending it with a held Escape or a quit; the start-up of the live tests and their checks of
# the exact figures. Sourced by the tests; pel_under_xvfb sets WORK, PID and WID.

# The system's interpreter when there is one: wrappers such as version-manager shims can take a
# second to start, and the tests ask it many pixel questions.
export PYTHON
PYTHON=$(command -v /usr/bin/python3 || command -v python3)

# pel_under_xvfb SECONDS TOOL... -- SCRIPT ARG...: unless it is already there, runs the script
# again under a 640 x 480 Xvfb screen (PEL_XVFB_SCREEN=WxHxD for another) with one overall time
# limit, so that a hang anywhere fails the test instead of stalling the suite; skips (77) when a
# tool is missing. There, it makes the work folder, removed at the end.
pel_under_xvfb() {
    local limit=$1
    shift
    local tools=(xvfb-run xauth)
    while [ "$1" != "--" ]; do
        tools+=("$1")
        shift
    done
    shift
    if [ -z "${PEL_UNDER_XVFB:-}" ]; then
        for tool in "${tools[@]}"; do
            if ! command -v "$tool" >/dev/null; then
                echo "SKIP: $tool is not installed (bash scripts/install-deps.sh --test)"
                exit 77
            fi
        done
        export PEL_UNDER_XVFB=1
        export DBUS_SESSION_BUS_ADDRESS=disabled:
        exec timeout -k 5 "$limit" xvfb-run -a -s "-screen 0 ${PEL_XVFB_SCREEN:-640x480x24} -noreset" bash "$@"
    fi
    WORK=$(mktemp -d)
    PID=""
    WID=""
    trap pel_cleanup EXIT
}

# A test that keeps its screenshots (PEL_KEEP_SHOTS=DIR) converts every $WORK/*.xwd there.
pel_cleanup() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill "$PID" 2>/dev/null; fi
    if [ -n "${PEL_KEEP_SHOTS:-}" ]; then
        mkdir -p "$PEL_KEEP_SHOTS"
        for f in "$WORK"/*.xwd; do [ -e "$f" ] && convert "xwd:$f" "$PEL_KEEP_SHOTS/$(basename "${f%.xwd}").png"; done
    fi
    rm -rf "$WORK"
}

fail() {
    echo "FAIL: $*" >&2
    [ -s "$WORK/stdout.txt" ] && { echo "--- pelmora stdout:" >&2; cat "$WORK/stdout.txt" >&2; }
    [ -s "$WORK/stderr.txt" ] && { echo "--- pelmora stderr:" >&2; cat "$WORK/stderr.txt" >&2; }
    exit 1
}
step() { echo "ok: $*"; }

# pel_folder [LAYOUT]: the program's working folder $WORK/run with the sprites of $ASSETS, and
# the layout file when one is given.
pel_folder() {
    mkdir -p "$WORK/run/Graph/function"
    cp "$ASSETS/ball.png" "$ASSETS/shooter.png" "$WORK/run/Graph/function/"
    [ $# -eq 0 ] || cp "$1" "$WORK/run/nailData.dat"
}

# pel_live_setup SECONDS SCRIPT ARG...: the start-up of the live tests, whose arguments are
# PELMORA_BINARY PELMORA_SIM_BINARY ASSETS_DIR LAYOUT: sets BIN, SIM, ASSETS and LAYOUT, runs the
# script under Xvfb (pel_under_xvfb) and there makes the program's folder with the layout, keeping
# the layout as read in $WORK/layout.before.
# shellcheck disable=SC2034 # BIN and SIM are for the test that sources this.
pel_live_setup() {
    local limit=$1 script=$2
    shift 2
    if [ $# -ne 4 ]; then
        echo "usage: $script PELMORA_BINARY PELMORA_SIM_BINARY ASSETS_DIR LAYOUT" >&2
        exit 2
    fi
    BIN=$(realpath "$1")
    SIM=$(realpath "$2")
    ASSETS=$(realpath "$3")
    LAYOUT=$(realpath "$4")
    pel_under_xvfb "$limit" xdotool xwd convert python3 -- "$script" "$@"
    pel_folder "$LAYOUT"
    cp "$LAYOUT" "$WORK/layout.before"
}

# pel_wait_exact N: waits (up to two minutes: the machine may be loaded) for exact figure set
# number N in the program's report.
pel_wait_exact() {
    for _ in $(seq 1200); do
        [ "$(grep -c '"exact":true' "$WORK/stdout.txt")" -ge "$1" ] && return 0
        kill -0 "$PID" 2>/dev/null || fail "the program ended while waiting for exact figures"
        sleep 0.1
    done
    fail "no exact figure set number $1 within two minutes"
}

# pel_same_as_exact_stats N LAYOUT: exact figure set number N against pelmora-sim stats --exact
# --json of a layout file over the same phases ($PHASES, as given to PELMORA_LIVE_PHASES): draws,
# every pocket's count and share (bit for bit), the balls that reached no pocket.
pel_same_as_exact_stats() {
    "$SIM" stats --layout "$2" --exact --phases "$PHASES" --json >"$WORK/stats.json" || fail "pelmora-sim stats failed"
    grep '"exact":true' "$WORK/stdout.txt" | sed -n "$1p" >"$WORK/line.json"
    "$PYTHON" - "$WORK/line.json" "$WORK/stats.json" <<'PY' || fail "exact figure set $1 is not the exact stats of $2"
import json, sys
live = json.load(open(sys.argv[1]))
stats = json.load(open(sys.argv[2]))
assert live["exact"] is True and stats["exact"] is True
assert live["balls"] == stats["balls"], (live["balls"], stats["balls"])
assert live["seed"] is None and stats["seed"] is None
assert live["no_pocket"] == stats["no_pocket"], (live["no_pocket"], stats["no_pocket"])
assert len(live["pockets"]) == len(stats["pockets"])
for a, b in zip(live["pockets"], stats["pockets"]):
    assert a["count"] == b["count"] and a["share"] == b["share"], (a, b)
PY
}

# pel_start BINARY ARG...: the program in $WORK/run, its output appended to $WORK/stdout.txt and
# stderr.txt; waits for its window. The window is looked for by the program's process and by its
# being shown as well as by its title: a window of that title that is not the program's shown one
# (seen once under load: its id was gone when it was focused) would send every key elsewhere.
pel_start() {
    cd "$WORK/run" || fail "no working directory"
    "$@" >>"$WORK/stdout.txt" 2>>"$WORK/stderr.txt" &
    PID=$!
    WID=$(timeout 10 xdotool search --sync --all --pid "$PID" --onlyvisible --name '^PELMORA( - .*)?$' | head -n 1)
    [ -n "$WID" ] || fail "no window titled PELMORA within 10 s"
}

# Waits up to 5 s for the program to end after WHAT; fails unless it ended with status 0.
pel_ended() {
    for _ in $(seq 50); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null && fail "still running 5 s after $1"
    wait "$PID"
    local status=$?
    PID=""
    [ "$status" -eq 0 ] || fail "exit status $status after $1"
}

# pel_close_window WID: what a window manager's close button does, the WM_DELETE_WINDOW message
# of the window's protocols (no window manager runs under the tests' Xvfb).
pel_close_window() {
    "$PYTHON" - "$1" <<'PY' || fail "cannot send the close to the window"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if x.XSendEvent(display, e.xclient.window, 0, 0, ctypes.byref(e)) == 0:
    sys.exit("XSendEvent failed")
x.XFlush(display)
x.XCloseDisplay(display)
PY
}

# Escape held for a few frames (a press inside one frame is never seen), and the program ends.
pel_escape() {
    xdotool keydown Escape
    sleep 0.2
    xdotool keyup Escape
    pel_ended Escape
}
