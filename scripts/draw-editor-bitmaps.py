#!/usr/bin/env python3
"""Draws the editor's own bitmaps (resources/BITMAP): the desktop tab strip's frames, the component
palette's 22x22 glyphs (light and dark) and the default textures of newly placed controls. Frames are stacked as the
code cuts them; 24-bit textures have no alpha channel."""
import math
import os
import struct
import zlib

from shapes import arc, disc, frame, line, polygon, rect, rframe, ring, rrect, sample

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

# Palette glyphs: a pictogram of each kind of control, 22 x 22 at 96 DPI, two frames stacked: dark
# ink for the light bar, then light ink for the dark bar. Shapes are sampled 4 x 4 times a pixel.
GLYPHS = ["BUTTON", "PANEL", "RUNNINGLINE", "SWITCH", "TEXT", "TEXTEX", "ANIMATOR", "BLURREDGLASS",
          "STATEDISPLAY", "COVERART", "DIGITS", "EQDISPLAY", "RATING", "TIME", "SPECTROGRAMM", "SPECTRUM",
          "VISUAL", "WAVEFORM", "GAUGE", "SEEKBAR", "SCROLL_H", "SCROLL_V", "SLIDER_H", "SLIDER_V", "SLIDER_M",
          "PAGESELECTOR", "TABS", "SEARCHEDIT"]
# Ink, soft ink and accent of the light and the dark frame.
INKS = [[(0, 0, 0, 0), (56, 56, 56), (150, 150, 150), (0, 110, 200)],
        [(0, 0, 0, 0), (222, 222, 222), (130, 130, 136), (80, 170, 245)]]


def star(cx, cy, ro, ri):
    pts = []
    for i in range(10):
        a = math.radians(90 + 36 * i)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return polygon(pts)


def segments_eight(l, t, w, h, s=1.6):
    # A seven-segment "8" with its segments apart.
    m = t + h / 2
    parts = [line(l + s, t, l + w - s, t, s), line(l + s, m, l + w - s, m, s), line(l + s, t + h, l + w - s, t + h, s),
             line(l, t + s, l, m - s, s), line(l + w, t + s, l + w, m - s, s),
             line(l, m + s, l, t + h - s, s), line(l + w, m + s, l + w, t + h - s, s)]
    return lambda x, y: any(p(x, y) for p in parts)


