#!/usr/bin/env python3
"""Draws the row buttons of the filter editor (resources/BITMAP/CUSTOMFILTER_EDITOR_IMAGES*.bmp):
three square images side by side (add a condition: a plus; add a group: a plus in a frame;
remove: a cross), 16, 24 and 32 pixels high, 32-bit bitmaps with alpha, anti-aliased by 8 x 8
supersampling."""
import os, struct, sys

INK = (64, 64, 64)

def plus(x, y):
    return (abs(x - 0.5) < 0.07 and abs(y - 0.5) < 0.32) or (abs(y - 0.5) < 0.07 and abs(x - 0.5) < 0.32)

def framed_plus(x, y):
    inner = abs(x - 0.5) < 0.2 and abs(y - 0.5) < 0.05 or abs(y - 0.5) < 0.2 and abs(x - 0.5) < 0.05
    frame = max(abs(x - 0.5), abs(y - 0.5))
    return inner or 0.34 < frame < 0.42

def cross(x, y):
    u, v = x - 0.5, y - 0.5
    return (abs(u - v) < 0.1 or abs(u + v) < 0.1) and abs(u) < 0.3 and abs(v) < 0.3

def bmp(path, w, h, rgba_rows):
    data = b''.join(rgba_rows[::-1])  # bottom-up
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 32, 0, len(data), 3780, 3780, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)

def main():
    folder = os.path.join(sys.argv[1] if len(sys.argv) > 1 else 'resources', 'BITMAP')
    n = 8
    for size, suffix in ((16, ''), (24, '_150'), (32, '_200')):
        rows = []
        for y in range(size):
            row = b''
            for shape in (plus, framed_plus, cross):
                for x in range(size):
                    hits = sum(shape((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                               for sy in range(n) for sx in range(n))
                    a = 255 * hits // (n * n)
                    # premultiplied BGRA
                    row += bytes((INK[2] * a // 255, INK[1] * a // 255, INK[0] * a // 255, a))
            rows.append(row)
        bmp(os.path.join(folder, 'CUSTOMFILTER_EDITOR_IMAGES%s.bmp' % suffix), size * 3, size, rows)

main()
