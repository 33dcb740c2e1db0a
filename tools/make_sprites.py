#!/usr/bin/env python3
"""Draws the two sprites, assets/ball.png and assets/shooter.png, with nothing but the standard
library. Run it from anywhere: python3 tools/make_sprites.py

The ball is a shaded steel sphere whose edge lies at the collision radius (20.65 px) around the
centre pixel of a 41 x 41 image, so that what is seen touching a nail is what the simulation
treats as touching. The shooter is a 40 x 24 brass launcher with its nozzle pointing down at the
spot where a launched ball appears. Edges are anti-aliased through the alpha channel (4 x 4
samples per pixel); everything outside the shapes is fully transparent.
"""

import math
import os
import struct
import zlib

SAMPLES = 4  # per axis, per pixel


def write_png(path, width, height, rgba_rows):
    """rgba_rows: height rows, each a bytes object of width * 4 RGBA bytes."""
    raw = b"".join(b"\x00" + row for row in rgba_rows)  # filter type 0 on every row

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade):
    """shade(x, y) -> (r, g, b) in 0..1 or None outside the shape, at continuous coordinates.
    The colour of a pixel is the mean over its covered samples, its alpha the covered fraction."""
    rows = []
    for j in range(height):
        row = bytearray()
        for i in range(width):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    c = shade(i + (si + 0.5) / SAMPLES, j + (sj + 0.5) / SAMPLES)
                    if c is None:
                        continue
                    covered += 1
                    for k in range(3):
                        acc[k] += c[k]
            if covered == 0:
                row += bytes(4)
                continue
            rgb = [min(255, max(0, round(255 * a / covered))) for a in acc]
            row += bytes(rgb + [round(255 * covered / (SAMPLES * SAMPLES))])
        rows.append(bytes(row))
    return rows


def normalised(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


BALL_SIZE = 41
BALL_RADIUS = 20.65
LIGHT = normalised([-0.45, -0.6, 0.66])  # from the upper left, towards the viewer
HALF = normalised([LIGHT[0], LIGHT[1], LIGHT[2] + 1.0])


def ball_shade(x, y):
    # The centre pixel (20) has its centre at 20.5 in continuous coordinates.
    dx = (x - 20.5) / BALL_RADIUS
    dy = (y - 20.5) / BALL_RADIUS
    rr = dx * dx + dy * dy
    if rr > 1.0:
        return None
    dz = math.sqrt(1.0 - rr)
    diffuse = max(0.0, dx * LIGHT[0] + dy * LIGHT[1] + dz * LIGHT[2])
    specular = max(0.0, dx * HALF[0] + dy * HALF[1] + dz * HALF[2]) ** 60
    # Polished steel reflects a bright sky above and a dark floor below the horizon.
    sky = 0.18 * max(0.0, -dy)
    base = (0.72, 0.74, 0.78)
    return tuple(min(1.0, b * (0.22 + 0.7 * diffuse) + sky + 0.95 * specular) for b in base)


SHOOTER_W = 40
SHOOTER_H = 24


def rounded_rect_inside(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def shooter_shade(x, y):
    # Body: a brass block across the top, lit from above.
    if rounded_rect_inside(x, y, 0.0, 0.0, 40.0, 14.0, 4.0):
        edge = not rounded_rect_inside(x, y, 1.0, 1.0, 39.0, 13.0, 3.0)
        if edge:
            return (0.35, 0.24, 0.05)
        t = y / 14.0
        glow = 0.35 * max(0.0, 1.0 - abs(t - 0.3) * 3.0)
        return (min(1.0, 0.80 + glow), min(1.0, 0.60 + glow), min(1.0, 0.18 + glow * 0.8))
    # Nozzle: a steel funnel narrowing downwards, centred, towards the launch point.
    if 13.0 <= y <= 24.0:
        t = (y - 13.0) / 11.0
        half = 7.0 - 3.0 * t
        d = abs(x - 20.0)
        if d <= half:
            if half - d < 1.0 or y > 23.0:
                return (0.15, 0.17, 0.2)
            light = 0.45 + 0.35 * (1.0 - d / half) * (1.0 if x < 20.0 else 0.6)
            return (light, light * 1.04, light * 1.1)
    return None


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    os.makedirs(root, exist_ok=True)
    write_png(os.path.join(root, "ball.png"), BALL_SIZE, BALL_SIZE, render(BALL_SIZE, BALL_SIZE, ball_shade))
    write_png(os.path.join(root, "shooter.png"), SHOOTER_W, SHOOTER_H, render(SHOOTER_W, SHOOTER_H, shooter_shade))


if __name__ == "__main__":
    main()
