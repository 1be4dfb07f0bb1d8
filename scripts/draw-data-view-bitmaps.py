#!/usr/bin/env python3
"""Draws the data library views' bitmaps as 32-bit BMPs with alpha, frames stacked vertically:
resources/BITMAP/TZDLTABLEVIEW_FILTERBUTTON.bmp (12 x 12: a funnel, grey for an empty filter,
blue for an active one), resources/BITMAP/TZDLTABLEVIEW_MARKS.bmp (14 x 14: a five-pointed
star, empty, full, hot, selected empty, selected full, partial) and the alphabetic-index bar's
TZDLGROUPPINGTREE_ALPHABETICINDEX (12 x 12, the bar's background), _CELL (12 x 12 in four frames:
normal, hot, selected, disabled) and _SCROLLERS (8 x 8 in eight frames: up in four states, then
down in four), anti-aliased by 8 x 8 supersampling."""
import math, os, struct, sys

def bmp(path, w, h, rgba):
    # Bottom-up rows, BGRA, as the other embedded bitmaps are stored.
    rows = b''.join(bytes(p for x in range(w) for p in (rgba[(y * w + x) * 4 + 2], rgba[(y * w + x) * 4 + 1],
                                                         rgba[(y * w + x) * 4], rgba[(y * w + x) * 4 + 3]))
                    for y in reversed(range(h)))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows)

def render(size, frames, inside):
    """inside(frame, x, y) gives an (r, g, b) colour or None for each sample point."""
    n, out = 8, []
    for f in range(frames):
        for y in range(size):
            for x in range(size):
                acc, hits = [0, 0, 0], 0
                for sy in range(n):
                    for sx in range(n):
                        c = inside(f, x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                        if c:
                            hits += 1
                            for i in range(3):
                                acc[i] += c[i]
                a = hits * 255 // (n * n)
                out += [acc[i] // hits for i in range(3)] + [a] if hits else [0, 0, 0, 0]
    return out

def star_points(cx, cy, r1, r2):
    return [(cx + (r1 if i % 2 == 0 else r2) * math.sin(i * math.pi / 5),
             cy - (r1 if i % 2 == 0 else r2) * math.cos(i * math.pi / 5)) for i in range(10)]

def in_polygon(pts, x, y):
    inside = False
    for i in range(len(pts)):
        (x1, y1), (x2, y2) = pts[i], pts[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            inside = not inside
    return inside

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'resources'
    outer, inner = star_points(7, 7.6, 6.6, 2.7), star_points(7, 7.6, 4.6, 1.6)
    # Frames: empty, full, hot, selected empty, selected full, partial.
    fills = [None, (240, 176, 32), (255, 206, 84), None, (255, 232, 150), (200, 150, 40)]
    edges = [(150, 150, 150), (184, 124, 12), (200, 140, 20), (240, 240, 240), (255, 255, 255), (184, 124, 12)]

    def star(f, x, y):
        if not in_polygon(outer, x, y):
            return None
        if in_polygon(inner, x, y):
            return fills[f]
        return edges[f]
    bmp(os.path.join(root, 'BITMAP', 'TZDLTABLEVIEW_MARKS.bmp'), 14, 14 * 6, render(14, 6, star))

    def funnel(f, x, y):
        colour = (120, 120, 120) if f == 0 else (30, 100, 220)
        if 1.5 <= y <= 5.5:
            half = 5.0 - (y - 1.5) * 0.9
            return colour if abs(x - 6) <= half else None
        if 5.5 < y <= 11 and abs(x - 6) <= 1.3:
            return colour
        return None
    bmp(os.path.join(root, 'BITMAP', 'TZDLTABLEVIEW_FILTERBUTTON.bmp'), 12, 12 * 2, render(12, 2, funnel))
    bar_bitmaps(root)

def bar_bitmaps(root):
    def background(f, x, y):
        return (200, 200, 200) if y > 10 else (236, 236, 236)
    bmp(os.path.join(root, 'BITMAP', 'TZDLGROUPPINGTREE_ALPHABETICINDEX.bmp'), 12, 12, render(12, 1, background))
    fills = [(250, 250, 250), (220, 232, 250), (90, 140, 220), (235, 235, 235)]
    edges = [(180, 180, 180), (120, 160, 230), (40, 90, 180), (210, 210, 210)]

    def cell(f, x, y):
        if x < 0.5 or y < 0.5 or x > 11.5 or y > 11.5:
            return None
        if x < 1.5 or y < 1.5 or x > 10.5 or y > 10.5:
            return edges[f]
        return fills[f]
    bmp(os.path.join(root, 'BITMAP', 'TZDLGROUPPINGTREE_ALPHABETICINDEX_CELL.bmp'), 12, 48, render(12, 4, cell))
    shades = [(90, 90, 90), (40, 90, 180), (20, 60, 140), (180, 180, 180)]

    def arrow(f, x, y):
        up = f < 4
        t = (y - 2) if up else (6 - y)
        return shades[f % 4] if 0 <= t <= 4 and abs(x - 4) <= t * 0.9 else None
    bmp(os.path.join(root, 'BITMAP', 'TZDLGROUPPINGTREE_ALPHABETICINDEX_SCROLLERS.bmp'), 8, 64, render(8, 8, arrow))

if __name__ == '__main__':
    main()
