#!/usr/bin/env python3
"""Writes the project templates "Ember" and "Glade 4K" (resources/TEMPLATES/Ember, .../Glade4K):
small player skins whose every image is drawn here, pixel by pixel, and whose forms are written as
the project folder stores them (Schema.xml, one layout per form, Images/*.png with their sizing
parameters beside them, Notes.txt). "Glade 4K" declares the 100 % and 200 % scale factors and
carries every image at both (an image set per name). Run it, then write the embedded project files:
    ZEPHSE_WRITE_TEMPLATES=$PWD/resources/RCDATA build-asan/tests/zephse_project_tests \\
        --gtest_filter='ProjectTemplates.*'
"""
import math
import os
import shutil
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "TEMPLATES")


# ---- pixels --------------------------------------------------------------------------------------

def png_bytes(width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(dst, src, alpha):
    """src (r, g, b) with coverage alpha over dst (r, g, b, a), all floats 0..255 / 0..1."""
    if alpha <= 0:
        return dst
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0, 0, 0, 0)
    return tuple((src[i] * alpha + (r, g, b)[i] * a * (1 - alpha)) / out_a for i in range(3)) + (out_a,)


def grain(x, y):
    """A fixed, tiny noise in -1..1, so that gradients carry many distinct shades."""
    n = (x * 374761393 + y * 668265263) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n >> 8) & 0xFF) / 127.5 - 1


def rounded_box(px, py, left, top, right, bottom, radius):
    """Signed distance (negative inside) of a pixel centre to a rounded rectangle."""
    cx = clamp(px, left + radius, right - radius)
    cy = clamp(py, top + radius, bottom - radius)
    inside_x = left + radius <= px <= right - radius
    inside_y = top + radius <= py <= bottom - radius
    if inside_x or inside_y:
        return max(left - px, px - right, top - py, py - bottom)
    return math.hypot(px - cx, py - cy) - radius


class Canvas:
    def __init__(self, width, height, scale):
        self.w, self.h, self.s = width * scale, height * scale, scale
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * self.w for _ in range(self.h)]

    def paint(self, shade):
        """shade(x, y) in 100 % units (pixel centres) gives ((r, g, b), coverage) or None."""
        s = self.s
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                hit = shade((x + 0.5) / s, (y + 0.5) / s, x, y)
                if hit:
                    row[x] = over(row[x], hit[0], clamp(hit[1]))

    def rows(self):
        for row in self.px:
            out = []
            for r, g, b, a in row:
                a8 = int(round(a * 255))
                out += [int(round(clamp(r, 0, 255))), int(round(clamp(g, 0, 255))), int(round(clamp(b, 0, 255))), a8] \
                    if a8 else [0, 0, 0, 0]
            yield out


def box(left, top, right, bottom, radius, fill, s):
    """A rounded box with an anti-aliased edge; fill(x, y, gx, gy) gives the colour."""
    aa = 1.0 / s

    def shade(x, y, gx, gy):
        d = rounded_box(x, y, left, top, right, bottom, radius)
        if d > aa:
            return None
        return fill(x, y, gx, gy), clamp(0.5 - d / aa)
    return shade


def stroke_box(left, top, right, bottom, radius, width, colour, s):
    aa = 1.0 / s

    def shade(x, y, gx, gy):
        d = abs(rounded_box(x, y, left, top, right, bottom, radius)) - width / 2
        if d > aa:
            return None
        return colour, clamp(0.5 - d / aa)
    return shade


