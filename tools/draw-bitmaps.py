#!/usr/bin/env python3
"""Draws the program's own small bitmaps into resources/ as 24-bit .bmp files.

Run from the repository root after changing a drawing: python3 tools/draw-bitmaps.py
Each drawing is rows of equal length; the characters are colours (COLOURS).
White is the transparent colour of the images that are added masked; olive that
of the toolbar glyphs.
"""
import struct
import sys
from pathlib import Path

COLOURS = {
    ".": (255, 255, 255),
    "X": (0, 0, 0),
    "g": (128, 128, 128),
    "y": (255, 255, 0),
    "r": (128, 0, 0),
    "o": (128, 128, 0),
    "b": (0, 0, 128),
    "R": (192, 0, 0),
    "n": (128, 64, 0),
    "s": (192, 192, 192),
    "c": (128, 192, 255),
    "G": (0, 128, 0),
}

BITMAPS = {
    # The tree list's indicator column: the current row, the row being
    # edited, the new row, a selected row and the current selected row.
    "DXGRID_ARROW": """
........
..X.....
..XX....
..XXX...
..XXXX..
..XXXXX.
..XXXX..
..XXX...
..XX....
..X.....
........
""",
    "DXGRID_EDIT": """
........
......X.
.....XyX
....XyX.
...XyX..
..XyX...
.XyX....
.XX.....
.X......
........
........
""",
    "DXGRID_INSERT": """
........
........
...X....
.X.X.X..
..XXX...
.XXXXX..
..XXX...
.X.X.X..
...X....
........
........
""",
    "DXGRID_MULTIDOT": """
........
........
........
........
...XX...
..XXXX..
..XXXX..
...XX...
........
........
........
""",
    "DXGRID_MULTIARROW": """
........
.X......
.XX.....
.XXX....
.XXXX...
.XXX.XX.
.XX.XXXX
.X..XXXX
.....XX.
........
........
""",
    # The designer's menus: a checked item and a checked radio item
    # (white, the bottom-left colour, stays out).
    "FR_CHECK": """
................
................
................
................
..........X.....
.........XX.....
...X....XXX.....
...XX..XXX......
...XXXXXXX......
....XXXXX.......
.....XXX........
......X.........
................
................
................
................
""",
    "FR_RADIO": """
................
................
................
................
................
......XXX.......
.....XXXXX......
.....XXXXX......
.....XXXXX......
......XXX.......
................
................
................
................
................
................
""",
    # The designer's mark on an object that has a script.
    "FR_SCRIPT": """
XXXXXXX
XyyyyyX
XyrrryX
XyryyyX
XyrrryX
XyyyryX
XyrrryX
XyyyyyX
XXXXXXX
""",
    # The graphic editor's toolbar: olive is their transparent colour.
    "DXTOOL_CUT": """
oooooooooooooooo
ooooXooooooXoooo
oooooXooooXooooo
oooooXooooXooooo
ooooooXooXoooooo
oooooooXXooooooo
oooooooXXooooooo
oooooooXXooooooo
ooooooXooXoooooo
oooobbbooobbbooo
oooboooboboooboo
oooboooboboooboo
oooboooboboooboo
oooobbbooobbbooo
oooooooooooooooo
oooooooooooooooo
""",
    "DXTOOL_COPY": """
oooooooooooooooo
oXXXXXXXXooooooo
oX......Xooooooo
oX.gggg.Xooooooo
oX......Xooooooo
oX.gggXXXXXXXXoo
oX....X......Xoo
oX.gggX.gggg.Xoo
oX....X......Xoo
oX....X.gggg.Xoo
oXXXXXX......Xoo
ooooooX.gggg.Xoo
ooooooX......Xoo
ooooooX......Xoo
ooooooXXXXXXXXoo
oooooooooooooooo
""",
    "DXTOOL_PASTE": """
oooooooooooooooo
ooooXXXXoooooooo
oXXXXssXXXXooooo
oXnnXXXXnnXooooo
oXnnnnnnnnXooooo
oXnnnnnnnnXooooo
oXnnnnXXXXXXXXXo
oXnnnnX.......Xo
oXnnnnX.ggggg.Xo
oXnnnnX.......Xo
oXnnnnX.ggggg.Xo
oXnnnnX.......Xo
oXnnnnX.ggggg.Xo
oXnnnnX.......Xo
oXXXXXXXXXXXXXXo
oooooooooooooooo
""",
    "DXTOOL_DELETE": """
oooooooooooooooo
oooooooooooooooo
oooooooooooooooo
oooRRoooooooRRoo
ooooRRoooooRRooo
oooooRRoooRRoooo
ooooooRRoRRooooo
oooooooRRRoooooo
oooooooRRRoooooo
ooooooRRoRRooooo
oooooRRoooRRoooo
ooooRRoooooRRooo
oooRRoooooooRRoo
oooooooooooooooo
oooooooooooooooo
oooooooooooooooo
""",
    "DXTOOL_LOAD": """
oooooooooooooooo
ooooooooobbbbooo
ooooooooooobbboo
ooXXXXoooooobooo
oXXXXXXXXXXXbooo
oXyyyyyyyyyyXooo
oXyyyyyyyyyyXooo
oXyXXXXXXXXXXXXo
oXyXyyyyyyyyyyXo
oXyXyyyyyyyyyyXo
oXyXyyyyyyyyyyXo
oXyXyyyyyyyyyyXo
oXyXyyyyyyyyyyXo
oXXXXXXXXXXXXXXo
oooooooooooooooo
oooooooooooooooo
""",
    "DXTOOL_SAVE": """
oooooooooooooooo
oXXXXXXXXXXXXXXo
oXbbXssssXsXbbXo
oXbbXssssXsXbbXo
oXbbXssssXsXbbXo
oXbbXssssssXbbXo
oXbbXXXXXXXXbbXo
oXbbbbbbbbbbbbXo
oXbbbbbbbbbbbbXo
oXbXXXXXXXXXXbXo
oXbX........XbXo
oXbX.gggggg.XbXo
oXbX.gggggg.XbXo
oXbX........XbXo
oXXXXXXXXXXXXXXo
oooooooooooooooo
""",
    # The blob editor's glyphs, each kind empty then filled; olive is transparent.
    "DXINPLACE_BLOB_NULL": """
oooooooooooooooo
oooggggggggooooo
ooog......ggoooo
ooog.......ggooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
oooggggggggggooo
oooooooooooooooo
""",
    "DXINPLACE_MEMO_NULL": """
oooooooooooooooo
oooggggggggooooo
ooog......ggoooo
ooog.......ggooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
ooog........gooo
oooggggggggggooo
oooooooooooooooo
""",
    "DXINPLACE_PICT_NULL": """
oooooooooooooooo
oooooooooooooooo
oggggggggggggggo
og............go
og............go
og............go
og............go
og............go
og............go
og............go
og............go
og............go
og............go
oggggggggggggggo
oooooooooooooooo
oooooooooooooooo
""",
    "DXINPLACE_OLE_NULL": """
oooooooooooooooo
oooooooooooooooo
oooooooooooooooo
oggggggggggooooo
og........gooooo
og........gooooo
og...ggggggggggo
og...g........go
og...g........go
og...g........go
og...g........go
og...g........go
oggggg........go
ooooog........go
oooooggggggggggo
oooooooooooooooo
""",
    "DXINPLACE_BLOB": """
oooooooooooooooo
oooXXXXXXXXooooo
oooX......XXoooo
oooX.......XXooo
oooX.b.g.b.bXooo
oooX........Xooo
oooX.g.b.b.gXooo
oooX........Xooo
oooX.b.b.g.bXooo
oooX........Xooo
oooX.g.g.b.bXooo
oooX........Xooo
oooX.b.g.b.gXooo
oooX........Xooo
oooXXXXXXXXXXooo
oooooooooooooooo
""",
    "DXINPLACE_MEMO": """
oooooooooooooooo
oooXXXXXXXXooooo
oooX......XXoooo
oooX.......XXooo
oooX.XXXXX..Xooo
oooX........Xooo
oooX.XXXXXX.Xooo
oooX........Xooo
oooX.XXXX...Xooo
oooX........Xooo
oooX.XXXXXX.Xooo
oooX........Xooo
oooX.XXX....Xooo
oooX........Xooo
oooXXXXXXXXXXooo
oooooooooooooooo
""",
    "DXINPLACE_PICT": """
oooooooooooooooo
oooooooooooooooo
oXXXXXXXXXXXXXXo
oXccccccccccccXo
oXccccccccyyccXo
oXcccccccyyyycXo
oXccccccccyyccXo
oXccccccccccccXo
oXccccncccccccXo
oXcccnnncccGccXo
oXccnnnnncGGGcXo
oXcnnnnnnnGGGGXo
oXnnnnnnnnGGGGXo
oXXXXXXXXXXXXXXo
oooooooooooooooo
oooooooooooooooo
""",
    "DXINPLACE_OLE": """
oooooooooooooooo
oooooooooooooooo
oooooooooooooooo
oXXXXXXXXXXooooo
oXbbb.....Xooooo
oXbbb.....Xooooo
oXbbbXXXXXXXXXXo
oX...XRRRRRRRRXo
oX...XRRRRRRRRXo
oX...XRRRRRRRRXo
oX...XRRRRRRRRXo
oX...XRRRRRRRRXo
oXXXXXRRRRRRRRXo
oooooXRRRRRRRRXo
oooooXXXXXXXXXXo
oooooooooooooooo
""",
}


