#!/usr/bin/env python3
"""Writes the small layouts that the designer tools' tests fly (the game's format: 150 lines
"active,x,y", CR LF):

splitter.dat: two lines of close-set nails lean in from the sides to a 60 px mouth over the
  middle, a channel of two columns of nails 60 px apart leads every ball from the mouth down to
  x = 320 +- 7.35, and one nail, slot 46 at (314, 400), stands in its way. Without it the balls
  fall onto wall 3 and into pocket 2; with it they are knocked out to the other pockets.
splitter_moved.dat: the same with slot 46 moved out of the way, to (380, 400).
gate.dat: two nails alone on the board, 46 px apart at (262, 300) and (308, 300), just far
  enough for a ball to pass between. Moving the left one right would bring them too close, moving
  either alone elsewhere sends the balls that hit them off the way they go when both move right
  by 3 px together: the tuner's fixture where only a pair move helps.
check_table.dat: one of each finding about the table, far from every ball's path (the board is
  otherwise empty, so every ball falls from the shooter straight into the pockets):
  slot 0 active 2 (odd_active); slots 1 and 2 off the board (off_board); slots 3 and 4 on one
  place (duplicate); slots 5 and 6 45 px apart (too_close); and nothing to report for slots 7
  and 8 (46 px apart, just enough to pass between) nor for nails on the board's very edges
  (slots 9 and 10 at (0, 0) and (640, 480)).
check_trap.dat: a cup of nails 30 px apart under the shooter; balls that fall in come to rest on
  its bottom and never leave (stuck). Its bottom and sides are lines of nails too close to pass
  between (rails, told for information), and across each bottom corner the two nails beside the
  corner nail are too close as well, a pair that is no link of a rail (too_close).

    python3 tests/data/make_designer_layouts.py   # rewrites them beside this file
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, nails):
    assert len(nails) <= 150
    lines = ["%d,%d,%d" % n for n in nails] + ["0,0,0"] * (150 - len(nails))
    with open(os.path.join(HERE, name), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


def splitter(at):
    nails = []
    for i in range(13):
        x = 170 + 120 * i // 12
        y = 90 + 140 * i // 12
        nails += [(1, x, y), (1, 640 - x, y)]
    for y in range(242, 351, 12):
        nails += [(1, 290, y), (1, 350, y)]
    return nails + [(1, at, 400)]


write("splitter.dat", splitter(314))
write("splitter_moved.dat", splitter(380))
write("gate.dat", [(1, 262, 300), (1, 308, 300)])
write("check_table.dat", [(2, 100, 100), (1, 700, 100), (1, -5, 200), (1, 560, 100), (1, 560, 100),
                          (1, 60, 300), (1, 105, 300), (1, 540, 300), (1, 586, 300), (1, 0, 0),
                          (1, 640, 480)])
cup = [(1, x, 250) for x in range(200, 441, 30)]
cup += [(1, x, y) for y in range(130, 250, 30) for x in (200, 440)]
write("check_trap.dat", cup)
