#!/usr/bin/env python3
"""Draws the program's icon, packaging/icons/pelmora-N.png for the hicolor sizes N, with nothing
but the standard library. Run it from anywhere: python3 packaging/make_icon.py

The picture is the game's own board in small: a dark rounded square, a brass shooter at the top,
a triangle of grey nails, the steel ball (shaded like the ball sprite) bouncing between them and
the partition walls at the bottom. It is drawn on a 256-unit canvas and sampled 4 x 4 times per
pixel at every size, so that the small icons are anti-aliased rather than scaled down.
"""

import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4
HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, size, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def normalised(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


LIGHT = normalised([-0.45, -0.6, 0.66])
HALF = normalised([LIGHT[0], LIGHT[1], LIGHT[2] + 1.0])

BALL = (150.0, 118.0, 27.0)   # centre x, y and radius on the 256 canvas
NAIL_R = 7.0
NAILS = [(128 + 44 * (i - r / 2), 76 + 38 * r) for r in range(4) for i in range(r + 1)]
NAILS = [n for n in NAILS if math.hypot(n[0] - BALL[0], n[1] - BALL[1]) > BALL[2] + NAIL_R + 2]
WALLS = [48 + 32 * i for i in range(6)]


def inside_rounded(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shade(x, y):
    """(r, g, b) in 0..1 at canvas point (x, y), or None outside the icon."""
    if not inside_rounded(x, y, 8, 8, 248, 248, 40):
        return None
    if not inside_rounded(x, y, 16, 16, 240, 240, 32):
        return (0.55, 0.42, 0.16)  # brass frame
    dx, dy = (x - BALL[0]) / BALL[2], (y - BALL[1]) / BALL[2]
    rr = dx * dx + dy * dy
    if rr <= 1.0:
        dz = math.sqrt(1.0 - rr)
        diffuse = max(0.0, dx * LIGHT[0] + dy * LIGHT[1] + dz * LIGHT[2])
        specular = max(0.0, dx * HALF[0] + dy * HALF[1] + dz * HALF[2]) ** 60
        sky = 0.18 * max(0.0, -dy)
        return tuple(min(1.0, b * (0.22 + 0.7 * diffuse) + sky + 0.95 * specular) for b in (0.72, 0.74, 0.78))
    if inside_rounded(x, y, 104, 28, 152, 44, 5) or (44 <= y <= 56 and abs(x - 128) <= 9 - 4 * (y - 44) / 12):
        return (0.86, 0.66, 0.22)  # the shooter and its nozzle
    for nx, ny in NAILS:
        if (x - nx) ** 2 + (y - ny) ** 2 <= NAIL_R ** 2:
            return (0.70, 0.70, 0.72)
    for wx in WALLS:
        if 196 <= y <= 236 and abs(x - wx) <= 3:
            return (0.70, 0.70, 0.72)
    if 226 <= y <= 236 and 48 <= x <= 208:
        pocket = int((x - 48) // 32)
        return ((0.85, 0.25, 0.2), (0.95, 0.7, 0.15), (0.3, 0.7, 0.3), (0.2, 0.5, 0.85), (0.55, 0.3, 0.8))[min(pocket, 4)]
    t = (y - 16) / 224
    return (0.05 + 0.04 * t, 0.07 + 0.05 * t, 0.16 + 0.08 * t)  # the board, deep blue


def render(size):
    scale = 256.0 / size
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc, covered = [0.0, 0.0, 0.0], 0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    c = shade((i + (si + 0.5) / SAMPLES) * scale, (j + (sj + 0.5) / SAMPLES) * scale)
                    if c is not None:
                        covered += 1
                        acc = [a + b for a, b in zip(acc, c)]
            if covered == 0:
                row += bytes(4)
            else:
                row += bytes([min(255, round(255 * a / covered)) for a in acc] + [round(255 * covered / SAMPLES ** 2)])
        rows.append(bytes(row))
    return rows


def main():
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    for size in SIZES:
        write_png(os.path.join(HERE, "icons", "pelmora-%d.png" % size), size, render(size))


if __name__ == "__main__":
    main()
