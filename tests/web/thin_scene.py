#!/usr/bin/env python3
"""thin_scene.py IN.png OUT.png [KEEP]: a saved game thinned to specks.

Keeps one cell in KEEP (default 250) of IN, a saved game (8-bit palette
PNG whose pixel values are element ids), chosen by a fixed hash of its
place (so gaps vary, some far longer than KEEP), and empties the rest: open sky with specks of the scene's own
elements hundreds of columns apart, where the row scan passes runs of
empty blocks of every length. The palette and size stay IN's.
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, width, height):
    rows, prior, at = [], bytearray(width), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + width])
        at += 1 + width
        for x in range(width):
            left = line[x - 1] if x else 0
            up, corner = prior[x], (prior[x - 1] if x else 0)
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        prior = line
    return rows


def kept(x, y):
    """A fixed hash of a place: irregular gaps, some far longer than KEEP."""
    h = (x * 2654435761 + y * 40503 + 12345) & 0xFFFFFFFF
    h ^= h >> 15
    h = (h * 2246822519) & 0xFFFFFFFF
    h ^= h >> 13
    return h


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def main():
    source, target = sys.argv[1], sys.argv[2]
    keep = int(sys.argv[3]) if len(sys.argv) > 3 else 250
    data = open(source, "rb").read()
    parts = list(chunks(data))
    header = dict(parts)[b"IHDR"]
    width, height, depth, colour = struct.unpack(">IIBB", header[:10])
    if depth != 8 or colour != 3 or header[12] != 0:
        sys.exit("thin_scene: %s is not an 8-bit palette PNG without interlace" % source)
    rows = unfilter(zlib.decompress(b"".join(body for kind, body in parts if kind == b"IDAT")), width, height)
    out = bytearray()
    for y, line in enumerate(rows):
        out.append(0)
        for x in range(width):
            out.append(line[x] if kept(x, y) % keep == 0 else 0)
    written = [data[:8]]
    for kind, body in parts:
        if kind == b"IDAT":
            if out is not None:
                written.append(chunk(b"IDAT", zlib.compress(bytes(out), 6)))
                out = None
        else:
            written.append(chunk(kind, body))
    open(target, "wb").write(b"".join(written))


main()