def polygon_cover(points, x, y):
    """Even-odd inside test of a pixel centre."""
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def shape(points, colour, s, samples=4):
    """A filled polygon, supersampled."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    lo_x, hi_x, lo_y, hi_y = min(xs), max(xs), min(ys), max(ys)
    n = samples if s == 1 else 2

    def shade(x, y, gx, gy):
        if x < lo_x - 1 or x > hi_x + 1 or y < lo_y - 1 or y > hi_y + 1:
            return None
        hits = 0
        for j in range(n):
            for i in range(n):
                if polygon_cover(points, x + ((i + 0.5) / n - 0.5) / s, y + ((j + 0.5) / n - 0.5) / s):
                    hits += 1
        return (colour, hits / (n * n)) if hits else None
    return shade


def disc(cx, cy, r, colour, s):
    aa = 1.0 / s

    def shade(x, y, gx, gy):
        d = math.hypot(x - cx, y - cy) - r
        return (colour, clamp(0.5 - d / aa)) if d < aa else None
    return shade


# ---- the two palettes ----------------------------------------------------------------------------

EMBER = {
    "top": (58, 34, 26), "bottom": (20, 12, 10), "rim": (236, 120, 44), "well": (12, 8, 7),
    "well_glow": (70, 28, 12), "accent": (255, 140, 48), "accent_hot": (255, 196, 92), "ink": (255, 226, 196),
    "face": (66, 42, 34), "face_hot": (96, 58, 40), "face_down": (36, 22, 18), "muted": (120, 92, 80),
}
GLADE = {
    "top": (30, 56, 44), "bottom": (10, 22, 18), "rim": (110, 214, 150), "well": (6, 12, 10),
    "well_glow": (18, 60, 42), "accent": (96, 226, 150), "accent_hot": (196, 255, 150), "ink": (214, 255, 230),
    "face": (34, 66, 54), "face_hot": (48, 96, 76), "face_down": (18, 36, 30), "muted": (90, 128, 110),
}


# ---- the images ----------------------------------------------------------------------------------

def panel(p, w, h, s, well=None):
    """A form's background: a rounded slab with a vertical gradient and grain, a rim light and
    optionally a recessed display well (left, top, right, bottom)."""
    c = Canvas(w, h, s)

    def fill(x, y, gx, gy):
        t = y / h
        base = mix(p["top"], p["bottom"], t)
        glow = 0.18 * clamp(1 - math.hypot(x - w * 0.3, y) / (w * 0.8))
        base = mix(base, p["rim"], glow)
        g = grain(gx, gy) * 3
        return tuple(v + g for v in base)
    c.paint(box(0.5, 0.5, w - 0.5, h - 0.5, 9, fill, s))
    c.paint(stroke_box(1.5, 1.5, w - 1.5, h - 1.5, 8, 1.0, p["rim"], s))
    if well:
        l, t, r, b = well

        def well_fill(x, y, gx, gy):
            glow = clamp(1 - math.hypot((x - l) / (r - l) - 0.5, (y - t) / (b - t) - 0.4) * 1.6)
            base = mix(p["well"], p["well_glow"], glow * 0.8)
            return tuple(v + grain(gx + 7, gy) * 2 for v in base)
        c.paint(box(l, t, r, b, 5, well_fill, s))
        c.paint(stroke_box(l, t, r, b, 5, 1.0, mix(p["well"], p["rim"], 0.45), s))
    return c


GLYPHS = {
    "Prev": lambda: [[(10, 11), (13, 11), (13, 21), (10, 21)], [(22, 11), (22, 21), (14, 16)]],
    "Play": lambda: [[(12, 10), (12, 22), (22, 16)]],
    "Pause": lambda: [[(11, 10), (15, 10), (15, 22), (11, 22)], [(17, 10), (21, 10), (21, 22), (17, 22)]],
    "Stop": lambda: [[(11, 11), (21, 11), (21, 21), (11, 21)]],
    "Next": lambda: [[(10, 11), (18, 16), (10, 21)], [(19, 11), (22, 11), (22, 21), (19, 21)]],
    "Close": lambda: [[(11, 12), (12, 11), (21, 20), (20, 21)], [(20, 11), (21, 12), (12, 21), (11, 20)]],
}


def button(p, glyph, s, size=32):
    """Four frames stacked vertically: normal, hot, pressed, disabled."""
    c = Canvas(size, size * 4, s)
    faces = [p["face"], p["face_hot"], p["face_down"], p["face_down"]]
    inks = [p["ink"], p["accent_hot"], p["accent"], p["muted"]]
    k = size / 32.0
    for i in range(4):
        top = i * size
        face = faces[i]

        def fill(x, y, gx, gy, face=face, top=top):
            t = (y - top) / size
            return mix(tuple(min(255, v + 26) for v in face), face, t)
        c.paint(box(1, top + 1, size - 1, top + size - 1, 7 * k, fill, s))
        c.paint(stroke_box(1.5, top + 1.5, size - 1.5, top + size - 1.5, 6.5 * k, 1.0,
                           mix(face, p["rim"], 0.8 if i == 1 else 0.45), s))
        for poly in GLYPHS[glyph]():
            c.paint(shape([(x * k, top + y * k) for x, y in poly], inks[i], s))
    return c


SEGMENTS = {  # seven-segment digits: which of a b c d e f g light up
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc", "7": "abc",
    "8": "abcdefg", "9": "abcdfg", ":": "", "-": "g", " ": "",
}


def digits(p, s, fw=12, fh=20):
    """13 frames stacked vertically: 0..9, colon, minus, blank, as the time display cuts them."""
    c = Canvas(fw, fh * 13, s)
    bars = {
        "a": (3, 1.5, 9, 3.5), "g": (3, 9, 9, 11), "d": (3, 16.5, 9, 18.5),
        "f": (1.5, 3, 3.5, 9), "b": (8.5, 3, 10.5, 9), "e": (1.5, 11, 3.5, 17), "c": (8.5, 11, 10.5, 17),
    }
    for i, ch in enumerate("0123456789:- "):
        top = i * fh
        for name, (l, t, r, b) in bars.items():
            lit = name in SEGMENTS[ch]
            colour = p["accent"] if lit else mix(p["well"], p["accent"], 0.08)
            c.paint(box(l, top + t, r, top + b, 0.9, lambda x, y, gx, gy, col=colour: col, s))
        if ch == ":":
            c.paint(disc(6, top + 7, 1.4, p["accent"], s))
            c.paint(disc(6, top + 13, 1.4, p["accent"], s))
    return c


def track(p, w, s, h=6, groove="muted"):
    """Two frames stacked vertically: the groove (tinted by the palette colour groove) and its
    filled part."""
    c = Canvas(w, h * 2, s)
    c.paint(box(0.5, 0.5, w - 0.5, h - 0.5, h / 2 - 0.5, lambda x, y, gx, gy: mix(p["well"], p[groove], 0.25), s))
    c.paint(stroke_box(1, 1, w - 1, h - 1, h / 2 - 1, 0.8, mix(p["well"], p["rim"], 0.35), s))

    def fill(x, y, gx, gy):
        return mix(p["accent"], p["accent_hot"], (y - h) / h)
    c.paint(box(0.5, h + 0.5, w - 0.5, 2 * h - 0.5, h / 2 - 0.5, fill, s))
    return c


def thumb(p, s, size=12):
    c = Canvas(size, size, s)
    r = size / 2
    c.paint(disc(r, r, r - 0.5, p["rim"], s))
    c.paint(disc(r, r, r - 2, p["ink"], s))
    c.paint(disc(r, r, r / 3, p["accent"], s))
    return c


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rad = outer if i % 2 == 0 else inner
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return pts


def stars(p, s, size=12):
    """Four frames side by side: empty, full, alternate full, the rest of a partly filled star."""
    c = Canvas(size * 4, size, s)
    colours = [mix(p["well"], p["muted"], 0.55), p["accent"], p["accent_hot"], mix(p["well"], p["muted"], 0.55)]
    for i, colour in enumerate(colours):
        c.paint(shape(star_points(i * size + size / 2, size / 2 + 0.4, size / 2 - 0.4, size / 5), colour, s))
    return c


def wheel_disc(p, s):
    """The drop wheel: a disc of 122 pixels with alpha, a ring of four targets and a centre."""
    c = Canvas(122, 122, s)

    def fill(x, y, gx, gy):
        return tuple(v + grain(gx, gy) * 3 for v in mix(p["top"], p["bottom"], y / 122))
    c.paint(lambda x, y, gx, gy: (lambda d: (fill(x, y, gx, gy), clamp(0.5 - d * s)) if d < 1 / s else None)(
        math.hypot(x - 61, y - 61) - 60.5))
    c.paint(lambda x, y, gx, gy: (lambda d: (p["rim"], clamp(0.5 - d * s)) if d < 1 / s else None)(
        abs(math.hypot(x - 61, y - 61) - 59.5) - 0.5))
    return c


# The drop wheel's five buttons: name, rectangle of one frame on the disc (x, y, w, h).
WHEEL_BUTTONS = [("DropWheel_TOP", (21, 6, 75, 30)), ("DropWheel_RND", (6, 21, 30, 75)),
                 ("DropWheel_CUR", (81, 21, 30, 75)), ("DropWheel_BTM", (21, 81, 75, 30)),
                 ("DropWheel_OK", (28, 28, 61, 61))]


def wheel_part(name, x, y):
    """Whether the disc point belongs to that button's target."""
    dx, dy = x - 61, y - 61
    r = math.hypot(dx, dy)
    if name == "DropWheel_OK":
        return r < 28
    if not 32 < r < 55:
        return False
    ang = math.degrees(math.atan2(dy, dx)) % 360
    return {"DropWheel_CUR": ang < 40 or ang > 320, "DropWheel_BTM": 50 < ang < 130,
            "DropWheel_RND": 140 < ang < 220, "DropWheel_TOP": 230 < ang < 310}[name]


