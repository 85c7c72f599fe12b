#!/usr/bin/env python3
"""Draws the palette strip's drag icons (data/bitmap/Drag*.ico and data/bitmap/ex/): a colour
ball, a checkered image and a box, each with an arrow whose tip (the icon's top-left corner) is
the place a drop lands on; the "2" icons, shown over a drawing area, add a plus sign."""
import os
import struct
import sys

W = H = 32


def ico(pixels):
    xor = b''
    for y in range(H - 1, -1, -1):
        for x in range(W):
            r, g, b, a = pixels[y][x]
            xor += bytes((b, g, r, a))
    andmask = b''
    for y in range(H - 1, -1, -1):
        bits, row = 0, b''
        for x in range(W):
            if pixels[y][x][3] == 0:
                bits |= 1 << (7 - (x % 8))
            if x % 8 == 7:
                row += bytes((bits,))
                bits = 0
        andmask += row
    header = struct.pack('<IiiHHIIiiII', 40, W, H * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = header + xor + andmask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', W, H, 0, 0, 1, 32, len(image), 22) + image


def rect(p, x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            p[y][x] = c


def arrow(p):
    for y in range(11):
        for x in range(min(y + 1, 8 if y < 8 else 11 - y)):
            p[y][x] = (0, 0, 0, 255)
    for y in range(1, 10):
        for x in range(1, min(y, 7 if y < 8 else 10 - y)):
            p[y][x] = (255, 255, 255, 255)


def body(kind, p, ox, oy):
    if kind == 'COL':
        cx, cy, r = ox + 9, oy + 9, 9
        for y in range(oy, oy + 19):
            for x in range(ox, ox + 19):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if d <= r:
                    s = max(0.0, 1 - ((x - cx + 3) ** 2 + (y - cy + 3) ** 2) ** 0.5 / 14)
                    p[y][x] = (int(200 + 55 * s), int(30 + 200 * s), int(40 + 190 * s), 255)
                elif d <= r + 1:
                    p[y][x] = (80, 10, 20, 255)
    elif kind == 'BMP':
        rect(p, ox, oy, ox + 20, oy + 20, (0, 0, 0, 255))
        for y in range(1, 19):
            for x in range(1, 19):
                p[oy + y][ox + x] = (40, 120, 200, 255) if ((x - 1) // 6 + (y - 1) // 6) % 2 else (240, 240, 160, 255)
    else:
        for y in range(6, 20):
            for x in range(0, 13):
                p[oy + y][ox + x] = (150, 190, 150, 255)
        for y in range(0, 6):
            for x in range(6 - y, 19 - y):
                p[oy + y][ox + x] = (210, 230, 210, 255)
        for y in range(0, 20):
            for x in range(13, 19):
                if 6 - (x - 13) <= y < 20 - (x - 13):
                    p[oy + y][ox + x] = (100, 150, 100, 255)


def main(data):
    for kind in ('COL', 'BMP', 'QZM'):
        for variant in ('', '2'):
            p = [[(0, 0, 0, 0) for _ in range(W)] for _ in range(H)]
            body(kind, p, 8, 8)
            if variant == '2':
                rect(p, 24, 19, 31, 22, (0, 0, 0, 255))
                rect(p, 26, 17, 29, 24, (0, 0, 0, 255))
                rect(p, 25, 20, 30, 21, (255, 255, 255, 255))
                rect(p, 27, 18, 28, 23, (255, 255, 255, 255))
            arrow(p)
            for folder in ('bitmap', 'bitmap/ex'):
                with open(os.path.join(data, folder, 'Drag%s%s.ico' % (kind, variant)), 'wb') as f:
                    f.write(ico(p))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '../../data'))
