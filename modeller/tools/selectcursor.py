#!/usr/bin/env python3
"""Draws the walk-through's pointer over a part that a click starts: selectcursor.py <file>.

A pointing hand, black outline on white, in a 32 by 32 Windows cursor file (32 bits a pixel
with its transparency mask). The modeller takes a cursor picture's centre as its hot spot, so
the tip of the finger stands on the centre. Only the standard library is used.
"""
import struct
import sys
from pathlib import Path

N = 32
HAND = [
    "     ##         ",
    "    #..#        ",
    "    #..#        ",
    "    #..#        ",
    "    #..###      ",
    "    #..#..###   ",
    "    #..#..#..## ",
    " ## #........#.#",
    "#..##..........#",
    "#...#..........#",
    " #.............#",
    "  #............#",
    "   #..........# ",
    "    #.........# ",
    "     #.......#  ",
    "     #########  ",
]
# The finger's tip (column 5 of the top row) on the centre pixel.
LEFT, TOP = N // 2 - 5, N // 2


def pixel(x, y):
    row, column = y - TOP, x - LEFT
    if 0 <= row < len(HAND) and 0 <= column < len(HAND[row]):
        return HAND[row][column]
    return " "


def cursor_file():
    colours = bytearray()
    mask = bytearray()
    for y in reversed(range(N)):  # bottom-up rows
        bits = 0
        for x in range(N):
            mark = pixel(x, y)
            if mark == "#":
                colours += bytes((0, 0, 0, 255))
            elif mark == ".":
                colours += bytes((255, 255, 255, 255))
            else:
                colours += bytes((0, 0, 0, 0))
                bits |= 1 << (N - 1 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 32, 0, len(colours) + len(mask), 0, 0,
                         0, 0)
    image = header + colours + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", N, N, 0, 0, N // 2, N // 2, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: selectcursor.py <file>")
    Path(sys.argv[1]).write_bytes(cursor_file())


if __name__ == "__main__":
    main()