def wheel_button(p, name, rect, s):
    """Four frames stacked vertically (normal, hot, pressed, disabled) of one target."""
    bx, by, bw, bh = rect
    c = Canvas(bw, bh * 4, s)
    faces = [p["face"], p["face_hot"], p["accent"], p["face_down"]]
    for i, face in enumerate(faces):
        n = 2 if s == 1 else 1

        def shade(x, y, gx, gy, i=i, face=face):
            fy = y - i * bh
            hits = sum(wheel_part(name, bx + x + ((a + 0.5) / n - 0.5) / s, by + fy + ((b + 0.5) / n - 0.5) / s)
                       for a in range(n) for b in range(n))
            if not hits:
                return None
            shade_t = clamp(fy / bh)
            return mix(tuple(min(255, v + 30) for v in face), face, shade_t), hits / (n * n)
        c.paint(shade)
    return c


# ---- the documents -------------------------------------------------------------------------------

def xml_escape(t):
    return t.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;").replace(">", "&gt;")


def prop(name, value):
    return '<property name="%s" value="%s"/>' % (name, xml_escape(str(value)))


def place(left, top, width, height, anchors="1,1,0,0", right=0, bottom=0):
    return '<property name="PlaceInfo" anchors="%s" margins="%d,%d,%d,%d" Size="%d,%d"/>' % (
        anchors, left, top, right, bottom, width, height)