# The tree editor's toolbar: refresh, one level up, properties, add item, add
# sub item, delete item.
BITMAPS["DCTREEED_REFRESH"] = """
oooooooooooooooo
oooooooooooooooo
ooooooGGGGoooooo
ooooGGooooGGoGoo
oooGooooooooGGoo
oooGoooooooGGGoo
ooGoooooooGGGGoo
ooGooooooooooooo
ooooooooooooGooo
ooGGGGoooooooGoo
ooGGGooooooooGoo
ooGGooooooooGooo
ooGoGGooooGGoooo
ooooooGGGGoooooo
oooooooooooooooo
oooooooooooooooo
"""
BITMAPS["DCTREEED_UP"] = """
oooooooooooooooo
ooooooobbooooooo
oooooobbbboooooo
ooooobbbbbbooooo
oooobbbbbbbboooo
ooobbbbbbbbbbooo
oooooobbbboooooo
oooooobbbboooooo
oooooobbbboooooo
oooooobbbbbbbbbo
oooooobbbbbbbbbo
oooooooooooooooo
XXXXoooooooooooo
XssXXXXXXXXXXXoo
XXXXoooooooooooo
oooooooooooooooo
"""
BITMAPS["DCTREEED_PROPERTIES"] = """
oooooooooooooooo
ooXXXXXXXXXXXXoo
ooX..........Xoo
ooX.XXX.XXXX.Xoo
ooX..........Xoo
ooX.XXX.XXXX.Xoo
ooX..........Xoo
ooX.XXX.XXXX.Xoo
ooX..........Xoo
ooX.XXX.XXXX.Xoo
ooX..........Xoo
ooX.XXX.XXXX.Xoo
ooX..........Xoo
ooXXXXXXXXXXXXoo
oooooooooooooooo
oooooooooooooooo
"""
BITMAPS["DCTREEED_NEW"] = """
oooooooooooooooo
oooooooooooooooo
XXXXoooooooooooo
XssXXXXXoooooooo
XXXXoooXoooooooo
oooooooXoooooooo
oooooooXooXXXXoo
oooooooXXXXyyXoo
ooooooooooXXXXoo
ooooooooooooGooo
ooooooooooooGooo
ooooooooooGGGGGo
ooooooooooooGooo
ooooooooooooGooo
oooooooooooooooo
oooooooooooooooo
"""
BITMAPS["DCTREEED_NEWSUB"] = """
oooooooooooooooo
XXXXoooooooooooo
XssXoooooooooooo
XXXXoooooooooooo
ooXooooooooooooo
ooXoooXXXXoooooo
ooXXXXXssXoooooo
ooXoooXXXXoooooo
ooXooooXoooooooo
ooXooooXooXXXXoo
ooooooooXXXyyXoo
ooooooooooXXXXoo
ooooooooooooGooo
ooooooooooGGGGGo
ooooooooooooGooo
oooooooooooooooo
"""
BITMAPS["DCTREEED_DELETE"] = BITMAPS["DXTOOL_DELETE"]


def bmp_file(drawing):
    rows = drawing.strip("\n").split("\n")
    w, h = len(rows[0]), len(rows)
    assert all(len(r) == w for r in rows), "rows of equal length"
    stride = (w * 3 + 3) // 4 * 4
    pixels = b""
    for r in reversed(rows):  # bottom-up
        line = b"".join(bytes(reversed(COLOURS[c])) for c in r)
        pixels += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path("resources")
    for name, drawing in BITMAPS.items():
        (out / f"{name}.bmp").write_bytes(bmp_file(drawing))


if __name__ == "__main__":
    main()
