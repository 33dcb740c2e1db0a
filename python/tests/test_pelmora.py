# The module against pelmora-sim: every experiment gives the figures of the command line's JSON
# for the same request, the per-launch records add up to the counts and match the launches CSV,
# Ctrl+C stops a run and the next one works, the layout keeps the editor's slot rules, and
# importing loads no SDL. Run by ctest with PELMORA_SIM and PELMORA_SOURCE_DIR set and the
# built package first on sys.path.
import json
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import pelmora

SIM = os.environ["PELMORA_SIM"]
SRC = os.environ["PELMORA_SOURCE_DIR"]
CLASSIC = os.path.join(SRC, "layouts", "classic.dat")
DEFAULT = os.path.join(SRC, "layouts", "default.dat")
SPARSE = os.path.join(SRC, "layouts", "sparse.dat")

# What differs between runs of the same request: time, threads and ranks.
VOLATILE = {"seconds", "balls_per_second", "threads", "ranks", "confirm_seconds"}


def sim_json(*args):
    out = subprocess.run([SIM, *args, "--json", "--threads", "2"], check=False, capture_output=True, text=True)
    assert out.returncode in (0, 1), out.stderr
    return json.loads(out.stdout)


def plain(value):
    """A result as the JSON values it was made of."""
    if isinstance(value, pelmora.Result):
        return {k: plain(getattr(value, k)) for k in value.keys()}
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, list):
        return [plain(v) for v in value]
    return value


def assert_same(cli, result, skip=()):
    """Every member of the command line's report is the result's, to the last bit."""
    got = plain(result)

    def walk(want, have, at):
        if isinstance(want, dict):
            for k, v in want.items():
                if k in VOLATILE or k in skip:
                    continue
                assert k in have, at + k
                walk(v, have[k], at + k + ".")
        elif isinstance(want, list):
            assert len(want) == len(have), at
            for i, (w, h) in enumerate(zip(want, have)):
                walk(w, h, at + str(i) + ".")
        else:
            assert type(want) is type(have) or {type(want), type(have)} <= {int, float}, at
            assert want == have, at

    walk(cli, got, "")


PHASES = ["--exact", "--phases", "100..102"]

CASES = [
    ("stats exact", lambda: pelmora.stats(CLASSIC, exact=True, phases=(100, 102), threads=2),
     ["stats", "--layout", CLASSIC, *PHASES]),
    ("stats sampled", lambda: pelmora.stats(CLASSIC, balls=400, seed=7, threads=2),
     ["stats", "--layout", CLASSIC, "--balls", "400", "--seed", "7"]),
    ("by_phase", lambda: pelmora.by_phase(DEFAULT, 4, exact=True, phases=(100, 102), threads=2),
     ["stats", "--layout", DEFAULT, "--by-phase", "4", *PHASES]),
    ("compare", lambda: pelmora.compare(CLASSIC, DEFAULT, exact=True, phases=(100, 102), threads=2),
     ["stats", "--layout", CLASSIC, "--compare", DEFAULT, *PHASES]),
    ("sensitivity", lambda: pelmora.sensitivity(SPARSE, balls=300, threads=2),
     ["sensitivity", "--layout", SPARSE, "--balls", "300"]),
    ("check", lambda: pelmora.check(CLASSIC, balls=200, threads=2),
     ["check", "--layout", CLASSIC, "--balls", "200"]),
]


@pytest.mark.parametrize("name,run,args", CASES, ids=[c[0] for c in CASES])
def test_experiment_equals_the_command_line(name, run, args):
    assert_same(sim_json(*args), run())


def test_tune_equals_the_command_line(tmp_path):
    target = "7.8,10.7,7.5,11,8.4,12.2"
    out_cli, out_py = tmp_path / "cli.dat", tmp_path / "py.dat"
    cli = sim_json("tune", "--layout", SPARSE, "--target", target, "--out", str(out_cli), "--balls", "300",
                   "--budget", "30000", "--phases", "100..101")
    r = pelmora.tune(SPARSE, [7.8, 10.7, 7.5, 11, 8.4, 12.2], out=out_py, balls=300, budget=30000, phases=(100, 101),
                     threads=2)
    assert_same(cli, r, skip={"out"})
    assert out_py.read_bytes() == out_cli.read_bytes()
    assert r.tuned == pelmora.Layout(str(out_cli))


def test_a_kept_base_compares_as_the_command_line():
    base = pelmora.stats(CLASSIC, exact=True, phases=(100, 102), keep=True, threads=2)
    variants = [pelmora.Layout(DEFAULT), pelmora.Layout(CLASSIC)]
    variants[1].move_nail(int(variants[1].nails[40, 0]), 300, 200)
    for b in variants:
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "pelmora-variant-%d.dat" % os.getpid())
        b.write(path)
        cli = sim_json("stats", "--layout", CLASSIC, "--compare", path, *PHASES)
        r = pelmora.compare(base, b, threads=2)
        # What flew differs (the base's flights were flown once, before); not the figures.
        assert_same(cli, r, skip={"flights", "flights_b", "layout_b"})
        assert r.flights < r.draws
        os.unlink(path)