def bindings(*links):
    out = []
    for link in links:
        source, pins = link[0], link[1:]
        attrs = 'Source="%s"' % source
        if pins:
            attrs += ' SourcePin="%s" TargetPin="%s"' % pins
        out.append("<link %s/>" % attrs)
    return '<property name="Bindings">' + "".join(out) + "</property>"


def control(cls, name, *props, link=False):
    head = '<control link="%s">' % name if link else '<control class="%s" name="%s">' % (cls, name)
    return head + "<properties>" + "".join(props) + "</properties></control>"


def colour(rgb, alpha=255):
    """An alpha colour as the schema writes it: a signed 32-bit integer of 0xAARRGGBB."""
    v = (alpha << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]
    return v - (1 << 32) if v >= 1 << 31 else v


def font(rgb, height):
    """A font text: name, colour as 0x00BBGGRR, height in pixels (negative), style bits."""
    return "DejaVu Sans,%d,%d,0" % (rgb[0] | (rgb[1] << 8) | (rgb[2] << 16), -height)


def layout(background, controls):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<layout><items><item class="LayoutContainer" name="%s">'
            '<properties>%s%s</properties><controls>%s</controls></item></items></layout>\n' % (
                background[0], prop("Alignment", "laClient"), prop("Texture", background[1]), "".join(controls)))


