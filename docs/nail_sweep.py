#!/usr/bin/env python3
"""A designer's study with the pelmora module: one nail of a board moved along x in 20 steps, and
each pocket's exact share at every step (every equally likely draw of a player's launch counted
once), drawn with matplotlib.

    python3 docs/nail_sweep.py [--layout layouts/default.dat] [--slot N] [--png docs/nail-sweep.png]

The base layout is flown once (keep=True); each step flies only the launches that the moved nail
can reach. Needs python3-matplotlib for the picture only.
"""
import argparse
import os

import numpy as np

import pelmora


def sweep(board, slot, xs, progress=False):
    """Each pocket's exact share with the nail of slot at every x of xs (its y kept)."""
    base = pelmora.stats(board, exact=True, keep=True, progress=progress)
    y = board.slot(slot)[2]
    shares = []
    for x in xs:
        moved = board.copy()
        moved.move_nail(slot, int(x), y)
        shares.append(pelmora.compare(base, moved).shares_b)
    return base, np.array(shares)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--layout", default=os.path.join(here, "..", "layouts", "default.dat"))
    ap.add_argument("--slot", type=int, default=None, help="the nail to move (default: the one nearest the middle)")
    # The nails of a row of the default board stand 60 px apart: 12 px keeps every gap wider than
    # a ball (45.3 px), where a wider sweep builds traps whose stuck balls each fly the whole cap.
    ap.add_argument("--span", type=int, default=12, help="px to each side of its place (default 12)")
    ap.add_argument("--png", default=os.path.join(here, "nail-sweep.png"))
    args = ap.parse_args()

    board = pelmora.Layout(args.layout)
    nails = board.nails[board.nails[:, 1] == 1]
    if args.slot is None:
        middle = np.argmin(np.hypot(nails[:, 2] - 320, nails[:, 3] - 240))
        args.slot = int(nails[middle, 0])
    x0 = board.slot(args.slot)[1]
    xs = np.linspace(x0 - args.span, x0 + args.span, 20).round().astype(int)
    base, shares = sweep(board, args.slot, xs, progress=True)

    for x, row in zip(xs, shares):
        print("x %3d  " % x + "  ".join("%6.2f %%" % (100 * s) for s in row))

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(8, 4.5), dpi=100)
    for k in range(shares.shape[1]):
        ax.plot(xs, 100 * shares[:, k], marker="o", markersize=3, label="pocket %d" % k)
    ax.axvline(x0, color="grey", linestyle=":", linewidth=1)
    ax.set_xlabel("x of the nail in slot %d (px; dotted: where it stands)" % args.slot)
    ax.set_ylabel("exact share (%)")
    ax.set_title("%s: each pocket's exact share as one nail moves along x" % os.path.basename(args.layout))
    ax.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0))
    fig.tight_layout()
    fig.savefig(args.png)
    print("wrote", args.png)


if __name__ == "__main__":
    main()