def test_launch_records_add_up_and_match_the_csv(tmp_path):
    r = pelmora.stats(CLASSIC, exact=True, phases=(100, 102), launches=True, threads=2)
    rec = r.launches
    w = rec["weight"].astype(np.uint64)
    for k in range(6):
        assert int((w * rec["v%d" % k].astype(np.uint64)).sum()) == int(r.counts[k])
    assert int(w.sum()) == r.draws
    assert int(w[rec["pocket"] == -1].sum()) == r.no_pocket
    assert int(w[rec["stuck"]].sum()) == r.stuck
    assert (np.diff(rec["launch"].astype(np.int64)) > 0).all()  # indices in the whole period's set

    csv = tmp_path / "launches.csv"
    subprocess.run([SIM, "stats", "--layout", CLASSIC, *PHASES, "--launches", str(csv)], check=True,
                   capture_output=True)
    table = np.genfromtxt(csv, delimiter=",", names=True)
    assert list(table.dtype.names) == list(rec.dtype.names)
    for name in table.dtype.names:
        assert (table[name] == rec[name]).all(), name


def test_compare_records_carry_both_layouts():
    r = pelmora.compare(CLASSIC, DEFAULT, balls=300, launches=True, threads=2)
    rec = r.launches
    w = rec["weight"].astype(np.int64)
    for k in range(6):
        assert int((w * rec["b%d" % k]).sum()) == int(r.counts_b[k])
    assert int(w[rec["pocket_b"] == -1].sum()) == r.no_pocket_b


def test_ctrl_c_stops_a_run_and_the_next_call_works():
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    began = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        pelmora.stats(CLASSIC, balls=50_000_000, threads=2)
    assert time.monotonic() - began < 30
    timer.join()
    assert_same(sim_json("stats", "--layout", CLASSIC, "--balls", "200"), pelmora.stats(CLASSIC, balls=200))


def test_a_long_call_lets_other_threads_run():
    ticks = []
    worker = threading.Thread(target=pelmora.stats, args=(CLASSIC,), kwargs={"balls": 20000, "threads": 2})
    worker.start()
    while worker.is_alive():
        ticks.append(time.monotonic())
        time.sleep(0.001)
    worker.join()
    assert len(ticks) > 10


def test_progress_sees_the_flights_and_can_stop_the_run():
    seen = []
    pelmora.stats(CLASSIC, balls=20000, threads=2, progress=lambda *a: seen.append(a))
    assert seen[-1] == ("flights", 20000, 20000)

    def stop(stage, done, total):
        raise RuntimeError("enough")

    with pytest.raises(RuntimeError):
        pelmora.stats(CLASSIC, balls=50_000_000, threads=2, progress=stop)


def test_layout_keeps_the_slot_rules(tmp_path):
    board = pelmora.Layout(CLASSIC)
    nails = board.nails
    assert nails.dtype == np.int32 and nails.shape[1] == 4
    slot, active, x, y = (int(v) for v in nails[3])
    assert board.slot(slot) == (active, x, y)
    board.move_nail(slot, x + 2, y)
    assert board.slot(slot) == (1, x + 2, y)
    board.remove_nail(slot)
    assert board.slot(slot) == (0, x + 2, y)  # a free slot keeps its coordinates
    assert board.add_nail(100, 100) == slot  # the lowest free slot, as a click places it
    with pytest.raises(ValueError):
        board.move_nail(slot, 700, 10)  # off the board
    with pytest.raises(ValueError):
        pelmora.Layout().move_nail(0, 10, 10)  # no nail there
    with pytest.raises(IndexError):
        board.remove_nail(150)

    odd = tmp_path / "odd.dat"
    odd.write_bytes(b"7,10,10\r\n" + b"0,0,0\r\n" * 149)
    board = pelmora.Layout(str(odd))
    with pytest.raises(ValueError):
        board.set_nail(0, 20, 20)  # an odd value read from a file is kept
    assert board.add_nail(20, 20) == 1

    copy = tmp_path / "copy.dat"
    pelmora.Layout(CLASSIC).write(str(copy))
    assert copy.read_bytes() == open(CLASSIC, "rb").read()
    with pytest.raises(OSError):
        pelmora.Layout(str(tmp_path / "missing.dat"))


def test_options_are_checked_as_the_command_line_checks_them():
    for bad in [dict(exact=True, balls=10), dict(exact=True, seed=2), dict(phases=(100, 101)),
                dict(exact=True, phases=(101, 100)), dict(threads=0)]:
        with pytest.raises(ValueError):
            pelmora.stats(CLASSIC, **bad)


def test_import_loads_no_sdl():
    code = "import pelmora; print(open('/proc/self/maps').read())"
    maps = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True).stdout
    assert "_pelmora" in maps
    assert "libSDL" not in maps
