#!/usr/bin/env python3
"""Draws the list panel's small pictures pixel by pixel and writes them as PNG files beside this
script: the six navigation arrows, the close cross, the word "Schließen" and the binoculars of the
quick search. Run it again after changing a drawing; the PNGs are compiled into the program."""
import os
import struct
import zlib

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (64, 64, 64)
BLUE = (40, 80, 160)


def blank(w, h):
    return [[WHITE] * w for _ in range(h)]


def write_png(name, px):
    h, w = len(px), len(px[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".png"), "wb") as f:
        f.write(png)


def arrow(left, bars):
    """A triangle pointing left or right, behind (left) or before (right) 0, 1 or 2 bars."""
    px = blank(10, 10)
    for b in range(bars):
        x = b * 2 if left else 9 - b * 2
        for y in range(1, 9):
            px[y][x] = BLACK
    tip = 1 + bars * 2 if left else 8 - bars * 2
    for d in range(5):
        x = tip + d if left else tip - d
        for y in range(5 - d, 5 + d):
            if 0 <= y < 10:
                px[y][x] = BLACK
    return px


def cross():
    px = blank(10, 10)
    for i in range(1, 9):
        for dx in (0, 1):
            if i + dx < 10:
                px[i][i + dx - 0] = BLACK
                px[i][9 - i - dx + 0] = BLACK
    return px


FONT = {  # 7 rows, "#" is ink
    "S": [".###", "#...", "#...", ".##.", "...#", "...#", "###."],
    "c": ["...", "...", "...", ".##", "#..", "#..", ".##"],
    "h": ["#...", "#...", "#...", "###.", "#..#", "#..#", "#..#"],
    "l": ["#", "#", "#", "#", "#", "#", "#"],
    "i": [".", "#", ".", "#", "#", "#", "#"],
    "e": ["....", "....", "....", ".##.", "####", "#...", ".###"],
    "ß": [".##.", "#..#", "#..#", "#.#.", "#..#", "#..#", "#.#."],
    "n": ["....", "....", "....", "###.", "#..#", "#..#", "#..#"],
}


def word(text, w, h):
    px = blank(w, h)
    width = sum(len(FONT[c][0]) for c in text) + len(text) - 1
    x = (w - width) // 2
    for c in text:
        rows = FONT[c]
        for y, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == "#":
                    px[1 + y][x + dx] = BLACK
        x += len(rows[0]) + 1
    return px


def binoculars():
    px = blank(15, 15)
    for x0 in (4, 9):  # eyepieces
        for y in range(3, 8):
            for x in range(x0, x0 + 3):
                px[y][x] = BLACK if x in (x0, x0 + 2) or y in (3, 7) else GREY
    for cx in (4.0, 10.0):  # lenses
        for y in range(15):
            for x in range(15):
                d = ((x - cx) ** 2 + (y - 10.0) ** 2) ** 0.5
                if d <= 2.2:
                    px[y][x] = BLUE
                elif d <= 3.3:
                    px[y][x] = BLACK
    for x in range(7, 8):  # bridge
        px[9][x] = BLACK
    return px


if __name__ == "__main__":
    for name, left, bars in [("BTNENDH", True, 2), ("BTNSEITEH", True, 1), ("BTNEINSH", True, 0),
                             ("BTNEINSR", False, 0), ("BTNSEITER", False, 1), ("BTNENDR", False, 2)]:
        write_png(name, arrow(left, bars))
    write_png("BTNCLOSE", cross())
    write_png("BTNCLOSE2", word("Schließen", 50, 10))
    write_png("SCHNELLSUCHE", binoculars())
