#!/usr/bin/env python3
"""Draws the editor's own bitmaps (resources/BITMAP): the desktop tab strip's frames, the component
palette's 22x22 glyphs and the default textures of newly placed controls. Frames are stacked as the
code cuts them; 24-bit textures have no alpha channel."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "BITMAP")


def png(name, width, height, pixel, alpha=True):
    def px(x, y):
        p = pixel(x, y)
        return bytes(p if alpha else p[:3])
    raw = b"".join(b"\0" + b"".join(px(x, y) for x in range(width)) for y in range(height))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(data)


def frames(width, height, count, vertical, fills, borders):
    """A strip of count frames, each a flat fill in a one-pixel border."""
    fw, fh = (width, height // count) if vertical else (width // count, height)

    def pixel(x, y):
        i = (y // fh) if vertical else (x // fw)
        i = min(i, count - 1)
        fx, fy = x - (0 if vertical else i * fw), y - (i * fh if vertical else 0)
        edge = fx in (0, fw - 1) or fy in (0, fh - 1)
        return (borders if edge else fills)[i % len(fills)] + (255,)
    return pixel


# Desktop tabs: header frames light, light active, dark, dark active (16 x 16 each, margins 6);
# background light and dark (8 x 8 each), a three-pixel line at the bottom (bottom margin 3).
HEADER_FILLS = [(240, 240, 240), (255, 255, 255), (45, 45, 48), (30, 30, 30)]
HEADER_BORDERS = [(200, 200, 200), (0, 120, 215), (63, 63, 70), (0, 122, 204)]
png("DESKTOPTABS_HEADER", 16, 64, frames(16, 64, 4, True, HEADER_FILLS, HEADER_BORDERS))
BACK_FILLS = [(230, 231, 235), (37, 37, 38)]
BACK_LINES = [(0, 120, 215), (0, 122, 204)]
png("DESKTOPTABS_BACKGROUND", 8, 16, lambda x, y: BACK_LINES[y // 8] + (255,) if y % 8 >= 5 else BACK_FILLS[y // 8] + (255,))

# Palette glyphs: a rounded tile in the kind's own colour with a light mark.
GLYPHS = ["BUTTON", "PANEL", "RUNNINGLINE", "SWITCH", "TEXT", "TEXTEX", "ANIMATOR", "BLURREDGLASS",
          "STATEDISPLAY", "COVERART", "DIGITS", "EQDISPLAY", "RATING", "TIME", "SPECTROGRAMM", "SPECTRUM",
          "VISUAL", "WAVEFORM", "GAUGE", "SEEKBAR", "SCROLL_H", "SCROLL_V", "SLIDER_H", "SLIDER_V", "SLIDER_M",
          "PAGESELECTOR", "TABS", "SEARCHEDIT"]


def glyph(index):
    hue = (index * 47) % 360
    c = [int(120 + 100 * max(0, 1 - abs(((hue / 60 + k) % 6) - 3) + 1) / 2) for k in (0, 4, 2)]
    c = tuple(min(255, v) for v in c)

    def pixel(x, y):
        if not (2 <= x <= 19 and 2 <= y <= 19) or (x in (2, 19) and y in (2, 19)):
            return (0, 0, 0, 0)
        if x in (2, 19) or y in (2, 19):
            return (60, 60, 60, 255)
        if 6 <= y <= 15 and x == 6 + (index % 10):
            return (255, 255, 255, 255)
        return c + (255,)
    return pixel


for i, name in enumerate(GLYPHS):
    png("COMPONENT_%s_GLYPH" % name, 22, 22, glyph(i))

# Default textures: (name, width, height, alpha, frames, vertical).
TEXTURES = [
    ("COMPONENT_ANIMATOR", 192, 16, False, 12, False),
    ("COMPONENT_BUTTON", 20, 84, True, 4, True),
    ("COMPONENT_CHECKBOX", 13, 104, False, 8, True),
    ("COMPONENT_DIGITS", 9, 182, True, 13, True),
    ("COMPONENT_EQDISPLAY", 153, 22, False, 1, True),
    ("COMPONENT_GAUGE", 120, 20, False, 2, True),
    ("COMPONENT_PAGESELECTOR", 13, 18, True, 2, True),
    ("COMPONENT_RATING", 48, 12, True, 4, False),
    ("COMPONENT_RUNNINGLINE", 297, 28, True, 2, True),
    ("COMPONENT_SCROLL_H_BK", 11, 9, False, 1, True),
    ("COMPONENT_SCROLL_H_DOWN", 13, 36, False, 4, True),
    ("COMPONENT_SCROLL_H_UP", 12, 36, False, 4, True),
    ("COMPONENT_SCROLL_H_THUMB", 9, 9, False, 1, True),
    ("COMPONENT_SCROLL_V_BK", 9, 11, False, 1, True),
    ("COMPONENT_SCROLL_V_DOWN", 9, 52, False, 4, True),
    ("COMPONENT_SCROLL_V_UP", 9, 48, False, 4, True),
    ("COMPONENT_SCROLL_V_THUMB", 9, 9, False, 1, True),
    ("COMPONENT_SLIDER_H", 39, 12, True, 2, True),
    ("COMPONENT_SLIDER_M", 24, 216, True, 9, True),
    ("COMPONENT_SLIDER_V", 6, 78, True, 2, True),
    ("COMPONENT_STATEDISPLAY", 38, 111, True, 3, True),
    ("COMPONENT_TABS", 101, 46, True, 2, True),
    ("COMPONENT_VISUAL", 164, 75, False, 1, True),
]
SHADES = [(70 + 12 * i, 110 + 9 * i, 170 - 6 * i) for i in range(13)]
for name, w, h, alpha, count, vertical in TEXTURES:
    png(name, w, h, frames(w, h, count, vertical, SHADES, [(40, 40, 40)] * 13), alpha)
