#!/usr/bin/env python3
"""Draws Tilewerk's icon: four tiles of a style file on a dark frame, as pixel art.

The picture is a 16x16 grid, so every size is a whole multiple of it and stays crisp: the SVG draws
one rectangle per run of pixels, the PNGs enlarge each pixel to a square block. Run it from any
folder; it rewrites tilewerk.svg and the PNG sizes beside itself, and the Windows icon
../windows/tilewerk.ico, which holds the sizes Explorer and the taskbar ask for as PNG pictures.
"""
import os
import struct
import zlib

FRAME, CLEAR = '1f232b', None
BRICK, MORTAR = 'b5523b', 'e0c9a6'
GRASS, BLADE = '4f9a3a', '8fd16a'
WATER, WAVE = '2f6fb3', '8cc2f0'
ROAD, STRIPE = '50555c', 'f0c53a'

def picture():
    grid = [[FRAME] * 16 for _ in range(16)]
    for x, y in ((0, 0), (15, 0), (0, 15), (15, 15)):
        grid[y][x] = CLEAR  # rounded corners
    def tile(left, top, pixel):
        for y in range(7):
            for x in range(7):
                grid[top + y][left + x] = pixel(x, y)
    # Brick wall: courses of three rows with the joints offset from course to course.
    tile(1, 1, lambda x, y: MORTAR if y in (2, 5) or (x == 4 and y in (0, 1, 6)) or (x == 1 and y in (3, 4)) else BRICK)
    # Grass with a few lighter blades.
    tile(8, 1, lambda x, y: BLADE if (x, y) in ((1, 1), (4, 2), (2, 4), (5, 5), (0, 6)) else GRASS)
    # Water with two waves.
    tile(1, 8, lambda x, y: WAVE if (y == 2 and x in (1, 2, 3)) or (y == 4 and x in (3, 4, 5)) else WATER)
    # Road with a dashed centre line.
    tile(8, 8, lambda x, y: STRIPE if x == 3 and y in (0, 1, 3, 4, 6) else ROAD)
    return grid

def svg(grid):
    rects = []
    for y, row in enumerate(grid):
        x = 0
        while x < 16:
            colour = row[x]
            end = x
            while end < 16 and row[end] == colour:
                end += 1
            if colour:
                rects.append(f'  <rect x="{x}" y="{y}" width="{end - x}" height="1" fill="#{colour}"/>')
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16"'
            ' shape-rendering="crispEdges">\n' + '\n'.join(rects) + '\n</svg>\n')

def png(grid, scale):
    size = 16 * scale
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            colour = grid[y // scale][x // scale]
            raw += bytes.fromhex(colour) + b'\xff' if colour else b'\0\0\0\0'
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))

def ico(pictures):
    # ICONDIR, one ICONDIRENTRY per picture (a width of 0 means 256), then the PNG data.
    header = struct.pack('<HHH', 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, data = b'', b''
    for size, picture in pictures:
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(picture), offset + len(data))
        data += picture
    return header + entries + data

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    grid = picture()
    with open(os.path.join(here, 'tilewerk.svg'), 'w') as f:
        f.write(svg(grid))
    for scale in (1, 2, 3, 4, 8, 16):
        size = 16 * scale
        with open(os.path.join(here, f'tilewerk-{size}.png'), 'wb') as f:
            f.write(png(grid, scale))
    with open(os.path.join(here, '..', 'windows', 'tilewerk.ico'), 'wb') as f:
        f.write(ico([(16 * scale, png(grid, scale)) for scale in (1, 2, 3, 4, 16)]))

if __name__ == '__main__':
    main()
