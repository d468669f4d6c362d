#!/usr/bin/env python3
"""Draws the tree views' check images into resources/CHECK_DARK.bmp: a strip of
nine 16 x 16 images, 4 bits a pixel, fuchsia where transparent.

Run from the repository root after changing a drawing: python3 tools/draw-checks.py
Images: 0 none, 1 box, 2 checked box, 3 checked box disabled, 4 grayed box,
5 radio button, 6 checked radio button, 7 checked radio button disabled,
8 grayed radio button. Characters: "." transparent, "K" black, "D" dark gray,
"S" silver, "W" white.
"""
import struct
import sys
from pathlib import Path

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]
INDEX = {".": 13, "K": 0, "D": 8, "S": 7, "W": 15}

EMPTY = "\n".join(["." * 16] * 16)

BOX = """
................
................
..DDDDDDDDDDDD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DDDDDDDDDDDD..
................
................
"""

CHECK = """
................
................
................
................
..........K.....
.........KK.....
.....K..KKK.....
.....KKKKK......
.....KKKK.......
......KK........
................
................
................
................
................
................
"""

RADIO = """
................
................
......DDDD......
....DDWWWWDD....
...DWWWWWWWWD...
...DWWWWWWWWD...
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
..DWWWWWWWWWWD..
...DWWWWWWWWD...
...DWWWWWWWWD...
....DDWWWWDD....
......DDDD......
................
................
"""

DOT = """
................
................
................
................
................
.......KK.......
......KKKK......
......KKKK......
.......KK.......
................
................
................
................
................
................
................
"""


def rows(drawing):
    r = drawing.strip("\n").split("\n")
    assert len(r) == 16 and all(len(x) == 16 for x in r), "16 rows of 16"
    return r


def overlay(base, mark, ink, fill=None):
    out = []
    for b, m in zip(rows(base), rows(mark)):
        line = ""
        for cb, cm in zip(b, m):
            c = cb
            if fill and cb == "W":
                c = fill
            if cm != ".":
                c = ink
            line += c
        out.append(line)
    return "\n".join(out)


IMAGES = [
    EMPTY,
    BOX,
    overlay(BOX, CHECK, "K"),
    overlay(BOX, CHECK, "D", fill="S"),
    overlay(BOX, CHECK, "D", fill="S"),
    RADIO,
    overlay(RADIO, DOT, "K"),
    overlay(RADIO, DOT, "D", fill="S"),
    overlay(RADIO, DOT, "D", fill="S"),
]
# the disabled ones keep a white box, the grayed ones a silver one
IMAGES[3] = overlay(BOX, CHECK, "D")
IMAGES[7] = overlay(RADIO, DOT, "D")


def bitmap():
    width, height = 16 * len(IMAGES), 16
    strips = [rows(i) for i in IMAGES]
    stride = ((width * 4 + 31) // 32) * 4
    data = b""
    for y in reversed(range(height)):  # bottom-up
        line = "".join(s[y] for s in strips)
        packed = bytearray()
        for x in range(0, width, 2):
            packed.append((INDEX[line[x]] << 4) | INDEX[line[x + 1]])
        data += bytes(packed) + b"\0" * (stride - len(packed))
    palette = b"".join(bytes([b, g, r, 0]) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return header + info + palette + data


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("resources")
    (out / "CHECK_DARK.bmp").write_bytes(bitmap())


if __name__ == "__main__":
    main()
