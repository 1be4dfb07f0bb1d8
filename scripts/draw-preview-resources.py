#!/usr/bin/env python3
"""Writes the live preview's resources: RCDATA/DEFAULTVISUALDATA.bin (105 visualization frames of
8,716 bytes and a 3,860-byte tail, 919,040 bytes: peaks, a three-channel spectrum, a stereo
waveform of two beating tones, the 16-bit spectrum filled), RCDATA/DEFAULTCOVERART.png (a 256 x
256 cover: a gradient with concentric rings of a record) and BITMAP/DEFAULT_IMAGE_LIST.bmp (the
54 menu glyphs, 16 x 16 each, stacked vertically in a 32-bit bitmap with alpha)."""
import math, os, struct, sys, zlib

FRAME = 8716
FRAMES = 105
TAIL = 919040 - FRAMES * FRAME

def frame(k):
    # A stereo signal of two tones whose beat moves with the frame number.
    wl = [0.6 * math.sin(2 * math.pi * (i / 512) * (3 + k % 7)) * math.cos(2 * math.pi * k / 35) for i in range(512)]
    wr = [0.5 * math.sin(2 * math.pi * (i / 512) * (5 + k % 5) + k / 9) for i in range(512)]
    bands = []
    for c in range(3):
        bands.append([max(0.0, (1.0 - b / 256) * (0.5 + 0.5 * math.sin(b / 9 + k / 4 + c))) for b in range(256)])
    peaks = [max(abs(v) for v in wl), max(abs(v) for v in wr)]
    out = struct.pack('<2f', *peaks)
    for c in range(3):
        out += struct.pack('<256f', *bands[c])
    out += struct.pack('<512f', *wl) + struct.pack('<512f', *wr)
    out += struct.pack('<i', 1)
    for c in range(3):
        out += struct.pack('<256H', *[min(65535, int(v * 65535)) for v in bands[c]])
    assert len(out) == FRAME
    return out

def png(path, w, h, rgba):
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    raw = b''.join(b'\0' + bytes(rgba[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)

def bmp(path, w, h, rgba):
    # Bottom-up rows, BGRA, as the other embedded bitmaps are stored.
    rows = b''.join(bytes(p for x in range(w) for p in (rgba[(y * w + x) * 4 + 2], rgba[(y * w + x) * 4 + 1],
                                                         rgba[(y * w + x) * 4], rgba[(y * w + x) * 4 + 3]))
                    for y in reversed(range(h)))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(rows), 0, 0, 14 + len(header)) + header + rows)

def cover():
    px = []
    for y in range(256):
        for x in range(256):
            r = math.hypot(x - 127.5, y - 127.5)
            base = (40 + y // 3, 60 + x // 4, 140 + (x + y) // 8)
            if r < 110:
                g = 24 + (12 if int(r) % 6 < 2 else 0)
                base = (g, g, g + 4)
            if r < 36:
                base = (210, 90 + int(r), 40)
            if r < 5:
                base = (230, 230, 230)
            px += [min(255, c) for c in base] + [255]
    return px

def glyphs():
    # Each glyph: a distinct small shape in a colour of its own (bar, dot, frame, diagonal...).
    px = [0] * (16 * 16 * 54 * 4)
    for g in range(54):
        col = ((g * 97) % 200 + 40, (g * 53) % 200 + 40, (g * 29) % 200 + 40)
        kind = g % 6
        for y in range(16):
            for x in range(16):
                on = False
                if kind == 0:
                    on = 3 <= x <= 12 and 6 <= y <= 9
                elif kind == 1:
                    on = (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 25
                elif kind == 2:
                    on = 2 <= x <= 13 and 2 <= y <= 13 and not (4 <= x <= 11 and 4 <= y <= 11)
                elif kind == 3:
                    on = abs(x - y) <= 1 and 2 <= x <= 13
                elif kind == 4:
                    on = 6 <= x <= 9 and 2 <= y <= 13
                else:
                    on = abs(x - 7.5) + abs(y - 7.5) <= 6
                if on:
                    i = ((g * 16 + y) * 16 + x) * 4
                    px[i:i + 4] = [col[0], col[1], col[2], 255]
    return px

def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'resources'
    data = b''.join(frame(k) for k in range(FRAMES)) + frame(FRAMES)[:TAIL]
    assert len(data) == 919040
    with open(os.path.join(root, 'RCDATA', 'DEFAULTVISUALDATA.bin'), 'wb') as f:
        f.write(data)
    png(os.path.join(root, 'RCDATA', 'DEFAULTCOVERART.png'), 256, 256, cover())
    bmp(os.path.join(root, 'BITMAP', 'DEFAULT_IMAGE_LIST.bmp'), 16, 16 * 54, glyphs())

if __name__ == '__main__':
    main()