FORMS = [("ZEPHMainForm", 400, 150), ("PlaylistFrame", 400, 260), ("QFI", 300, 96), ("TrayControl", 264, 44),
         ("DropWheel", 122, 122)]


def forms(t, p):
    """The layouts of every form of template prefix t (unique object names across the skin)."""
    def btn(name, glyph, x, y, *links, size=32):
        return control("Button", t + name, prop("Skin", t + glyph), place(x, y, size, size), bindings(*links))

    main = layout((t + "Main", t + "MainBackground"), [
        control("TimeDisplay", t + "Time", prop("Skin", t + "Digits"), prop("Digits", 5), place(24, 22, 60, 20),
                bindings(("prvPlayerState", "TrackPosition", "DisplayValue"))),
        control("Rating", t + "Rating", prop("Skin", t + "Stars"), place(24, 54, 60, 12),
                bindings(("prvPlayingFileInfo", "Mark", "DisplayValue"),
                         ("prvPlayingFileInfo", "MarkAvailable", "Visibility"))),
        control("RunningLine", t + "Title", prop("Font", font(p["ink"], 13)), place(98, 18, 280, 20)),
        control("TextDisplay", t + "Info", prop("Font", font(p["muted"], 11)), prop("Template", "%R - %A"),
                place(98, 44, 176, 16), bindings(("prvPlayingFileInfo", "FileInfo", "DisplayValue"))),
        control("SpectrumDisplay", t + "Spectrum", prop("Color", colour(p["accent"])),
                prop("PeakColor", colour(p["accent_hot"])), prop("ColumnsCount", 16), prop("ColumnsIndent", 2),
                place(282, 42, 98, 30), bindings(("prvVisual", "DisplayValue", "DisplayValue"))),
        # No waveform: the bar is too low for one at 100 % (the provider draws none under 16
        # pixels), and zoomed it would cover the groove and the fill in the waveform's white.
        # The player marks a part of the track (the emulated one always does); the bar draws that
        # part in a look of its own, or else it would draw nothing there, neither fill nor groove.
        control("SeekBar", t + "Seek", prop("Skin", t + "SeekTrack"), prop("SkinThumb", t + "Thumb"),
                prop("SkinSelection", t + "SeekSelection"), place(12, 86, 376, 12, anchors="1,1,1,0", right=12),
                bindings(("prvPlayerState", "TrackPosition", "DisplayValue1"),
                         ("prvPlayerState", "TrackDuration", "DisplayValue2"),
                         ("prvPlayerState", "TrackSelection", "Seleciton"), ("prvPlayerState", "Action", "Action"))),
        btn("Prev", "Prev", 12, 106, ("acPlayerPrevTrack",)),
        btn("Play", "Play", 48, 106, ("acPlayerPlay",)),
        btn("Pause", "Pause", 84, 106, ("acPlayerPause",)),
        btn("Stop", "Stop", 120, 106, ("acPlayerStop",)),
        btn("Next", "Next", 156, 106, ("acPlayerNextTrack",)),
        control("Slider", t + "Volume", prop("Skin", t + "VolumeTrack"), prop("SkinThumb", t + "SmallThumb"),
                place(280, 116, 100, 12), bindings(("prvVolume", "Action", "Action"))),
    ])
    playlist = layout((t + "Playlist", t + "PlaylistBackground"), [
        control(None, "Playlist", place(10, 10, 380, 240, anchors="1,1,1,1", right=10, bottom=10), link=True),
    ])
    qfi = layout((t + "QFIPanel", t + "QFIBackground"), [
        control("TextDisplay", t + "QFITitle", prop("Font", font(p["ink"], 14)), prop("Template", "%T"),
                place(12, 10, 240, 20), bindings(("prvQFI", "FileInfo", "DisplayValue"))),
        control("TextDisplay", t + "QFIArtist", prop("Font", font(p["accent"], 12)), prop("Template", "%R"),
                place(12, 34, 240, 16), bindings(("prvQFI", "FileInfo", "DisplayValue"))),
        control("TextDisplay", t + "QFIAlbum", prop("Font", font(p["muted"], 11)), prop("Template", "%A"),
                place(12, 54, 200, 16), bindings(("prvQFI", "FileInfo", "DisplayValue"))),
        control("Rating", t + "QFIRating", prop("Skin", t + "SmallStars"), place(12, 76, 50, 10),
                bindings(("prvQFI", "Mark", "DisplayValue"))),
        control("Button", t + "QFIClose", prop("Skin", t + "Close"), place(258, 8, 32, 32),
                bindings(("prvQFI", "ActionClose", "Action"))),
    ])
    tray = layout((t + "TrayPanel", t + "TrayBackground"), [
        btn("TrayPrev", "TrayPrev", 8, 8, ("acPlayerPrevTrack",), size=28),
        btn("TrayPlay", "TrayPlay", 40, 8, ("acPlayerPlay",), size=28),
        btn("TrayPause", "TrayPause", 72, 8, ("acPlayerPause",), size=28),
        btn("TrayNext", "TrayNext", 104, 8, ("acPlayerNextTrack",), size=28),
        control("RunningLine", t + "TrayTitle", prop("Font", font(p["ink"], 12)), place(140, 12, 116, 20)),
    ])
    wheel = layout((t + "Wheel", t + "WheelDisc"), [
        control(None, name, prop("Skin", t + name.split("_")[1].capitalize() + "Target"),
                place(x, y, w, h), link=True) for name, (x, y, w, h) in WHEEL_BUTTONS])
    return {"ZEPHMainForm": main, "PlaylistFrame": playlist, "QFI": qfi, "TrayControl": tray, "DropWheel": wheel}


