#!/usr/bin/env python3
"""Writes the frames of the Environment dialog's animation: bitmap files
4000.bmp to 4089.bmp, 64 by 96 pixels, 8 bits per pixel run-length packed
with a 16-colour table. A ball bounces three times on a floor, squashed
where it lands, its colour changing with each bounce; black around it,
as the dialog's client area is filled black before the frames are drawn.

Run it from anywhere; it writes beside itself."""
import math
import os
import struct

WIDTH, HEIGHT, FRAMES, FIRST = 64, 96, 90, 4000
FLOOR = 86  # the floor line, from the top
RADIUS = 12.0

# 0 black, 1 floor, 2 shadow, 3..15 shades of the three ball colours
PALETTE = [(0, 0, 0), (90, 90, 90), (40, 40, 40)]
BASES = [(230, 60, 50), (60, 170, 230), (240, 200, 40)]
for base in BASES:
    for k in (0.45, 0.7, 1.0, 1.25):
        PALETTE.append(tuple(min(255, int(c * k + (40 if k > 1 else 0))) for c in base))
PALETTE += [(255, 255, 255)] * (16 - len(PALETTE))


def frame_pixels(n):
    bounce, t = divmod(n, FRAMES // 3)
    phase = t / (FRAMES // 3)  # 0 at the top, 0.5 on the floor
    fall = 1.0 - (2.0 * phase - 1.0) ** 2  # 0 at the top, 1 on the floor
    squash = max(0.0, (fall - 0.9) / 0.1) * 0.35
    ry = RADIUS * (1.0 - squash)
    rx = RADIUS * (1.0 + squash * 0.8)
    top, bottom = 14.0 + RADIUS, FLOOR - ry
    cy = top + (bottom - top) * fall
    cx = WIDTH / 2 + 10 * math.sin(2 * math.pi * n / FRAMES)
    shades = 3 + 4 * bounce
    px = [[0] * WIDTH for _ in range(HEIGHT)]
    for y in range(FLOOR, FLOOR + 2):
        for x in range(4, WIDTH - 4):
            px[y][x] = 1
    shadow = 6 + 10 * fall
    for x in range(WIDTH):
        if abs(x - cx) < shadow:
            px[FLOOR + 3][x] = 2
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            d = dx * dx + dy * dy
            if d <= 1.0:
                # lit from the upper left
                light = (-dx * 0.5 - dy * 0.7 + math.sqrt(max(0.0, 1.0 - d)) * 0.6)
                level = 0 if light < 0.0 else 1 if light < 0.35 else 2 if light < 0.75 else 3
                px[y][x] = shades + level
    return px


def rle8(px):
    out = bytearray()
    for row in reversed(px):  # bottom-up
        x = 0
        while x < WIDTH:
            v, run = row[x], 1
            while x + run < WIDTH and row[x + run] == v and run < 255:
                run += 1
            out += bytes((run, v))
            x += run
        out += b"\x00\x00"
    out[-2:] = b"\x00\x01"
    return bytes(out)


def write(n, folder):
    bits = rle8(frame_pixels(n))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 1, len(bits), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(os.path.join(folder, "%d.bmp" % (FIRST + n)), "wb") as f:
        f.write(head + info + table + bits)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for n in range(FRAMES):
        write(n, here)