# Each kind: layers (ink level, shape) painted in order; level 0 clears.
PICTOGRAMS = {
    "BUTTON": [(1, rframe(2, 5, 20, 17, 3)), (2, rect(7, 10.2, 15, 11.8))],
    "PANEL": [(1, frame(2, 3, 20, 19)), (1, rect(2, 3, 20, 7.5))],
    "RUNNINGLINE": [(1, frame(2, 6, 20, 16, 1.2)), (2, rect(8, 10.2, 18, 11.8)),
                    (3, polygon([(4, 11), (7.5, 8), (7.5, 14)]))],
    "SWITCH": [(1, rframe(2, 6, 20, 16, 5)), (3, disc(15, 11, 3.2))],
    "TEXT": [(1, rect(5, 4, 17, 6)), (1, rect(10, 4, 12, 18))],
    "TEXTEX": [(1, rect(2, 3, 10, 5)), (1, rect(5.2, 3, 6.8, 11)), (2, rect(12, 4, 20, 5.5)),
               (2, rect(12, 8.5, 20, 10)), (2, rect(2, 13, 20, 14.5)), (2, rect(2, 17, 15, 18.5))],
    "ANIMATOR": [(1, rect(3, 2, 19, 20))] + [(0, rect(4.5, 3.5 + 3.6 * i, 6.5, 5.5 + 3.6 * i)) for i in range(5)] +
                [(0, rect(15.5, 3.5 + 3.6 * i, 17.5, 5.5 + 3.6 * i)) for i in range(5)] +
                [(0, rect(8, 4, 14, 10)), (0, rect(8, 12, 14, 18))],
    "BLURREDGLASS": [(2, rect(2, 2, 20, 20))] + [(0, line(-2 + 5 * i, 22, 6 + 5 * i, 0, 1.6)) for i in range(6)] +
                    [(1, frame(2, 2, 20, 20))],
    "STATEDISPLAY": [(1, rframe(6, 1, 16, 21, 3)), (2, disc(11, 6, 2.3)), (3, disc(11, 11, 2.3)), (2, disc(11, 16, 2.3))],
    "COVERART": [(1, frame(2, 3, 20, 19)), (2, polygon([(3.5, 17.5), (9, 9), (13, 14), (15, 12), (18.5, 17.5)])),
                 (3, disc(15, 7.5, 2))],
    "DIGITS": [(1, segments_eight(3.5, 3.5, 5.5, 15)), (1, segments_eight(13, 3.5, 5.5, 15))],
    "EQDISPLAY": [(2, line(5, 3, 5, 19, 1.2)), (2, line(11, 3, 11, 19, 1.2)), (2, line(17, 3, 17, 19, 1.2)),
                  (1, rect(3, 12, 7, 14.5)), (1, rect(9, 5, 13, 7.5)), (1, rect(15, 9, 19, 11.5))],
    "RATING": [(3, star(11, 11.5, 9.5, 4))],
    "TIME": [(1, ring(11, 11, 8.3, 1.7)), (1, line(11, 11, 11, 5.5, 1.7)), (1, line(11, 11, 15, 13, 1.7))],
    "SPECTROGRAMM": [(1 + (i * 7 + j * 3) % 3, rect(2.5 + 3.5 * i, 2.5 + 3.5 * j, 5.3 + 3.5 * i, 5.3 + 3.5 * j))
                     for i in range(5) for j in range(5) if (i * 7 + j * 3) % 4 != 3],
    "SPECTRUM": [(1, rect(2 + 3.6 * i, 20 - h, 4.6 + 3.6 * i, 20)) for i, h in enumerate([7, 14, 18, 11, 5])],
    "VISUAL": [(2, ring(11, 11, 8.5, 1.3)), (1, ring(11, 11, 5, 1.6)), (3, disc(11, 11, 2))] +
              [(1, line(11 + 6.8 * math.cos(math.radians(a)), 11 - 6.8 * math.sin(math.radians(a)),
                        11 + 9.8 * math.cos(math.radians(a)), 11 - 9.8 * math.sin(math.radians(a)), 1.3))
               for a in (45, 135, 225, 315)],
    "WAVEFORM": [(1, line(2.5 + 2 * i, 11 - h, 2.5 + 2 * i, 11 + h, 1.3))
                 for i, h in enumerate([1, 3, 6, 8.5, 5, 2.5, 4, 7.5, 4.5, 1.5])],
    "GAUGE": [(1, arc(11, 15, 8.5, 0, 180, 1.7)), (2, line(3, 15, 19, 15, 1.2)), (3, line(11, 15, 15.5, 8, 1.8)),
              (1, disc(11, 15, 1.8))],
    "SEEKBAR": [(2, rrect(2, 10, 20, 12.5, 1.2)), (3, rrect(2, 10, 12, 12.5, 1.2)), (1, disc(12, 11.25, 3.2))],
    "SCROLL_H": [(1, frame(1, 6, 21, 16, 1.2)), (1, polygon([(3, 11), (6, 8), (6, 14)])),
                 (1, polygon([(19, 11), (16, 8), (16, 14)])), (2, rect(9, 8.5, 14, 13.5))],
    "SCROLL_V": [(1, frame(6, 1, 16, 21, 1.2)), (1, polygon([(11, 3), (8, 6), (14, 6)])),
                 (1, polygon([(11, 19), (8, 16), (14, 16)])), (2, rect(8.5, 8, 13.5, 13))],
    "SLIDER_H": [(2, rect(2, 10.2, 20, 11.8)), (1, rect(6, 5, 10, 17)), (2, line(3, 19, 3, 20.5, 1)),
                 (2, line(11, 19, 11, 20.5, 1)), (2, line(19, 19, 19, 20.5, 1))],
    "SLIDER_V": [(2, rect(10.2, 2, 11.8, 20)), (1, rect(5, 12, 17, 16)), (2, line(19, 3, 20.5, 3, 1)),
                 (2, line(19, 11, 20.5, 11, 1)), (2, line(19, 19, 20.5, 19, 1))],
    "SLIDER_M": [(2, arc(11, 11, 9, 0, 225, 1.5)), (2, arc(11, 11, 9, 315, 360, 1.5)), (1, disc(11, 11, 6)),
                 (0, disc(8.4, 8.4, 1.5))],
    "PAGESELECTOR": [(2, ring(4, 11, 2, 1.2)), (1, disc(11, 11, 2.6)), (2, ring(18, 11, 2, 1.2))],
    "TABS": [(1, frame(2, 8, 20, 19)), (1, frame(2, 3, 10, 9.5)), (0, rect(3.5, 8, 8.5, 9.5)),
             (2, frame(11, 4.5, 18, 8.5, 1.2))],
    "SEARCHEDIT": [(1, frame(1, 5, 21, 17, 1.2)), (2, rect(3.5, 10.2, 8.5, 11.8)), (3, ring(14, 10, 3, 1.5)),
                   (3, line(16.2, 12.2, 18.8, 14.8, 1.8))],
}


def pictogram(name):
    return lambda x, y: sample(PICTOGRAMS[name], x, y % 22, 1.0, INKS[y // 22])


for name in GLYPHS:
    png("COMPONENT_%s_GLYPH" % name, 22, 44, pictogram(name))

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

# The editor's flat button ("ZEPHSE.FlatButton"): 20 x 21 frames stacked, the five states normal,
# hover, pressed, disabled and focused for the plain, the down and the mixed button. Grey and blue
# washes over the parent, so one image serves the light and the dark appearance.
GREY, BLUE = (128, 128, 128), (0, 120, 215)
FLAT_STATES = [None, (GREY, 40, 110), (GREY, 80, 150), None, (BLUE, 0, 160)]
FLAT_DOWN = [(BLUE, 50, 140), (BLUE, 70, 160), (BLUE, 100, 180), (GREY, 40, 90), (BLUE, 50, 200)]


def flat_button(x, y):
    i, fy = y // 21, y % 21
    look = (FLAT_STATES + FLAT_DOWN + FLAT_DOWN)[i]
    corner = x in (0, 19) and fy in (0, 20)
    if look is None or corner:
        return (0, 0, 0, 0)
    colour, fill, border = look
    return colour + ((border if x in (0, 19) or fy in (0, 20) else fill),)


png("ZEPHSE_FLATBUTTON", 20, 21 * 15, flat_button)