def images(t, p, s):
    """Name -> (canvas, frame count, vertical, margins in 100 % pixels)."""
    out = {
        t + "MainBackground": (panel(p, 400, 150, s, well=(12, 12, 388, 80)), 1, False, (16, 84, 16, 16)),
        t + "PlaylistBackground": (panel(p, 400, 260, s, well=(8, 8, 392, 252)), 1, False, (16, 16, 16, 16)),
        t + "QFIBackground": (panel(p, 300, 96, s), 1, False, (16, 16, 16, 16)),
        t + "TrayBackground": (panel(p, 264, 44, s), 1, False, (12, 12, 12, 12)),
        t + "WheelDisc": (wheel_disc(p, s), 1, False, (0, 0, 0, 0)),
        t + "Digits": (digits(p, s), 13, True, (0, 0, 0, 0)),
        t + "Stars": (stars(p, s), 4, False, (0, 0, 0, 0)),
        t + "SeekTrack": (track(p, 60, s), 2, True, (4, 0, 4, 0)),
        # The marked part: the same fill, a groove warmed by the rim colour.
        t + "SeekSelection": (track(p, 60, s, groove="rim"), 2, True, (4, 0, 4, 0)),
        t + "VolumeTrack": (track(p, 40, s), 2, True, (4, 0, 4, 0)),
        t + "Thumb": (thumb(p, s), 1, False, (0, 0, 0, 0)),
        t + "SmallThumb": (thumb(p, s, 10), 1, False, (0, 0, 0, 0)),
        t + "SmallStars": (stars(p, s, 10), 4, False, (0, 0, 0, 0)),
    }
    # Every texture has pixels of its own: the skin linter reports twins.
    for glyph in ("Prev", "Play", "Pause", "Stop", "Next", "Close"):
        out[t + glyph] = (button(p, glyph, s), 4, True, (0, 0, 0, 0))
    for glyph in ("Prev", "Play", "Pause", "Next"):
        out[t + "Tray" + glyph] = (button(p, glyph, s, 28), 4, True, (0, 0, 0, 0))
    for name, rect in WHEEL_BUTTONS:
        out[t + name.split("_")[1].capitalize() + "Target"] = (wheel_button(p, name, rect, s), 4, True, (0, 0, 0, 0))
    return out


