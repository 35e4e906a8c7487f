#!/usr/bin/env python3
"""Writes resources/bitmap_frames.vrs: the program's nine bitmap frames.

Each frame exists at one width N (points, a pixel each at 100 %). Its eight
one-bit elements come from two drawings: side(u, v), a tile along the top
side (u along it, v inwards from the outer edge, both from 0), and
corner(x, y), the top-left corner (x, y inwards from the outer corner); the
other sides and corners are the same turned and mirrored.
"""
import math
import sys

def ring(v, n, *bands):
    return any(a * n <= v < b * n for a, b in bands)

FRAMES = {}

def frame(number, name, width, tile, corner_size):
    def register(fn):
        FRAMES[number] = (name, width, tile, corner_size, fn)
        return fn
    return register

# Each drawing answers (side, corner) functions.
@frame(5, "Yearbook", 24, 24, 48)
def yearbook(n):
    def side(u, v):
        return v < 3 or 20 <= v < 22 or (8 <= v < 16 and abs(u - 12) + abs(v - 12) <= 4)
    def corner(x, y):
        d = math.hypot(x - 47, y - 47)
        return min(x, y) < 3 or (20 <= min(x, y) < 22) or 30 <= d < 33 and min(x, y) < 24 or x + y < 14 and x + y >= 10
    return side, corner

@frame(10, "Certificate", 115, 40, 115)
def certificate(n):
    def side(u, v):
        w1 = 30 + 10 * math.sin(2 * math.pi * u / 40)
        w2 = 30 - 10 * math.sin(2 * math.pi * u / 40)
        return v < 6 or abs(v - w1) < 2 or abs(v - w2) < 2 or 60 <= v < 63 or 100 <= v < 104
    def corner(x, y):
        m = min(x, y)
        r = math.hypot(x - 57, y - 57)
        return m < 6 or 60 <= m < 63 or 100 <= m < 104 or (abs(r - 25) < 2 and m < 60) or r < 6
    return side, corner

@frame(13, "Coupon", 2, 6, 2)
def coupon(n):
    return (lambda u, v: u < 4), (lambda x, y: True)

@frame(15, "Deco Shadow", 38, 38, 38)
def deco_shadow(n):
    def side(u, v):
        return v < 8 or 14 <= v < 17 or 24 <= v < 26 or (32 <= v < 34 and u % 4 < 2)
    def corner(x, y):
        m = min(x, y)
        return m < 8 or 14 <= m < 17 or 24 <= m < 26 or (32 <= m < 34 and (x + y) % 4 < 2)
    return side, corner

@frame(16, "Deco Plain", 36, 36, 36)
def deco_plain(n):
    def side(u, v):
        return v < 4 or 10 <= v < 12 or 18 <= v < 20 or 30 <= v < 32
    def corner(x, y):
        m = min(x, y)
        return m < 4 or 10 <= m < 12 or 18 <= m < 20 or 30 <= m < 32 or (x < 20 and y < 20 and abs(x - y) < 2)
    return side, corner

@frame(17, "Maze", 11, 22, 11)
def maze(n):
    walls = ["11111111111111111111111",
             "10000010000000100000100",
             "10111010111110101110101",
             "10100010100000101000101",
             "10101110101111101011101",
             "10001000100000001000001",
             "11101011111011111011111",
             "10000010000010000010000",
             "10111110111010111110111",
             "10000000100000100000001",
             "11111111111111111111111"]
    def side(u, v):
        return walls[v][u % 22] == "1"
    def corner(x, y):
        return x == 0 or y == 0 or x == 10 or y == 10 or (x % 4 == 2 and y % 4 == 2)
    return side, corner

@frame(18, "Ornate", 34, 34, 34)
def ornate(n):
    def side(u, v):
        return v < 3 or v >= 31 or abs(u - 17) + abs(v - 17) in range(10, 13) or abs(u - 17) + abs(v - 17) < 4
    def corner(x, y):
        r = math.hypot(x - 17, y - 17)
        return min(x, y) < 3 or max(x, y) >= 31 or 9 <= r < 12 or r < 4
    return side, corner

@frame(19, "Op Art1", 43, 43, 43)
def op_art1(n):
    def side(u, v):
        band = v * 6 // 43
        return ((u // (7 - band)) + band) % 2 == 0
    def corner(x, y):
        return ((x // 7) + (y // 7)) % 2 == 0
    return side, corner

@frame(20, "Op Art2", 50, 50, 50)
def op_art2(n):
    def side(u, v):
        return (v // 5) % 2 == 0 if v < 40 else (u // 5) % 2 == 0
    def corner(x, y):
        return (max(50 - x, 50 - y) // 5) % 2 == 1
    return side, corner

def element(width, height, pixel):
    words = (width + 15) // 16
    out = bytearray()
    out += width.to_bytes(2, "big") + height.to_bytes(2, "big")
    for y in range(height):
        row = bytearray(words * 2)
        for x in range(width):
            if pixel(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)

def elements(n, tile, c, side, corner):
    tl = element(c, c, lambda x, y: corner(x, y))
    top = element(tile, n, lambda x, y: side(x, y))
    tr = element(c, c, lambda x, y: corner(c - 1 - x, y))
    right = element(n, tile, lambda x, y: side(y, n - 1 - x))
    br = element(c, c, lambda x, y: corner(c - 1 - x, c - 1 - y))
    bottom = element(tile, n, lambda x, y: side(x, n - 1 - y))
    bl = element(c, c, lambda x, y: corner(x, c - 1 - y))
    left = element(n, tile, lambda x, y: side(y, x))
    return [tl, top, tr, right, br, bottom, bl, left]

def frme(parts):
    header = bytearray(32)
    header[0:2] = (1).to_bytes(2, "big")
    header[2:4] = max(len(p) for p in parts).to_bytes(2, "big")
    offset = 32
    for i, p in enumerate(parts):
        header[8 + 2 * i:10 + 2 * i] = (offset // 2).to_bytes(2, "big")
        offset += len(p)
    return bytes(header) + b"".join(parts)

def hexlines(data):
    for i in range(0, len(data), 32):
        yield '    bytes "%s"' % data[i:i + 32].hex().upper()

def main(path):
    lines = ["// The program's bitmap frames, written by tools/frame_art/make_frames.py.",
             "// FRAM (frame number x 256, little-endian): the widths a frame exists at;",
             "// FRME (number x 256 + width, big-endian): version 1, the largest element's",
             "// size, the eight elements' offsets in 16-bit units, then the elements",
             "// (width, height, rows of one-bit pixels padded to 16 bits): corners",
             "// clockwise from the top left, each followed by the side after it.", ""]
    for number in sorted(FRAMES):
        name, n, tile, c, fn = FRAMES[number]
        side, corner = fn(n)
        data = frme(elements(n, tile, c, lambda u, v: bool(side(u, v)), lambda x, y: bool(corner(x, y))))
        lines.append("// %d \"%s\": %d points" % (number, name, n))
        lines.append("resource FRAM %d { u16 1 %d }" % (number * 256, n))
        lines.append("resource FRME %d {" % (number * 256 + n))
        lines.extend(hexlines(data))
        lines.append("}")
        lines.append("")
    with open(path, "w") as f:
        f.write("\n".join(lines))

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/bitmap_frames.vrs")
