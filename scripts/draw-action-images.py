#!/usr/bin/env python3
"""Draws the editor's image lists into resources/BITMAP, one row of square images per file, dark ink
for light themes and light ink for dark ones (<NAME>_<size>.png and <NAME>_DARK_<size>.png):
ACTIONIMAGES, 46 images at 16, 20, 24 and 32 pixels for 96, 120, 144 and 192 DPI; TOOLBAR, the same
pictures at 32, 40, 48 and 64 pixels; STRUCTURE, the 11 kinds of node of the structure tree at 16,
20, 24 and 32 pixels; RESOURCESTATE, the two states of a resource (its own value, a reference to
another) at 16, 24 and 32 pixels, and DESIGNTOOLS, the quick access toolbar's commands (place info,
bindings, binding map, lock, unlock) at 9, 11, 13 and 18 pixels, one ink for both themes (the
toolbar's buttons are light in both), and MENUNODES, the context-menu editor's three kinds of node
(item, separator, link item) at 16 pixels, scaled by their list. Shapes are laid out on a 16-unit
grid and sampled 4 x 4 times a pixel; positions without a picture stay transparent."""
import math
import os
import struct
import zlib

from shapes import disc, frame, line, polygon, polyline, rect, rframe, rrect, ring, sample

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "BITMAP")
COUNT = 46
SIZES = [16, 20, 24, 32]
# Ink, soft ink, accent, second accent (green), per theme.
INKS = [[None, (60, 60, 60), (150, 150, 150), (0, 110, 200), (40, 150, 60)],
        [None, (225, 225, 225), (130, 130, 136), (90, 175, 245), (100, 200, 110)]]


def png(name, width, height, rgba):
    raw = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def page(l=3, t=1.5, r=13, b=14.5):
    # A sheet with a folded corner.
    return [(1, polygon([(l, t), (r - 3, t), (r, t + 3), (r, b), (l, b)])),
            (0, polygon([(l + 1.3, t + 1.3), (r - 3.5, t + 1.3), (r - 1.3, t + 3.5), (r - 1.3, b - 1.3),
                         (l + 1.3, b - 1.3)])),
            (1, line(r - 3, t, r - 3, t + 3, 1.2)), (1, line(r - 3, t + 3, r, t + 3, 1.2))]


def disk():
    return [(1, polygon([(2, 2), (12, 2), (14, 4), (14, 14), (2, 14)])), (0, rect(4.5, 2, 10.5, 6.5)),
            (2, rect(8, 3, 9.5, 5.5)), (0, rect(4.5, 9, 11.5, 14))]


def gear(cx, cy, r):
    teeth = [line(cx + (r - 1) * math.cos(a), cy + (r - 1) * math.sin(a), cx + (r + 1.3) * math.cos(a),
                  cy + (r + 1.3) * math.sin(a), 2.2) for a in [i * math.pi / 4 for i in range(8)]]
    return [(1, disc(cx, cy, r))] + [(1, t) for t in teeth] + [(0, disc(cx, cy, r * 0.42))]


def hammer():
    return [(1, line(4, 13, 10, 7, 2)), (1, polygon([(7, 3.5), (10.5, 0.8), (15, 5.3), (12.3, 8.8)]))]


def play(cx, cy, s, level=3):
    return [(level, polygon([(cx - s * 0.6, cy - s), (cx - s * 0.6, cy + s), (cx + s, cy)]))]


def plus(cx, cy, s, level=4):
    return [(0, disc(cx, cy, s + 1)), (level, line(cx - s, cy, cx + s, cy, 1.8)), (level, line(cx, cy - s, cx, cy + s, 1.8))]


def lock(open_):
    shackle = polyline([(5, 8), (5, 5), (6.5, 2.5), (9.5, 2.5), (11, 5)] + ([(11, 6)] if open_ else [(11, 8)]), 1.6)
    return [(1, shackle if not open_ else (lambda x, y: shackle(x - 3, y + 0) if x > 3 else False)),
            (1, rect(3, 8, 13, 14.5)), (0, rect(7.3, 10, 8.7, 12.5))]


def window():
    return [(1, frame(1.5, 2.5, 14.5, 13.5)), (1, rect(1.5, 2.5, 14.5, 5.5))]


def links():
    return [(1, ring(5, 11, 2.4, 1.5)), (1, ring(11, 5, 2.4, 1.5)), (3, line(6.5, 9.5, 9.5, 6.5, 1.6))]


def text_a(level=1):
    return [(level, polyline([(2.5, 14), (6.5, 2.5), (10.5, 14)], 1.7)), (level, line(4.2, 10, 8.8, 10, 1.5))]


