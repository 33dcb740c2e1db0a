#!/usr/bin/env python3
"""Writes golden_classic.txt: whole flights over layouts/classic.dat, frame by frame, as the game must
compute them. This is a second, independent implementation of the flight, written from the rules
of the game rather than from its C++: Python floats are IEEE doubles and math.sqrt, atan2, pow, sin
and cos are the C library's, so each value here is the exact double the game has to produce, and
repr() prints it so that it reads back to the same bits.

layouts/classic.dat: 150 nails in 12 columns 52 px apart (x = 34 .. 606), 26 px
apart down each column, neighbouring columns offset by half that: a ball, which touches a nail at
22.65 px, passes between any two columns and cannot come to rest in the field.

    python3 tests/data/make_golden.py            # rewrites golden_classic.txt beside this file
    python3 tests/data/make_golden.py --examples # prints the literal values of the unit tests
"""
import math
import os
import sys

GRAVITY = 0.023058823529411767    # per substep
CONTACT_SQ = 513.0224999999999    # 22.65 * 22.65
CONTACT = 22.65                   # ball radius 20.65 + nail radius 2
REACH = 20.65                     # ball radius, the reach of a wall face
CAPTURE_SQ = 25.65 * 25.65
WALLS = [(177.0 + 48.0 * i, 2.0, 422.0, 500.0) for i in range(7)]  # x, half width, top, bottom
POCKETS = [(200.0 + 48.0 * i, 490.0) for i in range(6)]

# sweeps, a, b, c: each flight starts from the shooter's start values, sweeps that many frames,
# then Space launches with the draws a, b (vx, in the order the shooter's side takes them) and c.
# Chosen among many launches for the most nail contacts, with wall pushes and a pocket count.
FLIGHTS = [(0, 72, 9, 17), (55, 40, 80, 18), (169, 9, 48, 17)]


class Ball:
    def __init__(self, x, y, vx, vy):
        self.active, self.x, self.y, self.vx, self.vy = 1, x, y, vx, vy

    def state(self):
        return (self.x, self.y, self.vx, self.vy)


def bounce(b, nx, ny):
    s = math.sqrt(b.vx * b.vx + b.vy * b.vy)
    ex, ey = b.x - nx, b.y - ny
    if ex == 0:
        tc = math.pi / 2 if b.y < ny else -math.pi / 2
    else:
        tc = math.atan2(-ey, ex)
    if b.vx == 0:
        tv = math.pi / 2 if b.vy < 0 else -math.pi / 2
    else:
        tv = math.atan2(-b.vy, b.vx)
    tr = (2 * tc + math.pi) - tv
    u = math.pow(s - 2, 1.5) + 1 if s > 3 else 1.0
    e = 0.30000000000000004 / u + 0.7
    b.vx = math.cos(tr) * (e * s)
    b.vy = -(math.sin(tr) * (e * s))
    b.x = math.cos(tc) * CONTACT + nx
    b.y = ny - math.sin(tc) * CONTACT
    b.x = b.x + b.vx / 100
    b.y = b.y + b.vy / 100


def collide_nails(b, nails):
    chosen = None
    for active, nx, ny in nails:
        if active == 1 and (ny - b.y) ** 2 + (nx - b.x) ** 2 <= CONTACT_SQ:
            chosen = (float(nx), float(ny))
    if chosen is None:
        return False
    bounce(b, *chosen)
    return True


def collide_walls(b):
    """Returns the number of wall contacts that moved the ball or changed its vx."""
    y, pushes = b.y, 0
    for wx, hw, top, bottom in WALLS:
        if y < top or y > bottom:
            continue
        before = (b.x, b.vx)
        if abs((wx - hw) - b.x) <= REACH:
            b.vx, b.x = b.vx * -0.9, (wx - hw) - REACH
        elif abs((hw + wx) - b.x) <= REACH:
            b.vx, b.x = b.vx * -0.9, (hw + wx) + REACH
        pushes += (b.x, b.vx) != before
    return pushes


class Pockets:
    def __init__(self):
        self.hits, self.inside, self.total = [0] * 6, [0] * 6, [0] * 6

    def detect(self, x, y):
        for i, (px, py) in enumerate(POCKETS):
            dx, dy = x - px, y - py
            if dy * dy + dx * dx <= CAPTURE_SQ and self.inside[i] == 0:
                self.hits[i] += 1
                self.inside[i] = 1

    def settle(self):
        for i in range(6):
            if self.inside[i] == 1:
                self.inside[i] = 0
            else:
                self.total[i] += self.hits[i] >= 1
                self.hits[i] = 0