def image_params(frames, vertical, margins, s):
    m = ",".join(str(v * s) for v in margins)
    sizing = 1 if any(margins) else 0
    return ('<?xml version="1.0" encoding="utf-8"?>\n<image Layout="%d" AllowColoration="1" ContentOffsets="0,0,0,0" '
            'FrameCount="%d" HitTestMask="0" HitTestMaskFrameIndex="-1" HitTestMaskMode="0" Margins="%s" '
            'StretchMode="0" TiledAreas="0,0,0,0" TiledAreasMode="0" SizingMode="%d"/>\n' % (
                1 if vertical else 0, frames, m, sizing))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def template(folder, title, description, prefix, p, scales):
    base = os.path.join(ROOT, folder)
    shutil.rmtree(base, ignore_errors=True)
    manifest = ""
    if len(scales) > 1:
        manifest = (' ScaleFactors="[%s]" AutoAdjustForInBetweenScaleFactors="1" '
                    'AutoAdjustForUnsupportedScaleFactors="1"' % ",".join("sf%d" % (100 * s) for s in scales))
    schema = ['<?xml version="1.0" encoding="utf-8"?>\n<skin target="500" CompatibilityMode="5"%s>\n\t<forms>\n' % manifest]
    for name, w, h in FORMS:
        schema.append('\t\t<form name="%s">\n\t\t\t<properties>\n\t\t\t\t<property name="InitialSize" value="%d,%d"/>\n'
                      '\t\t\t</properties>\n\t\t</form>\n' % (name, w, h))
    schema.append("\t</forms>\n</skin>\n")
    write(os.path.join(base, "Schema.xml"), "".join(schema))
    for name, text in forms(prefix, p).items():
        write(os.path.join(base, name + ".xml"), text)
    write(os.path.join(base, "Notes.txt"), "\n%s\n%s\n" % (title, description))
    per_scale = {s: images(prefix, p, s) for s in scales}
    for name in per_scale[scales[0]]:
        for s in scales:
            canvas, frames, vertical, margins = per_scale[s][name]
            file = name if s == 1 else "%s-%d" % (name, 96 * s)
            write(os.path.join(base, "Images", file + ".png"), png_bytes(canvas.w, canvas.h, canvas.rows()))
            write(os.path.join(base, "Images", file + ".xml"), image_params(frames, vertical, margins, s))
        if len(scales) > 1:
            items = "".join('<image dpi="%d">%s</image>' % (96 * s, name if s == 1 else "%s-%d" % (name, 96 * s))
                            for s in scales)
            write(os.path.join(base, "Images", name + ".imgset"),
                  '<?xml version="1.0" encoding="utf-8"?>\n<imageSet>%s</imageSet>\n' % items)


if __name__ == "__main__":
    template("Ember", "Ember", "A small player in warm embers: playback, seek bar, volume, time, title, spectrum "
             "and rating, with a playlist, quick file information, tray control and drop wheel.", "Ember", EMBER, [1])
    template("Glade4K", "Glade 4K", "A small player in cool greens, drawn at 100 % and 200 %: playback, seek bar, "
             "volume, time, title, spectrum and rating, with a playlist, quick file information, tray control and "
             "drop wheel.", "Glade", GLADE, [1, 2])