IMAGES = {
    0: [(2, polygon([(1.5, 3), (6, 3), (7.5, 4.5), (13, 4.5), (13, 7), (1.5, 7)])),  # open: a folder
        (1, polygon([(1.5, 3), (6, 3), (7.5, 4.5), (13, 4.5), (13, 13.5), (1.5, 13.5)])),
        (0, polygon([(2.8, 6.5), (12.2, 6.5), (12.2, 12.3), (2.8, 12.3)])),
        (3, polygon([(3.5, 8), (15.2, 8), (13, 13.5), (1.5, 13.5)]))],
    1: disk(),  # save
    2: page() + plus(12, 12, 2.6),  # new
    3: disk() + [(0, disc(12.5, 12.5, 3.4)), (3, line(9.8, 15, 15, 9.8, 2))],  # save as
    4: hammer(),  # build
    5: hammer() + [(0, disc(12, 12, 4.3))] + [(3, frame(9, 9, 15, 15, 1.3))],  # build as
    6: hammer() + [(0, disc(12, 12, 4.5))] + play(12.4, 12, 3.2, 4),  # build and run
    7: [(3, ring(8, 8, 6.3, 1.5)), (3, disc(8, 4.8, 1.1)), (3, line(8, 7, 8, 11.8, 1.8))],  # description
    8: text_a() + [(3, polyline([(10, 14), (12.5, 7), (15, 14)], 1.4)), (3, line(11, 11.5, 14, 11.5, 1.2))],  # fonts
    9: [(1, ring(8, 8, 6.2, 1.3)), (1, line(1.8, 8, 14.2, 8, 1.1)),  # localizations: a globe
        (1, lambda x, y: abs(math.hypot((x - 8) * 2.2, y - 8) - 6.2) <= 0.9)],
    10: [(1, rect(5, 5, 11, 10)), (1, line(6.5, 1.5, 6.5, 5, 1.5)), (1, line(9.5, 1.5, 9.5, 5, 1.5)),  # providers: a plug
         (1, polyline([(8, 10), (8, 12), (10, 14.5)], 1.6))],
    11: [(1, frame(2, 9, 14, 14.5)), (2, rect(3, 5.5, 13, 8)), (1, frame(4, 1.5, 12, 5.5))],  # resource repository
    12: window() + [(2, rect(3, 7, 7.5, 12))],  # forms
    13: gear(8, 8, 4.6),  # options
    14: [(2, frame(1.5, 1.5, 10, 11)), (0, rect(5, 4.5, 15, 15)), (1, frame(5.5, 5, 14.5, 14.5))],  # copy
    15: [(1, frame(2.5, 2.5, 12, 14.5)), (2, rect(5, 1, 9.5, 4)), (0, rect(7, 7, 15.5, 15.5)),  # paste
         (3, frame(7.5, 7.5, 15, 15))],
    16: [(3, ring(8, 8, 6.3, 1.5)), (3, polyline([(5.8, 6), (6.5, 4.3), (8.5, 4), (10, 5.3), (9.6, 7), (8, 8.3),
                                                  (8, 9.8)], 1.6)), (3, disc(8, 12, 1.1))],  # help
    17: [(2, line(1, 4.5, 15, 4.5, 1)), (2, line(4.5, 1, 4.5, 15, 1)), (3, line(1, 10, 9, 10, 1.4))] +
        plus(12.5, 10, 2.6),  # add guideline
    18: [(1, frame(1, 2, 6, 6)), (1, frame(10, 2, 15, 6)), (1, frame(5.5, 10, 10.5, 14)),  # binding map
         (3, polyline([(6, 4), (10, 4)], 1.2)), (3, polyline([(3.5, 6), (3.5, 12), (5.5, 12)], 1.2))],
    19: links(),  # edit bindings
    20: [(1, frame(3.5, 3.5, 12.5, 12.5)), (3, line(8, 0.5, 8, 5.5, 1.4)), (3, line(8, 10.5, 8, 15.5, 1.4)),  # place
         (3, line(0.5, 8, 5.5, 8, 1.4)), (3, line(10.5, 8, 15.5, 8, 1.4))],
    21: lock(False),  # lock position
    22: lock(True),  # unlock position
    30: [(1, frame(1.5, 5, 11, 14.5)), (2, frame(3.5, 2.5, 13, 5.5, 1.2))] + plus(11.5, 11.5, 2.8),  # new resource
    41: [(3, polygon([(8, 1.5), (12.5, 8.5), (3.5, 8.5)])), (3, disc(8, 10, 4.5)), (0, disc(6.5, 10.5, 1.2))],  # colour
    45: [(1, polygon([(1.5, 2), (14.5, 2), (14.5, 11), (7, 11), (3.5, 14.5), (4, 11), (1.5, 11)])),  # debug message
         (0, rect(3, 3.5, 13, 9.5)), (3, line(4.5, 5.3, 11.5, 5.3, 1.1)), (3, line(4.5, 7.7, 9.5, 7.7, 1.1))],
}


# The structure tree's nodes, in the order of their image indexes.
def button(l, t, r, b):
    return [(1, rframe(l, t, r, b, 1.5, 1.3)), (3, line(l + 2.5, (t + b) / 2, r - 2.5, (t + b) / 2, 1.3))]


