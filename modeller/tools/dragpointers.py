#!/usr/bin/env python3
"""Draws the drag pointers of the drawing areas: dragpointers.py [data folder].

One 32 by 32 Windows icon file (32 bits a pixel with its transparency mask) for each pointer of
the view drags, the camera drag, the measuring and the wall opening, black outline on white,
written into both picture folders (bitmap/ and bitmap/ex/). The modeller takes a pointer
picture's centre as its hot spot, so each drawing is centred. Only the standard library and the icon writer of dragicons.py are used.
"""
import os
import sys

from dragicons import ico  # the same 32 by 32 icon file form

N = 32

# 16 by 16 drawings, each cell two pixels square: '#' black, '.' white, ' ' clear.
POINTERS = {
    'HorzV.ico': [  # horizontal move
        "                ",
        "                ",
        "                ",
        "                ",
        "   #        #   ",
        "  ##        ##  ",
        " #.##########.# ",
        "#..............#",
        "#..............#",
        " #.##########.# ",
        "  ##        ##  ",
        "   #        #   ",
        "                ",
        "                ",
        "                ",
        "                ",
    ],
    'VertV.ico': [  # vertical move
        "      ####      ",
        "     #....#     ",
        "    #......#    ",
        "   ####..####   ",
        "      #..#      ",
        "      #..#      ",
        "      #..#      ",
        "      #..#      ",
        "      #..#      ",
        "      #..#      ",
        "      #..#      ",
        "      #..#      ",
        "   ####..####   ",
        "    #......#    ",
        "     #....#     ",
        "      ####      ",
    ],
    'Rotate.ico': [  # about the target
        "                ",
        "     ######     ",
        "   ##......##   ",
        "  #..######..#  ",
        " #..#      #..# ",
        " #.#        #.# ",
        "#..#        #..#",
        "#.#          #.#",
        "#.#     ##   #.#",
        "#..#    ##  #..#",
        " #.#    ###..###",
        " #..#    #....# ",
        "  #..###  #..#  ",
        "   ##...#  ##   ",
        "     ####       ",
        "                ",
    ],
    'Move.ico': [  # along the line of sight
        "       ##       ",
        "      #..#      ",
        "     #....#     ",
        "    #......#    ",
        "   ####..####   ",
        "      #..#      ",
        "      #..#      ",
        "  ############  ",
        "  #..........#  ",
        "  ############  ",
        "      #..#      ",
        "      #..#      ",
        "   ####..####   ",
        "    #......#    ",
        "     #....#     ",
        "      ####      ",
    ],
    'Look.ico': [  # the sight turns
        "                ",
        "                ",
        "                ",
        "     ######     ",
        "   ##......##   ",
        "  #....##....#  ",
        " #....####....# ",
        "#.....####.....#",
        "#.....####.....#",
        " #....####....# ",
        "  #....##....#  ",
        "   ##......##   ",
        "     ######     ",
        "                ",
        "                ",
        "                ",
    ],
    'Zoom.ico': [  # field of view
        "##            ##",
        "#.#          #.#",
        " #.#        #.# ",
        "  #.#      #.#  ",
        "   #.#    #.#   ",
        "    #.#  #.#    ",
        "     #.##.#     ",
        "      #..#      ",
        "      #..#      ",
        "     #.##.#     ",
        "    #.#  #.#    ",
        "   #.#    #.#   ",
        "  #.#      #.#  ",
        " #.#        #.# ",
        "#.#          #.#",
        "##            ##",
    ],
    'Bank.ico': [  # bank
        "                ",
        "            ### ",
        "          ##..# ",
        "        ##..##  ",
        "      ##..##    ",
        "    ##..##      ",
        "  ##..##        ",
        " #..##          ",
        " ###            ",
        "                ",
        "   ##      ##   ",
        "  #..#    #..#  ",
        "   #..####..#   ",
        "    ##....##    ",
        "      ####      ",
        "                ",
    ],
    'Rotate3.ico': [  # about the selection
        "                ",
        "     ######     ",
        "   ##......##   ",
        "  #..######..#  ",
        " #..#      #..# ",
        " #.#  ####  #.# ",
        "#..#  #..#  #..#",
        "#.#   #..#   #.#",
        "#.#   #..#   #.#",
        "#..#  ####  #..#",
        " #.#    ###..###",
        " #..#    #....# ",
        "  #..###  #..#  ",
        "   ##...#  ##   ",
        "     ####       ",
        "                ",
    ],
    'scroll.ico': [  # the plan follows the pointer
        "       ##       ",
        "      #..#      ",
        "     #....#     ",
        "    ###..###    ",
        "   #  #..#  #   ",
        "  ##  #..#  ##  ",
        " #.####..####.# ",
        "#..............#",
        "#..............#",
        " #.####..####.# ",
        "  ##  #..#  ##  ",
        "   #  #..#  #   ",
        "    ###..###    ",
        "     #....#     ",
        "      #..#      ",
        "       ##       ",
    ],
    'camerdrg.ico': [  # the camera dragged in a plan view
        "                ",
        "                ",
        "   ####         ",
        "  #....#  ##### ",
        "  #....# #.....#",
        "  ######## ....#",
        "  #........#...#",
        "  #..####..#...#",
        "  #.#....#.#...#",
        "  #.#....#.#...#",
        "  #..####..#...#",
        "  #........#...#",
        "  ######### ...#",
        "         #.....#",
        "          ##### ",
        "                ",
    ],
    'dragmesr.ico': [  # measuring
        "       ##       ",
        "       ##       ",
        "       ##       ",
        "       ##       ",
        "       ##       ",
        "                ",
        "                ",
        "#####      #####",
        "#####      #####",
        "                ",
        "                ",
        "       ##       ",
        "       ##       ",
        "       ##       ",
        "       ##       ",
        "       ##       ",
    ],
    'dragwlhl.ico': [  # an opening in a wall
        "################",
        "#..............#",
        "#.############.#",
        "#.#....##....#.#",
        "#.#....##....#.#",
        "#.#....##....#.#",
        "#.#....##....#.#",
        "#.############.#",
        "#.#....##....#.#",
        "#.#....##....#.#",
        "#.#....##....#.#",
        "#.#....##....#.#",
        "#.############.#",
        "#..............#",
        "################",
        "                ",
    ],
}


def pixels_of(name, rows):
    # A drawing of another size would lose its edge to the crop without a word.
    if len(rows) != N // 2 or any(len(row) != N // 2 for row in rows):
        raise SystemExit(f"dragpointers.py: {name} is not 16 by 16")
    clear, black, white = (0, 0, 0, 0), (0, 0, 0, 255), (255, 255, 255, 255)
    p = [[clear] * N for _ in range(N)]
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            colour = black if c == '#' else white if c == '.' else clear
            for dy in range(2):
                for dx in range(2):
                    p[2 * y + dy][2 * x + dx] = colour
    return p


def main(data):
    for name, rows in POINTERS.items():
        picture = ico(pixels_of(name, rows))
        for folder in ('bitmap', 'bitmap/ex'):
            with open(os.path.join(data, folder, name), 'wb') as f:
                f.write(picture)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '../../data'))
