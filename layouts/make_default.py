#!/usr/bin/env python3
"""Writes layouts/default.dat, the board the game starts with, in the game's format (150 lines
"active,x,y", CR LF, slot 0 first, free slots "0,0,0"). Run it from anywhere:
python3 layouts/make_default.py

Two rails of close-set nails (30 px apart, closer than the 45.3 px a ball needs to pass) lean in
from the upper corners to the outer partition walls and keep every ball on the board. Between
them stand eight staggered rows of nails, 60 px apart across and 40 px down, every other row
shifted by 30 px: wide enough for a ball to pass between two nails of a row, so a ball falling
from the shooter bounces from row to row and spreads sideways as it goes.

The rails end over the outer walls, at x = 184 and x = 680 - 184 = 496: a ball that rolls off
the left rail's last nail meets the walls right of wall 0's reach and drops into pocket 0, one
off the right rail into pocket 5. The rails lie symmetric about x = 340, the middle of the band
of ball positions that the walls lead into a pocket (195.65 to 483.65 at the walls' top). The
rows are centred on x = 351 so that the stream from the shooter, centred on 320, spreads over
all six pockets. No nail stands at x = 245, 320 or 395, where the shooter can stand exactly
and a ball launched with no sideways speed could bounce on a nail's top for ever; no row nail
stands closer than 48 px to a rail.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

MIRROR = 680                   # the right rail is the left one mirrored: x -> MIRROR - x
RAIL_TOP = (40, 80)            # the left rail's upper end
RAIL_FOOT = (184, 405)         # its lower end, over wall 0
RAIL_STEP = 30                 # at most this far between two rail nails
ROWS, ROW_TOP, ROW_STEP = 8, 100, 40
NAIL_STEP, ROW_CENTRE = 60, 351
RAIL_CLEARANCE = 48            # no row nail nearer to a rail than this
SHOOTER_STOPS = (245, 320, 395)


def segment_distance(px, py, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((px - a[0]) * dx + (py - a[1]) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - a[0] - t * dx, py - a[1] - t * dy)


def rails():
    steps = math.ceil(math.hypot(RAIL_FOOT[0] - RAIL_TOP[0], RAIL_FOOT[1] - RAIL_TOP[1]) / RAIL_STEP)
    nails = []
    for i in range(steps + 1):
        x = round(RAIL_TOP[0] + (RAIL_FOOT[0] - RAIL_TOP[0]) * i / steps)
        y = round(RAIL_TOP[1] + (RAIL_FOOT[1] - RAIL_TOP[1]) * i / steps)
        nails += [(x, y), (MIRROR - x, y)]
    return nails


def rows():
    right_top, right_foot = (MIRROR - RAIL_TOP[0], RAIL_TOP[1]), (MIRROR - RAIL_FOOT[0], RAIL_FOOT[1])
    nails = []
    for r in range(ROWS):
        y = ROW_TOP + r * ROW_STEP
        shift = NAIL_STEP // 2 if r % 2 else 0
        t = min(max((y - RAIL_TOP[1]) / (RAIL_FOOT[1] - RAIL_TOP[1]), 0.0), 1.0)
        left = RAIL_TOP[0] + (RAIL_FOOT[0] - RAIL_TOP[0]) * t
        for j in range(-8, 9):
            x = ROW_CENTRE + j * NAIL_STEP + shift
            if not left < x < MIRROR - left:
                continue
            if min(segment_distance(x, y, RAIL_TOP, RAIL_FOOT),
                   segment_distance(x, y, right_top, right_foot)) < RAIL_CLEARANCE:
                continue
            assert x not in SHOOTER_STOPS
            nails.append((x, y))
    return nails


def main():
    nails = rails() + rows()
    assert len(nails) <= 150 and len(set(nails)) == len(nails)
    assert all(0 <= x <= 640 and 0 <= y <= 480 for x, y in nails)
    lines = ["1,%d,%d" % n for n in nails] + ["0,0,0"] * (150 - len(nails))
    with open(os.path.join(HERE, "default.dat"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


if __name__ == "__main__":
    main()