def dashed(l, t, r, b, level=1):
    edge = frame(l, t, r, b, 1.3)
    return [(level, lambda x, y: edge(x, y) and int((x + y) / 2.2) % 2 == 0)]


STRUCTURE = {
    0: window() + [(3, rect(3, 7, 13, 8.5)), (3, rect(3, 10, 9, 11.5))],  # form
    1: button(1.5, 4.5, 14.5, 11.5),  # control
    2: dashed(2, 2, 14, 14) + [(2, rect(5.5, 5.5, 10.5, 10.5))],  # another layout item
    3: [(1, frame(1.5, 2.5, 14.5, 13.5, 1.3)), (4, polygon([(3, 12), (7, 6.5), (10, 10), (11.5, 8.5), (13, 12)])),
        (3, disc(10.8, 5.5, 1.4))],  # texture
    4: [(1, frame(1.5, 1.5, 14.5, 14.5, 1.3)), (2, frame(4.5, 4.5, 11.5, 11.5, 1.3))],  # container
    5: [(1, frame(1.5, 5, 14.5, 14.5, 1.3)), (1, frame(1.5, 1.5, 7, 6.3, 1.3)), (2, frame(6, 2.5, 11, 6.3, 1.1))],  # tabs
    6: [(1, frame(1.5, 1.5, 14.5, 14.5, 1.3)), (3, rect(2.5, 2.5, 6.5, 13.5)), (1, line(7, 2, 7, 14, 1.2))],  # dock site
    7: [(1, frame(1.5, 1.5, 14.5, 14.5, 1.3))] + button(3.5, 3.5, 12.5, 7.5) + button(3.5, 9, 12.5, 13),  # holder
    8: dashed(1.5, 4.5, 14.5, 11.5, 2) + [(3, disc(8, 8, 1.6))],  # control placed nowhere
    9: [(1, frame(1.5, 2.5, 14.5, 13.5, 1.3)), (3, line(8, 2.5, 8, 13.5, 1.6)),
        (2, polyline([(4.5, 6.5), (3, 8), (4.5, 9.5)], 1.1)), (2, polyline([(11.5, 6.5), (13, 8), (11.5, 9.5)], 1.1))],
    10: [(1, frame(1.5, 1.5, 14.5, 14.5, 1.3)), (2, line(11.5, 2.5, 11.5, 13.5, 1.1)), (3, rect(12, 4, 13.5, 8)),
         (2, line(4, 5, 9.5, 5, 1.2)), (2, line(4, 8, 9.5, 8, 1.2)), (2, line(4, 11, 9.5, 11, 1.2))],  # scroll view
}

# A resource's own value, and a reference to another resource.
RESOURCESTATE = {
    0: [(3, disc(8, 8, 4))],
    1: [(3, ring(5, 11, 2.4, 1.5)), (3, ring(11, 5, 2.4, 1.5)), (3, line(6.5, 9.5, 9.5, 6.5, 1.6))],
}

# The nodes of the context-menu editor's tree: an item (a menu row with its caption), a separator,
# a link item. Accent and soft inks only, which read on light and dark lists alike.
MENUNODES = {
    0: [(2, rframe(1.5, 3.5, 14.5, 12.5, 1.5, 1.3)), (3, line(4, 8, 12, 8, 1.6))],
    1: [(2, line(1.5, 8, 14.5, 8, 1.6)), (2, disc(1.8, 8, 1.2)), (2, disc(14.2, 8, 1.2))],
    2: links(),
}

# The quick access toolbar beside the selection, in the order of its buttons.
DESIGNTOOLS = {0: IMAGES[20], 1: IMAGES[19], 2: IMAGES[18], 3: IMAGES[21], 4: IMAGES[22]}


def draw(images, count, size, inks):
    width = size * count
    rgba = bytearray(width * size * 4)
    for index, layers in images.items():
        for y in range(size):
            for x in range(size):
                p = (y * width + index * size + x) * 4
                rgba[p:p + 4] = bytes(sample(layers, x, y, 16.0 / size, inks))
    return width, rgba


def write(name, images, count, sizes, themes=(0, 1)):
    for size in sizes:
        for dark in themes:
            w, data = draw(images, count, size, INKS[dark])
            png("%s_%s%d" % (name, "DARK_" if dark else "", size), w, size, data)


write("ACTIONIMAGES", IMAGES, COUNT, SIZES)
write("TOOLBAR", IMAGES, COUNT, [32, 40, 48, 64])
write("STRUCTURE", STRUCTURE, len(STRUCTURE), SIZES)
write("RESOURCESTATE", RESOURCESTATE, len(RESOURCESTATE), [16, 24, 32], themes=(0,))
write("DESIGNTOOLS", DESIGNTOOLS, len(DESIGNTOOLS), [9, 11, 13, 18], themes=(0,))
write("MENUNODES", MENUNODES, len(MENUNODES), [16], themes=(0,))
