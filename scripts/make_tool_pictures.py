#!/usr/bin/env python3
"""Draws the pictures of the player-tool command buttons of the shipped world.

    scripts/make_tool_pictures.py

Writes world/img/cmd_undo.bmp and world/img/cmd_step.bmp, drawn 34 x 34 like
the other command buttons (a grey face with a rim, a drawing, the caption in a
7-pixel capital font) and kept 26 pixels wide (WIDTH): fourteen command
buttons fit the start-up window's row only that narrow, which world/menuitems names with "Icon undo" and
"Icon step". Only the game's own colours are used: black, white and the
greys 15, 31, ..., 239 of its palette.

Plain Python 3; no packages needed.
"""

import os
import struct

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
IMG = os.path.join(ROOT, "world", "img")


def grey(i):
    v = 16 * i - 1
    return (v, v, v)


WHITE = (255, 255, 255)
FACE, EDGE, LIGHT = grey(3), grey(6), grey(14)
SIZE = 34
WIDTH = 26

GLYPHS = {
    "U": ["#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "N": ["#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"],
    "D": ["###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "S": [".###", "#...", "#...", ".##.", "...#", "...#", "###."],
    "T": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", ".#."],
    "E": ["####", "#...", "#...", "###.", "#...", "#...", "####"],
    "P": ["###.", "#..#", "#..#", "###.", "#...", "#...", "#..."],
}


class Picture:
    def __init__(self):
        self.pixels = [[FACE] * SIZE for _ in range(SIZE)]
        for i in range(1, SIZE - 1):
            for x, y in ((i, 1), (i, SIZE - 2), (1, i), (SIZE - 2, i)):
                self.pixels[y][x] = EDGE

    def put(self, x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = colour

    def rect(self, x, y, w, h, colour):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.put(i, j, colour)

    def caption(self, text):
        width = sum(len(GLYPHS[c][0]) + 1 for c in text) - 1
        x = (SIZE - width) // 2
        for c in text:
            for j, row in enumerate(GLYPHS[c]):
                for i, ink in enumerate(row):
                    if ink == "#":
                        self.put(x + i, SIZE - 10 + j, WHITE)
            x += len(GLYPHS[c][0]) + 1

    def narrow(self, width):
        """The middle `width` columns, with the rim drawn again at the new sides."""
        left = (SIZE - width) // 2
        self.pixels = [row[left:left + width] for row in self.pixels]
        for y in range(SIZE):
            self.pixels[y][0] = self.pixels[y][width - 1] = FACE
            if 1 <= y <= SIZE - 2:
                self.pixels[y][1] = self.pixels[y][width - 2] = EDGE

    def save(self, path):
        width = len(self.pixels[0])
        colours = sorted({c for row in self.pixels for c in row})
        index = {c: i for i, c in enumerate(colours)}
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
        palette += b"\0\0\0\0" * (256 - len(colours))
        row_size = (width + 3) & ~3
        image = b"".join(bytes(index[c] for c in row) + b"\0" * (row_size - width)
                         for row in reversed(self.pixels))  # BMP rows run bottom-up
        offset = 14 + 40 + len(palette)
        header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, width, SIZE, 1, 8, 0, len(image), 2835, 2835, 256, 0)
        with open(path, "wb") as out:
            out.write(header + info + palette + image)


def undo_picture():
    """An arrow bending back to the left: the way the playfield goes."""
    p = Picture()
    # The bend: the upper half of a ring from the right, open at the left.
    cx, cy, r = 18, 15, 7
    for y in range(cy - r - 1, cy + 1):
        for x in range(cx - 1, cx + r + 2):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if r - 1 <= d <= r + 0.7:
                p.put(x, y, LIGHT)
    p.rect(cx - 4, cy - r - 1, 5, 2, LIGHT)  # the stem running left
    for i in range(4):  # the head, pointing left
        p.rect(cx - 8 + i, cy - r - i + 0, 1, 2 * i + 2 - 0, LIGHT)
    p.rect(cx + r - 1, cy, 2, 3, LIGHT)  # the tail coming down
    p.caption("UNDO")
    p.narrow(WIDTH)
    return p


def step_picture():
    """A play triangle against a bar: one step and stop."""
    p = Picture()
    for i in range(8):
        p.rect(10 + i, 6 + i // 2, 1, 15 - 2 * (i // 2), LIGHT)
    p.rect(20, 6, 3, 15, LIGHT)
    p.caption("STEP")
    p.narrow(WIDTH)
    return p


def main():
    undo_picture().save(os.path.join(IMG, "cmd_undo.bmp"))
    step_picture().save(os.path.join(IMG, "cmd_step.bmp"))


if __name__ == "__main__":
    main()