def step(b, nails, pockets=None, d_counter=0, tally=None):
    """One stepped frame: 100 substeps, then the removal rule."""
    for _ in range(100):
        b.vy = b.vy + GRAVITY
        b.x = b.x + b.vx / 100
        b.y = b.y + b.vy / 100
        n = collide_nails(b, nails)
        w = collide_walls(b)
        if tally is not None:
            tally[0] += n
            tally[1] += w
        if pockets is not None:
            pockets.detect(b.x, b.y)
    if b.x < -213 or b.x > 853 or b.y < -160 or b.y > 640 or d_counter == 1:
        b.active = 0


def shooter_x(sweeps):
    x = 320.0
    for phase in range(61, 61 + sweeps):
        x = math.cos((6.283185307179586 / 240) * phase) * 75.0 + 320.0
    return x


def launch(x, a, b, c):
    return Ball(x, 40.0, a / 100.0 - b / 100.0, c / 10.0 + 4.0)


def read_layout(path):
    with open(path) as f:
        return [tuple(int(v) for v in line.split(',')) for line in f if line.strip()]


def write_golden(here):
    nails = read_layout(os.path.join(here, '..', '..', 'layouts', 'classic.dat'))
    lines = ['# Flights over layouts/classic.dat, written by make_golden.py: regenerate, never edit.',
             '# flight SWEEPS A B C, then launch X Y VX VY, then one line per stepped frame:',
             '# FRAME X Y VX VY ACTIVE T0 T1 T2 T3 T4 T5 (the six pocket totals)']
    for sweeps, a, b, c in FLIGHTS:
        ball, pockets, tally, frame = launch(shooter_x(sweeps), a, b, c), Pockets(), [0, 0], 0
        lines.append('flight %d %d %d %d' % (sweeps, a, b, c))
        lines.append('launch ' + ' '.join(repr(v) for v in ball.state()))
        while ball.active == 1:
            frame += 1
            step(ball, nails, pockets, 0, tally)
            pockets.settle()
            lines.append('%d %s %d %s' % (frame, ' '.join(repr(v) for v in ball.state()),
                                          ball.active, ' '.join(map(str, pockets.total))))
        lines.append('end')
        print('flight %s: %d frames, %d nail contacts, %d wall pushes, totals %s'
              % ((sweeps, a, b, c), frame, tally[0], tally[1], pockets.total))
        assert tally[0] >= 20 and tally[1] >= 1 and sum(pockets.total) >= 1
    with open(os.path.join(here, 'golden_classic.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def examples():
    """The single-frame and single-bounce values that the unit tests assert."""
    def show(label, b):
        print(label, ' '.join(repr(v) for v in b.state()))

    for x, y, vx, vy in [(320.0, 40.0, 0.5, 5.0), (0.0, 0.0, 0.99, 1.9133)]:
        b = Ball(x, y, vx, vy)
        step(b, [])
        show('free frame from %r %r %r %r:' % (x, y, vx, vy), b)
    b = Ball(182.0, 450.0, 0.0, 1.0)
    step(b, [(1, 160, 450)])
    show('frame with nail (160, 450) beside wall 0:', b)
    for label, x, y, vx, vy in [('oblique', 310.0, 285.0, 0.0, 5.0),
                                ('away', 310.0, 285.0, 1.0, -1.0),
                                ('from below left', 290.0, 310.0, 2.0, -3.0),
                                ('coinciding', 300.0, 300.0, 1.0, 2.0),
                                ('at rest', 310.0, 285.0, 0.0, 0.0)] + \
            [('straight down s=%r' % s, 300.0, 280.0, 0.0, s) for s in (3.0, 3.0000001, 4.0, 5.0, 10.0)]:
        b = Ball(x, y, vx, vy)
        bounce(b, 300.0, 300.0)
        show('bounce ' + label, b)
    for x, y in [(0.0, -20.0), (-20.0, 0.0)]:
        b = Ball(x, y, 0.99, 3.9273)
        bounce(b, 0.0, 0.0)
        show('bounce off the origin from %r %r:' % (x, y), b)
    for x, y, vx, vy in [(-213.0, 100.0, 0.0, 0.0), (-213.5, 100.0, 1.0, 0.0),
                         (320.0, 638.8355294117649, 0.0, 0.0), (320.0, 638.835529411765, 0.0, 0.0),
                         (320.0, -151.16447058823533, 0.0, -10.0), (320.0, -151.16447058823536, 0.0, -10.0)]:
        b = Ball(x, y, vx, vy)
        step(b, [])
        show('frame from %r %r %r %r:' % (x, y, vx, vy), b)
    print('sweep phase 420', repr(shooter_x(360)))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    if '--examples' in sys.argv:
        examples()
    else:
        write_golden(here)
