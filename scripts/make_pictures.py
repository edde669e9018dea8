#!/usr/bin/python3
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
colours, black, white, or the greys 15, 31, ..., 239. Text is drawn with
the game's own font without smoothing, so it adds no colours either.

Needs Pillow (Debian: python3-pil).
"""

import math
import os
import re

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
WORLD = os.path.join(ROOT, "world")
IMG = os.path.join(WORLD, "img")
FONT = ImageFont.truetype(os.path.join(WORLD, "font.ttf"), 9)
BOLD = ImageFont.truetype(os.path.join(WORLD, "font.ttf"), 22)

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def grey(i):
    """Grey i of the game's ramp (1..16): 15, 31, ..., 239, 255."""
    v = 16 * i - 1
    return (v, v, v)


def canvas(w, h, fill=BLACK):
    image = Image.new("RGB", (w, h), fill)
    draw = ImageDraw.Draw(image)
    draw.fontmode = "1"  # no smoothing: only the colours asked for
    return image, draw


def save(image, path):
    # An adaptive palette of at most 256 entries keeps every colour exact.
    image.quantize(colors=256, method=Image.Quantize.MAXCOVERAGE, dither=Image.Dither.NONE).save(path)


def centred_text(draw, width, y, text, colour, font=FONT):
    w = draw.textlength(text, font=font)
    draw.text(((width - w) // 2, y), text, fill=colour, font=font)


# ---------------------------------------------------------------------------
# What config.cfg says about groups and elements.


def read_world():
    groups = []    # (name, order, file)
    elements = []  # (group, name, (r, g, b), order, file)
    with open(os.path.join(WORLD, "config.cfg")) as f:
        for line in f:
            words = line.split()
            if words[:1] == ["Group"] and len(words) >= 5 and words[3] == "File":
                groups.append((words[1], int(words[2]), words[4]))
            elif words[:1] == ["Element"] and len(words) >= 15 and words[13] == "File":
                rgb = tuple(int(v) & 255 for v in words[3:6])
                elements.append((words[1], words[2], rgb, int(words[12]), words[14]))
    return groups, elements


ELEMENT_W, ELEMENT_H = 34, 30
GROUP_W, GROUP_H = 35, 40
TWO_LINES = {"Gunpowder": ["Gun", "powder"], "Thermite": ["Ther", "mite"], "Mercury": ["Mer", "cury"],
             "BurningOil": ["Oil", "burns"], "BurningGas": ["Gas", "burns"],
             "BurningPlant": ["Plant", "burns"]}
GROUP_LABELS = {"Powders": "Powder", "Liquids": "Liquid", "Gases": "Gas", "Solids": "Solid"}


def ink_for(rgb):
    r, g, b = rgb
    return BLACK if 0.299 * r + 0.587 * g + 0.114 * b > 140 else WHITE


def element_tile(name, rgb):
    image, draw = canvas(ELEMENT_W, ELEMENT_H, rgb)
    if rgb == BLACK:  # empty space: a frame, so that the button shows on the black menu
        draw.rectangle((1, 1, ELEMENT_W - 2, ELEMENT_H - 2), outline=grey(5))
    lines = TWO_LINES.get(name, [name])
    if any(draw.textlength(line, font=FONT) > ELEMENT_W for line in lines):
        raise SystemExit("label %r is too wide for a tile; add it to TWO_LINES" % name)
    top = (ELEMENT_H - 11 * len(lines)) // 2
    for k, line in enumerate(lines):
        centred_text(draw, ELEMENT_W, top + 11 * k, line, ink_for(rgb))
    return image


def group_tile(name, colours):
    image, draw = canvas(GROUP_W, GROUP_H)
    for k, rgb in enumerate(colours[:6]):  # swatches of its first elements, 3 by 2
        x, y = 1 + (k % 3) * 11, 1 + (k // 3) * 12
        draw.rectangle((x, y, x + 10, y + 11), fill=rgb)
    centred_text(draw, GROUP_W, GROUP_H - 13, GROUP_LABELS.get(name, name), WHITE)
    return image


# ---------------------------------------------------------------------------
# Tools, sizes, slider, commands.

TOOL = 32          # tool buttons: 32 x 32
SIZE_W = 30        # size buttons: 30 x 32
SLIDER_W = 210     # the slider spans the seven size buttons
COMMAND = 34       # commands: drawn 34 x 34, then kept COMMAND_WIDTH wide
# Fourteen command buttons (with undo and step, scripts/make_tool_pictures.py)
# fit the start-up window's row (459 pixels from x 44, 4 between buttons)
# only this narrow; the long captions keep more room.
COMMAND_WIDTH = {"pause": 29, "gravity": 34, "border": 33, "turnright": 27}
NARROW = 26
FACE, EDGE, LIGHT = grey(3), grey(6), grey(14)
SIZES = [58, 42, 30, 18, 10, 6, 2]  # what the size buttons select (world/settings)


def button(w, h):
    image, draw = canvas(w, h, FACE)
    draw.rectangle((1, 1, w - 2, h - 2), outline=EDGE)
    return image, draw


def tool_pictures():
    pics = {}
    image, draw = button(TOOL, TOOL)
    draw.ellipse((6, 6, 25, 25), fill=LIGHT)
    pics["circle"] = image
    image, draw = button(TOOL, TOOL)
    draw.ellipse((5, 5, 26, 26), outline=LIGHT, width=2)
    pics["circle2"] = image
    image, draw = button(TOOL, TOOL)
    draw.rectangle((5, 14, 26, 17), fill=LIGHT)
    pics["horizontal"] = image
    image, draw = button(TOOL, TOOL)
    draw.rectangle((14, 5, 17, 26), fill=LIGHT)
    pics["vertical"] = image
    image, draw = button(TOOL, TOOL)
    for x, y in [(6, 7), (12, 5), (20, 6), (25, 10), (9, 12), (16, 11), (22, 15),
                 (5, 17), (13, 17), (19, 20), (25, 22), (8, 23), (14, 25), (21, 26)]:
        draw.rectangle((x, y, x + 1, y + 1), fill=LIGHT)
    pics["random"] = image
    image, draw = button(TOOL, TOOL)
    draw.text((5, 1), "A", fill=LIGHT, font=BOLD)
    draw.line((23, 6, 23, 26), fill=LIGHT)  # a text cursor beside the letter
    pics["text"] = image
    return pics


def size_pictures():
    pics = {}
    for s, size in enumerate(SIZES):
        image, draw = button(SIZE_W, TOOL)
        r = 1 + 12 * (size / SIZES[0]) ** 0.7
        draw.ellipse((15 - r, 16 - r, 14 + r, 15 + r), fill=LIGHT)
        pics["size%d" % (7 - s)] = image
    # The slider: the size grows with the cube of the distance from its left
    # edge, up to about 499. The game writes the current size over its left
    # end, so the wedge starts further right; ticks mark a few sizes.
    image, draw = button(SLIDER_W, TOOL)
    draw.polygon([(30, 17), (SLIDER_W - 4, 17), (SLIDER_W - 4, 3)], fill=LIGHT)
    for size in (10, 50, 100, 200, 300, 400):
        x = round(SLIDER_W * (size / 499.0) ** (1 / 3.0))
        draw.line((x, 19, x, 20), fill=grey(10))
        centred_text(draw, 2 * x, 20, str(size), grey(10))
    pics["size"] = image
    return pics


def arrow(draw, tip, direction, colour):
    """A small filled arrow head pointing in direction (dx, dy) at tip."""
    (x, y), (dx, dy) = tip, direction
    draw.polygon([(x, y), (x - 5 * dx + 4 * dy, y - 5 * dy - 4 * dx),
                  (x - 5 * dx - 4 * dy, y - 5 * dy + 4 * dx)], fill=colour)


def turn(draw, clockwise):
    """A small playfield with an arrow three quarters of the way round it."""
    draw.rectangle((14, 10, 18, 14), fill=grey(10))
    box = (8, 4, 25, 21)
    if clockwise:
        draw.arc(box, 90, 360, fill=LIGHT, width=2)
        arrow(draw, (25, 16), (0, 1), LIGHT)
    else:
        draw.arc(box, 180, 90 + 360, fill=LIGHT, width=2)
        arrow(draw, (8, 16), (0, 1), LIGHT)


def command_pictures():
    pics = {}

    def base(caption):
        image, draw = button(COMMAND, COMMAND)
        centred_text(draw, COMMAND, COMMAND - 12, caption, WHITE)
        return image, draw

    image, draw = base("New")  # an empty sheet
    draw.polygon([(11, 4), (20, 4), (24, 8), (24, 21), (11, 21)], fill=LIGHT)
    draw.polygon([(20, 4), (20, 8), (24, 8)], fill=grey(8))
    pics["new"] = image
    image, draw = base("Save")  # a disk with an arrow going in
    draw.rectangle((9, 8, 24, 21), fill=grey(10))
    draw.rectangle((12, 15, 21, 21), fill=LIGHT)
    draw.rectangle((16, 3, 17, 10), fill=WHITE)
    arrow(draw, (17, 14), (0, 1), WHITE)
    pics["save"] = image
    image, draw = base("Load")  # a folder with an arrow coming out
    draw.polygon([(7, 10), (13, 10), (15, 12), (27, 12), (27, 21), (7, 21)], fill=grey(10))
    draw.rectangle((16, 7, 17, 16), fill=WHITE)
    arrow(draw, (17, 2), (0, -1), WHITE)
    pics["load"] = image
    image, draw = base("Edit")  # a cog
    cx, cy = 16.5, 12.5
    teeth = []
    for k in range(32):
        a = math.pi * 2 * k / 32
        r = 9 if (k // 2) % 2 == 0 else 6.5
        teeth.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    draw.polygon(teeth, fill=LIGHT)
    draw.ellipse((cx - 3, cy - 3, cx + 3, cy + 3), fill=FACE)
    pics["config"] = image
    image, draw = base("Pause")
    draw.rectangle((11, 5, 14, 19), fill=LIGHT)
    draw.rectangle((19, 5, 22, 19), fill=LIGHT)
    pics["pause"] = image
    image, draw = base("Slow")
    draw.polygon([(13, 7), (21, 12), (13, 17)], fill=LIGHT)
    pics["slow"] = image
    image, draw = base("Play")
    draw.polygon([(11, 4), (24, 12), (11, 20)], fill=LIGHT)
    pics["play"] = image
    image, draw = base("Fast")
    draw.polygon([(6, 5), (17, 12), (6, 19)], fill=LIGHT)
    draw.polygon([(16, 5), (27, 12), (16, 19)], fill=LIGHT)
    pics["fast"] = image
    image, draw = base("Gravity")  # up and down arrows
    draw.rectangle((11, 7, 12, 21), fill=LIGHT)
    arrow(draw, (12, 2), (0, -1), LIGHT)
    draw.rectangle((21, 3, 22, 17), fill=LIGHT)
    arrow(draw, (22, 22), (0, 1), LIGHT)
    pics["gravity"] = image
    image, draw = base("Border")  # a frame: solid sides, open top and bottom
    draw.rectangle((8, 4, 9, 21), fill=LIGHT)
    draw.rectangle((24, 4, 25, 21), fill=LIGHT)
    for x in range(11, 24, 4):
        draw.rectangle((x, 4, x + 1, 5), fill=LIGHT)
        draw.rectangle((x, 20, x + 1, 21), fill=LIGHT)
    pics["border"] = image
    image, draw = base("Right")
    turn(draw, clockwise=True)
    pics["turnright"] = image
    image, draw = base("Left")
    turn(draw, clockwise=False)
    pics["turnleft"] = image
    return {name: narrow(image, COMMAND_WIDTH.get(name, NARROW)) for name, image in pics.items()}


def narrow(image, width):
    """The middle `width` columns of a command button, its rim drawn again."""
    left = (COMMAND - width) // 2
    image = image.crop((left, 0, left + width, COMMAND))
    draw = ImageDraw.Draw(image)
    draw.line((0, 0, 0, COMMAND - 1), fill=FACE)
    draw.line((width - 1, 0, width - 1, COMMAND - 1), fill=FACE)
    draw.line((1, 1, 1, COMMAND - 2), fill=EDGE)
    draw.line((width - 2, 1, width - 2, COMMAND - 2), fill=EDGE)
    return image


def icon_picture(colour):
    """The window icon: a heap of sand under a falling stream, water, a flame."""
    image, draw = canvas(32, 32)
    draw.rectangle((0, 26, 31, 31), fill=colour("Water"))
    draw.polygon([(2, 27), (14, 12), (26, 27)], fill=colour("Sand"))
    for y in range(0, 12, 2):
        draw.point([(14, y), (13 + (y // 2) % 2, y + 1)], fill=colour("Sand"))
    draw.polygon([(24, 26), (26, 16), (28, 20), (29, 14), (31, 26)], fill=colour("Fire"))
    draw.polygon([(26, 26), (27, 21), (29, 26)], fill=colour("Lava"))
    return image


def main():
    os.makedirs(IMG, exist_ok=True)
    groups, elements = read_world()
    colours = {name: rgb for (_g, name, rgb, _o, _f) in elements}
    for (_group, name, rgb, _order, path) in elements:
        save(element_tile(name, rgb), os.path.join(IMG, path))
    for (name, _order, path) in groups:
        members = sorted((o, rgb) for (g, _n, rgb, o, _f) in elements if g == name and rgb != BLACK)
        save(group_tile(name, [rgb for (_o, rgb) in members]), os.path.join(IMG, path))

    # The menu buttons go to the files world/menuitems names.
    made = {**tool_pictures(), **size_pictures(), **command_pictures()}
    with open(os.path.join(WORLD, "menuitems")) as f:
        for line in f:
            m = re.match(r"\s*Icon\s+(\S+)\s+File\s+(\S+)", line)
            if m and m.group(1) in made:
                save(made[m.group(1)], os.path.join(IMG, m.group(2)))

    save(icon_picture(lambda n: colours.get(n, WHITE)), os.path.join(WORLD, "icon.bmp"))


if __name__ == "__main__":
    main()
