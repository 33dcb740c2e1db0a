#!/usr/bin/env python3
"""Targets for `pelmora-sim tune` that a layout can provably reach.

For each example layout, a few of its most influential nails (as `sensitivity` ranks them) are
moved by a few pixels within tune's rules: at most 6 px in each of x and y, no new pair of
nails closer than a ball can pass, no ball stuck as `check` finds them. The shares of that
hidden layout, measured over many balls of a seed that neither the search (1) nor its proof
uses, rounded to 0.1, are the target. The hidden layout reaches them, so the target is
reachable; A's distance to it is what the search has to remove.

    python3 scripts/tune_targets.py [BUILD_DIR]

prints, per layout, the hidden moves, the target, and A's distance to it over 100,000 balls of
the proof's seed. bench/tune_bench.cpp and docs/measurements.md hold the numbers it printed.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BALLS = 400000
SEED = 20261216
PASS_GAP = 45.3  # a ball passes between two nails only when their centres are further apart

# slot: (dx, dy), chosen among the nails that sensitivity ranks highest on each layout.
HIDDEN = {
    "sparse": {28: (6, 0), 30: (-6, 0), 29: (0, 6)},
    "default": {70: (3, 0), 69: (-3, 0), 66: (3, 0)},
    "funnel": {126: (-3, 0), 125: (3, 0), 124: (0, -3)},
    "classic": {147: (3, 0), 141: (3, 0), 146: (2, 0)},
}


def read_layout(path):
    with open(path, newline="") as f:
        return [[int(v) for v in line.strip().split(",")] for line in f if line.strip()]


def write_layout(rows, path):
    with open(path, "w", newline="") as f:
        for r in rows:
            f.write("%d,%d,%d\r\n" % tuple(r))


def close_pairs(rows):
    nails = [(i, r[1], r[2]) for i, r in enumerate(rows) if r[0] == 1]
    out = set()
    for a in range(len(nails)):
        for b in range(a + 1, len(nails)):
            if math.hypot(nails[a][1] - nails[b][1], nails[a][2] - nails[b][2]) < PASS_GAP:
                out.add((nails[a][0], nails[b][0]))
    return out


def sim(build, *args):
    exe = os.path.join(build, "tools", "pelmora-sim")
    r = subprocess.run([exe, *args, "--json"], capture_output=True, text=True)
    return json.loads(r.stdout)


def stuck(build, path):
    return sum(len(f.get("balls", [])) for f in sim(build, "check", "--layout", path)["findings"]
               if f["kind"] == "stuck")


def shares(build, path, balls, seed):
    j = sim(build, "stats", "--layout", path, "--balls", str(balls), "--seed", str(seed))
    return [100.0 * p["share"] for p in j["pockets"]]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    proof_seed = 1 ^ 0x9E3779B97F4A7C15  # the check seed of tune --seed 1
    for name, moves in HIDDEN.items():
        a_path = os.path.join(ROOT, "layouts", name + ".dat")
        rows = read_layout(a_path)
        hidden = [list(r) for r in rows]
        for slot, (dx, dy) in moves.items():
            assert hidden[slot][0] == 1 and abs(dx) <= 6 and abs(dy) <= 6
            hidden[slot][1] += dx
            hidden[slot][2] += dy
        with tempfile.TemporaryDirectory() as tmp:
            h_path = os.path.join(tmp, name + "-hidden.dat")
            write_layout(hidden, h_path)
            new = close_pairs(hidden) - close_pairs(rows)
            assert not new, "%s: new close pairs %s" % (name, sorted(new))
            assert stuck(build, h_path) <= stuck(build, a_path), name + ": a ball stuck"
            target = [round(s, 1) for s in shares(build, h_path, BALLS, SEED)]
            a = shares(build, a_path, 100000, proof_seed)
        distance = sum(abs(x - t) for x, t in zip(a, target))
        print("%-8s moves %s" % (name, ", ".join("%d %+d,%+d" % (s, dx, dy) for s, (dx, dy) in moves.items())))
        print("         target %s   A's distance %.2f" % (",".join("%g" % t for t in target), distance))


if __name__ == "__main__":
    main()
