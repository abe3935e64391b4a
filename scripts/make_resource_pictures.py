#!/usr/bin/env python3
"""Draws the data module's resource pictures into resources/pictures/:
crinkle and fibre textures, the blend overlay, the crossing-yarn arrows and
the default thumbnail and preview. Run again after changing a drawing."""
import math
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "pictures")


def bmp8_grey(path, width, height, pixel):
    row = (width + 3) & ~3
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    rows = b""
    for y in range(height - 1, -1, -1):  # bottom-up
        line = bytes(pixel(x, y) for x in range(width))
        rows += line + b"\0" * (row - width)
    off = 14 + 40 + len(palette)
    head = struct.pack("<2sIHHI", b"BM", off + len(rows), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(head + info + palette + rows)


def bmp24(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height - 1, -1, -1):
        line = b"".join(bytes(reversed(pixel(x, y))) for x in range(width))  # blue, green, red
        rows += line + b"\0" * (row - width * 3)
    head = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + rows)


def png_rgba(path, width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def crinkle(k):
    # Puckered waves, a little steeper and denser from one texture to the next.
    def pixel(x, y):
        v = math.sin((x + 2 * math.sin(y / (3.0 + k))) * (0.2 + 0.05 * k)) * math.cos(y * (0.15 + 0.03 * k))
        return max(0, min(255, int(128 + 110 * v)))
    return pixel


def fibre():
    rnd = random.Random(1234)
    grid = [[128 + rnd.randint(-24, 24) for _ in range(32)] for _ in range(32)]
    for _ in range(40):  # short light and dark fibres
        x, y, a = rnd.randrange(32), rnd.randrange(32), rnd.uniform(0, math.pi)
        shade = rnd.choice((60, 200))
        for t in range(rnd.randint(4, 10)):
            px, py = int(x + t * math.cos(a)) % 32, int(y + t * math.sin(a)) % 32
            grid[py][px] = shade
    return lambda x, y: grid[y][x]


def jc6(x, y):
    # A soft diagonal sheen, strongest in the middle, for blending over weaves.
    d = abs(((x + y) % 16) - 8) / 8.0
    return (255, 255, 255, int(90 * (1 - d)))


def arrow(direction):
    def pixel(x, y):
        u, v = {"up": (x, y), "down": (x, 15 - y), "left": (y, x), "right": (y, 15 - x)}[direction]
        head = v < 7 and abs(u - 7.5) <= v
        shaft = 7 <= v <= 13 and 6 <= u <= 9
        return (0, 0, 0) if head or shaft else (255, 255, 255)
    return pixel


def plain_weave(cell):
    def pixel(x, y):
        up = ((x // cell) + (y // cell)) % 2 == 0
        edge = x % cell == 0 or y % cell == 0
        if edge:
            return (90, 70, 50)
        return (200, 170, 120) if up else (120, 150, 190)
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    for k in range(1, 5):
        bmp8_grey(os.path.join(OUT, "CRINKLE%d.bmp" % k), 64, 64, crinkle(k))
    bmp8_grey(os.path.join(OUT, "FIBER.bmp"), 32, 32, fibre())
    png_rgba(os.path.join(OUT, "JC6.png"), 32, 32, jc6)
    for name in ("up", "down", "left", "right"):
        bmp24(os.path.join(OUT, "CR_%s.bmp" % name.upper()), 16, 16, arrow(name))
    bmp24(os.path.join(OUT, "PREVIEW123.bmp"), 123, 123, plain_weave(8))
    bmp24(os.path.join(OUT, "PREVIEW32.bmp"), 32, 32, plain_weave(4))


if __name__ == "__main__":
    main()
