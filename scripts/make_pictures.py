#!/usr/bin/env python3
"""Draws the button pictures of the shipped world and the window icon.

    scripts/make_pictures.py

Reads world/config.cfg for the groups and elements (names, colours, the
file each picture goes to) and writes, into world/img/:

  - one tile per element: its colour with its name on it;
  - one tile per group: the colours of its first elements and its name;
  - the tool, size, slider and command buttons named in world/menuitems;

and world/icon.bmp, the window icon. Change an element's colour in
config.cfg and run this again to bring its button up to date.

The pictures are 8-bit BMPs whose palettes hold exactly the colours drawn.
The game shows them in its own palette (the element colours, a grey ramp,
black and white), so every colour used here is one of those: element
colours, black, white, or the greys 15, 31, ..., 239.

Plain Python 3; no packages needed.
"""

import os
import re
import struct
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
WORLD = os.path.join(ROOT, "world")
IMG = os.path.join(WORLD, "img")

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def grey(i):
    """Grey i of the game's ramp (1..16): 15, 31, ..., 239, 255."""
    v = 16 * i - 1
    return (v, v, v)


# ---------------------------------------------------------------------------
# A 7-pixel-high capital font. Each glyph is a list of rows; '#' is ink.

GLYPHS = {
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "B": ["###.", "#..#", "#..#", "###.", "#..#", "#..#", "###."],
    "C": [".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."],
    "D": ["###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."],
    "E": ["####", "#...", "#...", "###.", "#...", "#...", "####"],
    "F": ["####", "#...", "#...", "###.", "#...", "#...", "#..."],
    "G": [".##.", "#..#", "#...", "#.##", "#..#", "#..#", ".###"],
    "H": ["#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "I": ["#", "#", "#", "#", "#", "#", "#"],
    "J": ["...#", "...#", "...#", "...#", "#..#", "#..#", ".##."],
    "K": ["#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"],
    "L": ["#...", "#...", "#...", "#...", "#...", "#...", "####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "P": ["###.", "#..#", "#..#", "###.", "#...", "#...", "#..."],
    "Q": [".##.", "#..#", "#..#", "#..#", "#.##", "#..#", ".##."],
    "R": ["###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"],
    "S": [".###", "#...", "#...", ".##.", "...#", "...#", "###."],
    "T": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", ".#."],
    "U": ["#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "V": ["#..#", "#..#", "#..#", "#..#", "#..#", ".##.", ".##."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#..#", "#..#", ".##.", ".##.", ".##.", "#..#", "#..#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["####", "...#", "..#.", ".##.", ".#..", "#...", "####"],
    "0": [".##.", "#..#", "#.##", "#..#", "##.#", "#..#", ".##."],
    "1": [".#", "##", ".#", ".#", ".#", ".#", ".#"],
    "2": [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    "3": ["###.", "...#", "...#", ".##.", "...#", "...#", "###."],
    "4": ["#..#", "#..#", "#..#", "####", "...#", "...#", "...#"],
    "5": ["####", "#...", "###.", "...#", "...#", "#..#", ".##."],
    "6": [".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."],
    "7": ["####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."],
    "8": [".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."],
    "9": [".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."],
    "-": ["...", "...", "...", "###", "...", "...", "..."],
    ".": [".", ".", ".", ".", ".", ".", "#"],
    " ": ["..", "..", "..", "..", "..", "..", ".."],
}
FONT_HEIGHT = 7


def text_width(text):
    widths = [len(GLYPHS[c][0]) for c in text]
    return sum(widths) + max(0, len(widths) - 1)


# ---------------------------------------------------------------------------
# A picture: a grid of RGB tuples, written as an 8-bit BMP.


class Picture:
    def __init__(self, width, height, fill=BLACK):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def rect(self, x, y, w, h, colour):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.put(i, j, colour)

    def frame(self, x, y, w, h, colour):
        for i in range(x, x + w):
            self.put(i, y, colour)
            self.put(i, y + h - 1, colour)
        for j in range(y, y + h):
            self.put(x, j, colour)
            self.put(x + w - 1, j, colour)

    def disc(self, cx, cy, r, colour):
        """Filled disc centred on the pixel-grid point (cx, cy) (may be .5)."""
        for j in range(self.height):
            for i in range(self.width):
                if (i - cx) ** 2 + (j - cy) ** 2 <= r * r:
                    self.put(i, j, colour)

    def ring(self, cx, cy, r, thickness, colour):
        for j in range(self.height):
            for i in range(self.width):
                d2 = (i - cx) ** 2 + (j - cy) ** 2
                if (r - thickness) ** 2 < d2 <= r * r:
                    self.put(i, j, colour)

    def polygon(self, points, colour):
        """Fills a polygon given as (x, y) corners, sampling pixel centres."""
        for j in range(self.height):
            py = j + 0.5
            for i in range(self.width):
                px = i + 0.5
                inside = False
                for k in range(len(points)):
                    x1, y1 = points[k]
                    x2, y2 = points[(k + 1) % len(points)]
                    if (y1 > py) != (y2 > py):
                        xc = x1 + (py - y1) * (x2 - x1) / (y2 - y1)
                        if px < xc:
                            inside = not inside
                if inside:
                    self.put(i, j, colour)

    def text(self, x, y, text, colour, scale=1):
        for c in text:
            glyph = GLYPHS[c]
            for j, row in enumerate(glyph):
                for i, ink in enumerate(row):
                    if ink == "#":
                        self.rect(x + i * scale, y + j * scale, scale, scale, colour)
            x += (len(glyph[0]) + 1) * scale

    def text_centred(self, y, text, colour, scale=1):
        x = (self.width - text_width(text) * scale) // 2
        self.text(x, y, text, colour, scale)

    def save(self, path):
        colours = []
        index = {}
        for row in self.pixels:
            for c in row:
                if c not in index:
                    index[c] = len(colours)
                    colours.append(c)
        if len(colours) > 256:
            sys.exit("%s: more than 256 colours" % path)
        row_size = (self.width + 3) & ~3
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
        palette += b"\0\0\0\0" * (256 - len(colours))
        rows = []
        for row in reversed(self.pixels):  # BMP rows run bottom-up
            data = bytes(index[c] for c in row)
            rows.append(data + b"\0" * (row_size - self.width))
        image = b"".join(rows)
        offset = 14 + 40 + len(palette)
        header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 0,
                           len(image), 2835, 2835, 256, 0)
        with open(path, "wb") as out:
            out.write(header + info + palette + image)


# ---------------------------------------------------------------------------
# What config.cfg says about groups and elements.


def read_world():
    groups = []    # (name, order, file)
    elements = []  # (group, name, (r, g, b), order, file)
    with open(os.path.join(WORLD, "config.cfg")) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "Group" and len(words) >= 5 and words[3] == "File":
                groups.append((words[1], int(words[2]), words[4]))
            elif words[0] == "Element" and len(words) >= 15 and words[13] == "File":
                rgb = tuple(int(v) & 255 for v in words[3:6])
                elements.append((words[1], words[2], rgb, int(words[12]), words[14]))
    return groups, elements


# Names too wide for one line of a tile are split over two.
TWO_LINES = {
    "Gunpowder": ("GUN", "POWDER"),
    "Thermite": ("THER", "MITE"),
    "Mercury": ("MER", "CURY"),
}

GROUP_LABELS = {"Powders": "POWDER", "Liquids": "LIQUID", "Gases": "GAS",
                "Solids": "SOLID", "Fire": "FIRE", "Life": "LIFE",
                "Special": "SPECIAL"}

ELEMENT_W, ELEMENT_H = 34, 30
GROUP_W, GROUP_H = 35, 40


def ink_for(rgb):
    r, g, b = rgb
    return BLACK if 0.299 * r + 0.587 * g + 0.114 * b > 140 else WHITE


def element_tile(name, rgb):
    p = Picture(ELEMENT_W, ELEMENT_H, rgb)
    if rgb == BLACK:
        # Empty space: a dark frame, so that the button shows on the black menu.
        p.frame(1, 1, ELEMENT_W - 2, ELEMENT_H - 2, grey(5))
    ink = ink_for(rgb)
    lines = TWO_LINES.get(name, (name.upper(),))
    for line in lines:
        if text_width(line) > ELEMENT_W - 2:
            sys.exit("label %r is too wide for a tile; add it to TWO_LINES" % line)
    if len(lines) == 1:
        p.text_centred((ELEMENT_H - FONT_HEIGHT) // 2, lines[0], ink)
    else:
        top = (ELEMENT_H - 2 * FONT_HEIGHT - 3) // 2
        p.text_centred(top, lines[0], ink)
        p.text_centred(top + FONT_HEIGHT + 3, lines[1], ink)
    return p


def group_tile(name, colours):
    p = Picture(GROUP_W, GROUP_H, BLACK)
    # Up to six swatches of the group's elements, 3 across and 2 down.
    cell_w, cell_h = 11, 12
    for k, rgb in enumerate(colours[:6]):
        x = 1 + (k % 3) * cell_w
        y = 1 + (k // 3) * cell_h
        p.rect(x, y, cell_w, cell_h, rgb)
    label = GROUP_LABELS.get(name, name.upper())
    if text_width(label) > GROUP_W - 2:
        sys.exit("group label %r is too wide" % label)
    p.text_centred(GROUP_H - FONT_HEIGHT - 4, label, WHITE)
    return p


# ---------------------------------------------------------------------------
# Tools, sizes, slider, commands.

TOOL = 32          # tool buttons: 32 x 32
SIZE_W = 30        # size buttons: 30 x 32
SLIDER_W = 210     # the slider spans the seven size buttons
COMMAND_W, COMMAND_H = 34, 34
FACE = grey(3)     # button face
EDGE = grey(6)     # its rim
LIGHT = grey(14)   # drawings on the face


def button(w, h):
    p = Picture(w, h, FACE)
    p.frame(1, 1, w - 2, h - 2, EDGE)
    return p


def tool_pictures():
    c = TOOL / 2
    pics = {}
    p = button(TOOL, TOOL)
    p.disc(c - 0.5, c - 0.5, 10, LIGHT)
    pics["circle"] = p
    p = button(TOOL, TOOL)
    p.ring(c - 0.5, c - 0.5, 10.5, 2, LIGHT)
    pics["circle2"] = p
    p = button(TOOL, TOOL)
    p.rect(5, 14, 22, 4, LIGHT)
    pics["horizontal"] = p
    p = button(TOOL, TOOL)
    p.rect(14, 5, 4, 22, LIGHT)
    pics["vertical"] = p
    p = button(TOOL, TOOL)
    for x, y in [(6, 7), (12, 5), (20, 6), (25, 10), (9, 12), (16, 11), (22, 15),
                 (5, 17), (13, 17), (19, 20), (25, 22), (8, 23), (14, 25), (21, 26)]:
        p.rect(x, y, 2, 2, LIGHT)
    pics["random"] = p
    p = button(TOOL, TOOL)
    p.text(6, 5, "A", LIGHT, scale=3)
    p.rect(22, 6, 1, 21, LIGHT)  # a text cursor beside the letter
    pics["text"] = p
    return pics


# The sizes the seven size buttons select at start-up (world/settings).
SIZES = [58, 42, 30, 18, 10, 6, 2]


def size_pictures():
    pics = {}
    for s, size in enumerate(SIZES):
        p = button(SIZE_W, TOOL)
        radius = 1 + 12 * (size / SIZES[0]) ** 0.7
        p.disc(SIZE_W / 2 - 0.5, TOOL / 2 - 0.5, radius, LIGHT)
        pics["size%d" % (7 - s)] = p
    # The slider: the size grows with the cube of the distance from its left
    # edge, up to about 499. The game writes the current size over its left
    # end, so the wedge starts further right; ticks mark a few sizes.
    p = button(SLIDER_W, TOOL)
    first = 30
    for x in range(first, SLIDER_W - 3):
        t = (x - first) / (SLIDER_W - 4 - first)
        height = max(2, round(2 + 14 * t))
        p.rect(x, 19 - height, 1, height, LIGHT)
    for size in (10, 50, 100, 200, 300, 400):
        x = round(SLIDER_W * (size / 499.0) ** (1 / 3.0))
        p.rect(x, 19, 1, 2, grey(10))
        label = str(size)
        p.text(x - text_width(label) // 2, 22, label, grey(10))
    pics["size"] = p
    return pics


def arrow_head(p, tip, direction, colour):
    """A small filled triangle pointing in direction (dx, dy) from tip."""
    x, y = tip
    dx, dy = direction
    px, py = -dy, dx
    p.polygon([(x + dx * 0.5, y + dy * 0.5), (x - dx * 5 + px * 4, y - dy * 5 + py * 4),
               (x - dx * 5 - px * 4, y - dy * 5 - py * 4)], colour)


def turn_arrow(p, clockwise):
    """A small playfield with an arrow three quarters of the way round it."""
    import math
    cx, cy, r = 16.5, 12.5, 8.5
    p.rect(14, 10, 5, 5, grey(10))
    # The arc runs from the bottom round to the right (clockwise) or to the
    # left (counter-clockwise) and ends with an arrow head.
    start = 90
    end = start + 270 if clockwise else start - 270
    steps = 200
    for k in range(steps + 1):
        a = math.radians(start + (end - start) * k / steps)
        for t in (0.0, 0.8, 1.6):
            p.put(int(cx + (r - t) * math.cos(a)), int(cy + (r - t) * math.sin(a)), LIGHT)
    a = math.radians(end)
    tip = (cx + (r - 0.8) * math.cos(a), cy + (r - 0.8) * math.sin(a))
    sign = 1 if clockwise else -1
    arrow_head(p, (tip[0] - math.sin(a) * sign * 3, tip[1] + math.cos(a) * sign * 3),
               (-math.sin(a) * sign, math.cos(a) * sign), LIGHT)


def command_pictures():
    import math
    pics = {}

    def base(caption):
        p = button(COMMAND_W, COMMAND_H)
        p.text_centred(COMMAND_H - FONT_HEIGHT - 3, caption, WHITE)
        return p

    p = base("NEW")  # an empty sheet
    p.polygon([(11, 4), (20, 4), (24, 8), (24, 22), (11, 22)], LIGHT)
    p.polygon([(20, 4), (20, 8), (24, 8)], grey(8))
    pics["new"] = p

    p = base("SAVE")  # a disk with an arrow going in
    p.rect(9, 8, 16, 14, grey(10))
    p.rect(12, 15, 10, 7, LIGHT)
    p.rect(16, 3, 2, 8, WHITE)
    arrow_head(p, (17, 13), (0, 1), WHITE)
    pics["save"] = p

    p = base("LOAD")  # a folder with an arrow coming out
    p.polygon([(7, 10), (13, 10), (15, 12), (27, 12), (27, 22), (7, 22)], grey(10))
    p.rect(16, 7, 2, 10, WHITE)
    arrow_head(p, (17, 3), (0, -1), WHITE)
    pics["load"] = p

    p = base("EDIT")  # a cog
    cx, cy = 16.5, 12.5
    for j in range(COMMAND_H):
        for i in range(COMMAND_W):
            dx, dy = i - cx, j - cy
            d = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            tooth = 0.5 + 0.5 * math.cos(8 * a) > 0.5
            outer = 9 if tooth else 6.5
            if 3 < d <= outer:
                p.put(i, j, LIGHT)
    pics["config"] = p

    p = base("PAUSE")
    p.rect(11, 5, 4, 15, LIGHT)
    p.rect(19, 5, 4, 15, LIGHT)
    pics["pause"] = p

    p = base("SLOW")
    p.polygon([(13, 7), (21, 12.5), (13, 18)], LIGHT)
    pics["slow"] = p

    p = base("PLAY")
    p.polygon([(11, 4), (24, 12.5), (11, 21)], LIGHT)
    pics["play"] = p

    p = base("FAST")
    p.polygon([(6, 5), (17, 12.5), (6, 20)], LIGHT)
    p.polygon([(16, 5), (27, 12.5), (16, 20)], LIGHT)
    pics["fast"] = p

    p = base("GRAVITY")  # up and down arrows
    p.rect(11, 7, 2, 15, LIGHT)
    arrow_head(p, (12, 3), (0, -1), LIGHT)
    p.rect(21, 3, 2, 15, LIGHT)
    arrow_head(p, (22, 22), (0, 1), LIGHT)
    pics["gravity"] = p

    p = base("BORDER")  # a frame: solid sides, open top and bottom
    p.rect(8, 4, 2, 18, LIGHT)
    p.rect(24, 4, 2, 18, LIGHT)
    for x in range(10, 24, 4):
        p.rect(x + 1, 4, 2, 2, LIGHT)
        p.rect(x + 1, 20, 2, 2, LIGHT)
    pics["border"] = p

    p = base("RIGHT")
    turn_arrow(p, clockwise=True)
    pics["turnright"] = p

    p = base("LEFT")
    turn_arrow(p, clockwise=False)
    pics["turnleft"] = p
    return pics


def icon_picture(colour):
    """The window icon: a heap of sand under a falling stream, water, a flame."""
    p = Picture(32, 32, BLACK)
    sand, water, fire, lava = colour("Sand"), colour("Water"), colour("Fire"), colour("Lava")
    p.rect(0, 26, 32, 6, water)
    p.polygon([(2, 27), (14, 12), (26, 27)], sand)
    for y in range(0, 12, 2):
        p.put(14, y, sand)
        p.put(13 + (y // 2) % 2, y + 1, sand)
    p.polygon([(24, 26), (26, 16), (28, 20), (29, 14), (31, 26)], fire)
    p.polygon([(26, 26), (27, 21), (29, 26)], lava)
    return p


def main():
    os.makedirs(IMG, exist_ok=True)
    groups, elements = read_world()
    colours = {name: rgb for (_g, name, rgb, _o, _f) in elements}
    for (_group, name, rgb, _order, path) in elements:
        element_tile(name, rgb).save(os.path.join(IMG, path))
    for (name, _order, path) in groups:
        members = sorted((o, rgb) for (g, n, rgb, o, _f) in elements
                         if g == name and rgb != BLACK)
        group_tile(name, [rgb for (_o, rgb) in members]).save(os.path.join(IMG, path))

    # The menu buttons go to the files world/menuitems names.
    made = {}
    made.update(tool_pictures())
    made.update(size_pictures())
    made.update(command_pictures())
    with open(os.path.join(WORLD, "menuitems")) as f:
        for line in f:
            m = re.match(r"\s*Icon\s+(\S+)\s+File\s+(\S+)", line)
            if m and m.group(1) in made:
                made[m.group(1)].save(os.path.join(IMG, m.group(2)))

    icon_picture(lambda n: colours.get(n, WHITE)).save(os.path.join(WORLD, "icon.bmp"))


if __name__ == "__main__":
    main()
