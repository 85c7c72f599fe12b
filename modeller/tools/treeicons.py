#!/usr/bin/env python3
"""Draws the 51 node pictures of the part hierarchy window: treeicons.py <folder>.

Each picture is 16 by 16 pixels, written as i1.png to i51.png (the image index of a node).
Parts are folders (plain, current layer green, selected red, hidden grey with a cross), models
a cube, the item nodes badges of their own colour and mark, shapes a small outline of their
kind (blue, or red on yellow while selected), viewpoints an eye, walks a path, lights a sun,
a bulb and a spot cone. Only the standard library is used, so the pictures can be drawn again
on any machine.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

N = 16


class Picture:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * N for _ in range(N)]

    def put(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(N):
            for x in range(N):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    self.put(x, y, ring if ring and d > r - 1 else c)

    def png(self):
        raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


BLACK = (40, 40, 40, 255)
WHITE = (255, 255, 255, 255)
GREY = (150, 150, 150, 255)


def folder(body, stacked=False, cross=False):
    p = Picture()
    edge = tuple(max(0, v - 90) for v in body[:3]) + (255,)
    if stacked:
        p.rect(4, 2, 14, 10, edge)
        p.rect(5, 3, 13, 9, tuple(min(255, v + 40) for v in body[:3]) + (255,))
    p.rect(1, 4, 6, 5, edge)
    p.rect(1, 5, 12, 14, edge)
    p.rect(2, 6, 11, 13, body)
    if cross:
        p.line(2, 6, 11, 13, (200, 30, 30, 255))
        p.line(11, 6, 2, 13, (200, 30, 30, 255))
    return p


def root():
    p = Picture()
    p.disc(7.5, 7.5, 7, (70, 120, 220, 255), BLACK)
    p.rect(5, 5, 10, 10, WHITE)
    p.frame(5, 5, 10, 10, BLACK)
    return p


def cube(c=(230, 170, 60, 255)):
    p = Picture()
    dark = tuple(max(0, v - 70) for v in c[:3]) + (255,)
    light = tuple(min(255, v + 50) for v in c[:3]) + (255,)
    p.rect(2, 6, 10, 14, c)
    for i in range(4):
        p.line(2 + i, 5 - i, 10 + i, 5 - i, light)
        p.line(11 + i, 6 - i, 11 + i, 14 - i, dark)
    p.frame(2, 6, 10, 14, BLACK)
    p.line(2, 5, 5, 2, BLACK)
    p.line(5, 2, 14, 2, BLACK)
    p.line(14, 2, 14, 10, BLACK)
    p.line(10, 6, 14, 2, BLACK)
    p.line(10, 14, 14, 10, BLACK)
    return p


# Item badges: a rounded square in the item's colour with a mark of its own.
ITEM_COLOURS = [(90, 160, 90), (200, 120, 40), (140, 90, 190), (60, 140, 180), (200, 70, 120),
                (40, 120, 200), (120, 120, 40), (100, 100, 100), (180, 140, 60), (220, 60, 60)]


def item(kind):
    p = Picture()
    c = ITEM_COLOURS[kind] + (255,)
    p.rect(2, 2, 13, 13, c)
    p.frame(2, 2, 13, 13, BLACK)
    w = WHITE
    if kind == 0:    # placement: cross hair
        p.line(4, 8, 11, 8, w); p.line(8, 4, 8, 11, w)
    elif kind == 1:  # sensors: concentric rings
        p.disc(8, 8, 4, c, w); p.put(8, 8, w)
    elif kind == 2:  # routes: arrow
        p.line(4, 8, 11, 8, w); p.line(9, 6, 11, 8, w); p.line(9, 10, 11, 8, w)
    elif kind == 3:  # attribute: tag lines
        for y in (5, 8, 11):
            p.line(4, y, 11, y, w)
    elif kind == 4:  # action: play triangle
        for i in range(6):
            p.line(5, 5 + i // 2, 5 + i, 8, w); p.line(5, 11 - i // 2, 5 + i, 8, w)
    elif kind == 5:  # anchor: hook
        p.line(8, 4, 8, 11, w); p.line(5, 6, 11, 6, w); p.line(5, 10, 8, 12, w)
        p.line(11, 10, 8, 12, w)
    elif kind == 6:  # inline: nested frame
        p.frame(5, 5, 10, 10, w); p.rect(7, 7, 8, 8, w)
    elif kind == 7:  # linked files: two sheets
        p.frame(4, 4, 9, 10, w); p.frame(7, 6, 11, 12, w)
    elif kind == 8:  # texture: checker
        for y in range(4, 12):
            for x in range(4, 12):
                if (x // 2 + y // 2) % 2 == 0:
                    p.put(x, y, w)
    else:            # colour: three dots
        p.disc(6, 6, 1.6, (255, 240, 80, 255)); p.disc(10, 6, 1.6, (80, 240, 255, 255))
        p.disc(8, 10, 1.6, w)
    return p


def shape(kind, marked):
    p = Picture()
    ink = (200, 30, 30, 255) if marked else (40, 80, 200, 255)
    if marked:
        p.rect(0, 0, 15, 15, (255, 240, 120, 255))
    if kind == 0:                       # box
        p.frame(3, 5, 10, 12, ink); p.line(3, 5, 6, 2, ink); p.line(6, 2, 13, 2, ink)
        p.line(13, 2, 13, 9, ink); p.line(10, 5, 13, 2, ink); p.line(10, 12, 13, 9, ink)
    elif kind == 1:                     # sphere
        p.disc(7.5, 7.5, 5.5, (0, 0, 0, 0), ink); p.line(3, 8, 12, 8, ink)
    elif kind in (2, 3):                # cylinder, cone
        top = 3 if kind == 2 else 7
        p.line(4, 12, 11, 12, ink)
        if kind == 2:
            p.frame(4, 3, 11, 12, ink)
        else:
            p.line(4, 12, 7, 3, ink); p.line(11, 12, 8, 3, ink)
        p.put(top, 3, ink)
    elif kind == 4:                     # torus
        p.disc(7.5, 7.5, 6, (0, 0, 0, 0), ink); p.disc(7.5, 7.5, 2.5, (0, 0, 0, 0), ink)
    elif kind == 5:                     # revolution: vase
        p.line(5, 3, 10, 3, ink); p.line(5, 3, 4, 8, ink); p.line(10, 3, 11, 8, ink)
        p.line(4, 8, 6, 12, ink); p.line(11, 8, 9, 12, ink); p.line(6, 12, 9, 12, ink)
    elif kind == 6:                     # extrusion: L prism
        p.frame(3, 4, 6, 12, ink); p.frame(6, 9, 12, 12, ink); p.line(6, 4, 9, 2, ink)
    elif kind == 7:                     # sweep: curve
        for x in range(2, 14):
            y = round(8 + 4 * math.sin((x - 2) / 11 * math.pi * 1.5))
            p.put(x, y, ink); p.put(x, y - 1, ink)
    elif kind == 8:                     # polyhedron: pyramid
        p.line(2, 12, 13, 12, ink); p.line(2, 12, 8, 2, ink); p.line(13, 12, 8, 2, ink)
        p.line(8, 2, 9, 12, ink)
    elif kind == 9:                     # wall: bricks
        for y in (4, 8, 12):
            p.line(2, y, 13, y, ink)
        for x in (4, 9):
            p.line(x, 4, x, 8, ink)
        for x in (6, 11):
            p.line(x, 8, x, 12, ink)
        p.frame(2, 4, 13, 12, ink)
    elif kind == 10:                    # roof
        p.line(1, 9, 8, 3, ink); p.line(8, 3, 14, 9, ink); p.frame(3, 9, 12, 13, ink)
    else:                               # plug-in polygon: star
        for a in range(5):
            t0 = a * 4 * math.pi / 5 - math.pi / 2
            t1 = (a + 1) * 4 * math.pi / 5 - math.pi / 2
            p.line(round(8 + 6 * math.cos(t0)), round(8 + 6 * math.sin(t0)),
                   round(8 + 6 * math.cos(t1)), round(8 + 6 * math.sin(t1)), ink)
    return p


def unused():
    p = Picture()
    p.disc(7.5, 7.5, 2, GREY)
    return p


def eye():
    p = Picture()
    for x in range(1, 15):
        dy = round(4 * math.sin((x - 1) / 13 * math.pi))
        p.put(x, 8 - dy, BLACK); p.put(x, 8 + dy, BLACK)
    p.disc(7.5, 8, 2.6, (60, 140, 90, 255)); p.disc(7.5, 8, 1, BLACK)
    return p


def walk():
    p = Picture()
    for i, (x, y) in enumerate([(3, 12), (6, 9), (5, 6), (9, 4), (12, 2)]):
        p.disc(x, y, 1.3, (90, 60, 30, 255) if i % 2 else (150, 100, 50, 255))
    p.line(2, 14, 13, 14, GREY)
    return p


def light(kind):
    p = Picture()
    yellow = (250, 200, 30, 255)
    if kind == 0:
        p.disc(7.5, 7.5, 3.5, yellow, BLACK)
        for a in range(8):
            t = a * math.pi / 4
            p.line(round(7.5 + 5 * math.cos(t)), round(7.5 + 5 * math.sin(t)),
                   round(7.5 + 7 * math.cos(t)), round(7.5 + 7 * math.sin(t)), (220, 140, 0, 255))
    elif kind == 1:
        p.disc(7.5, 6, 4.5, yellow, BLACK)
        p.rect(6, 11, 9, 14, GREY); p.frame(6, 11, 9, 14, BLACK)
    else:
        p.rect(6, 1, 9, 4, BLACK)
        for y in range(5, 15):
            half = (y - 4) // 2 + 1
            p.line(8 - half, y, 7 + half, y, yellow)
        p.line(7, 5, 2, 14, BLACK); p.line(8, 5, 13, 14, BLACK)
    return p


def pictures():
    plain, layer, selected = (240, 200, 90, 255), (90, 200, 90, 255), (230, 80, 70, 255)
    table = {1: root(), 2: folder(plain), 3: folder(plain, True), 4: cube(),
             5: folder(layer), 6: folder(selected), 7: folder(layer, True),
             8: folder(selected, True), 19: folder((190, 190, 190, 255), False, True),
             47: eye(), 48: walk(), 49: light(0), 50: light(1), 51: light(2)}
    for k in range(10):
        table[9 + k] = item(k)
    for t in range(12):
        table[20 + t] = shape(t, False)
        table[33 + t] = shape(t, True)
    for i in (32, 45, 46):
        table[i] = unused()
    return table


def main():
    folder_path = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    folder_path.mkdir(parents=True, exist_ok=True)
    table = pictures()
    assert sorted(table) == list(range(1, 52))
    for index, picture in table.items():
        (folder_path / f"i{index}.png").write_bytes(picture.png())


if __name__ == "__main__":
    main()
