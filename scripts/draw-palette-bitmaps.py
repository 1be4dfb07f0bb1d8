#!/usr/bin/env python3
"""Draws the component palette's bitmaps (resources/BITMAP/PALETTEBAR_*.png): frames stacked
vertically, light frames first, then dark ones."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "BITMAP")


def png(name, width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(data)


def framed(size, fills, borders):
    def pixel(x, y):
        frame, fy = divmod(y, size)
        edge = x in (0, size - 1) or fy in (0, size - 1)
        return (borders if edge else fills)[frame] + (255,)
    return pixel


# Background: light and dark, a one-pixel frame round a flat fill.
png("PALETTEBAR_BACKGROUND", 12, 24, framed(12, [(240, 240, 240), (43, 43, 46)], [(210, 210, 210), (63, 63, 70)]))
# Buttons: light highlighted, light hot, dark highlighted, dark hot.
png("PALETTEBAR_BUTTONS", 12, 48,
    framed(12, [(204, 228, 247), (229, 241, 251), (62, 92, 122), (62, 62, 66)],
           [(0, 120, 215), (153, 204, 255), (0, 122, 204), (90, 90, 96)]))
# Separator: a one-pixel line in the middle, 10 pixels clear at both ends (margins 0, 10, 0, 10).
png("PALETTEBAR_SEPARATOR", 5, 48,
    lambda x, y: ((200, 200, 200, 255) if y < 24 else (80, 80, 86, 255)) if x == 2 and 10 <= y % 24 < 14
    else (0, 0, 0, 0))


def arrow(x, y):
    # The cursor: a filled arrow head with a stem, 16 x 16.
    inside = (2 <= x <= 10 and 1 <= y <= 12 and x - 2 <= y - 1 and x - 2 <= 12 - y) or (6 <= x <= 8 and 9 <= y <= 14)
    return (32, 32, 32, 255) if inside else (0, 0, 0, 0)


png("PALETTEBAR_CURSOR", 16, 16, arrow)


def chevron(x, y):
    frame, fy = divmod(y, 16)
    colour = (32, 32, 32, 255) if frame == 0 else (230, 230, 230, 255)
    on = 5 <= fy <= 11 and abs((fy - 8)) + 2 == x - 1
    return colour if on or (5 <= fy <= 11 and abs(fy - 8) + 2 == x - 4) else (0, 0, 0, 0)


png("PALETTEBAR_MORE", 8, 32, chevron)
png("PALETTEBAR_GLYPH_DEFAULT", 16, 16,
    lambda x, y: (90, 90, 90, 255) if 2 <= x <= 13 and 2 <= y <= 13 and (x in (2, 13) or y in (2, 13))
    else (0, 0, 0, 0))
