#!/usr/bin/env python3
"""Draws the program's icon, a lit cube seen from above, as tovel.svg and as
PNG files of the sizes desktops look for (hicolor/<size>/apps). Only the
standard library is needed: the faces are filled with 4x4 supersampling."""
import os
import struct
import sys
import zlib

# The cube's three visible faces in a 256 x 256 box: (points, RGB).
FACES = [
    ([(128, 20), (236, 74), (128, 128), (20, 74)], (120, 190, 255)),    # top
    ([(20, 74), (128, 128), (128, 240), (20, 186)], (40, 110, 200)),    # left
    ([(128, 128), (236, 74), (236, 186), (128, 240)], (20, 70, 150)),   # right
]


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for points, (r, g, b) in FACES:
        text = " ".join(f"{x},{y}" for x, y in points)
        parts.append(f'  <polygon points="{text}" fill="#{r:02x}{g:02x}{b:02x}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def inside(points, x, y):
    # Convex, clockwise on screen: inside when left of no edge.
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        if (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) < 0:
            return False
    return True


def png(size):
    scale = 256.0 / size
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    x = (px + (sx + 0.5) / 4) * scale
                    y = (py + (sy + 0.5) / 4) * scale
                    for points, colour in FACES:
                        if inside(points, x, y):
                            acc[0] += colour[0]
                            acc[1] += colour[1]
                            acc[2] += colour[2]
                            acc[3] += 255
                            break
            covered = acc[3] // 255
            if covered:
                row += bytes([acc[0] // covered, acc[1] // covered, acc[2] // covered, acc[3] // 16])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    folder = os.path.dirname(os.path.abspath(sys.argv[0]))
    with open(os.path.join(folder, "tovel.svg"), "w") as out:
        out.write(svg())
    for size in (16, 32, 48, 64, 128, 256):
        with open(os.path.join(folder, f"tovel-{size}.png"), "wb") as out:
            out.write(png(size))


main()
