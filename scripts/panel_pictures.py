#!/usr/bin/env python3
"""Draws the navigation panel's pictures into data/panel/<id>.png.

The panel blits each picture with pure blue (0, 0, 255) as its transparent
colour, so everything outside a shape is painted that colour. Run from the
repository root; the output is committed beside this script.
"""
import math
import os
import struct
import sys
import zlib

KEY = (0, 0, 255)
PANEL = (256, 52)
PAD = (52, 52)
# Button corners and sizes in panel coordinates, in the panel's button order,
# with the glyph each shows.
BUTTONS = [
    ((10, 16), (15, 16), "look_up"),
    ((27, 16), (13, 16), "look_down"),
    ((42, 16), (15, 16), "home"),
    ((63, 29), (20, 14), "collapse"),
    ((158, 12), (24, 24), "rise"),
    ((188, 12), (24, 24), "sink"),
    ((226, 15), (24, 24), "next"),
]
# Picture ids of each button: highlighted, pressed.
BUTTON_IDS = [(289, 290), (269, 287), (271, 288), (284, 283), (279, 278), (276, 275), (273, 285)]

BACK = (58, 68, 88)
BORDER = (150, 160, 180)
IDLE_BOX, IDLE_GLYPH = (78, 90, 114), (205, 210, 220)
HOT_BOX, HOT_GLYPH = (96, 120, 168), (255, 222, 64)
DOWN_BOX, DOWN_GLYPH = (36, 44, 62), (255, 150, 0)
MODE_GLYPH = (90, 220, 240)


class Picture:
    def __init__(self, w, h, fill=KEY):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def fill(self, inside, colour, dx=0, dy=0):
        """Paints every pixel whose centre (minus the offset) passes inside(x, y)."""
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5 - dx, y + 0.5 - dy):
                    self.px[y][x] = colour

    def polygon(self, points, colour, dx=0, dy=0):
        def inside(x, y):
            c = False
            n = len(points)
            for i in range(n):
                (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
                if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                    c = not c
            return c
        self.fill(inside, colour, dx, dy)

    def disc(self, cx, cy, r, colour, inner=0.0):
        self.fill(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def rounded(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            qx = min(max(x, x0 + r), x1 - r)
            qy = min(max(y, y0 + r), y1 - r)
            return (x - qx) ** 2 + (y - qy) ** 2 <= r * r
        self.fill(inside, colour)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] != KEY:
                    self.px[oy + y][ox + x] = other.px[y][x]

    def png(self, path):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.px)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


def arrow(pic, k, colour):
    """The pad's arrow of direction k (0 up, clockwise in 45-degree steps)."""
    cx, cy = PAD[0] / 2, PAD[1] / 2
    a = math.radians(45 * k)
    ux, uy = math.sin(a), -math.cos(a)  # outwards
    vx, vy = -uy, ux                    # across
    tip, base, half = 24, 14, 6

    def at(along, across):
        return (cx + ux * along + vx * across, cy + uy * along + vy * across)
    pic.polygon([at(tip, 0), at(base, half), at(base, -half)], colour)


def pad_base(pic):
    cx, cy = PAD[0] / 2, PAD[1] / 2
    pic.disc(cx, cy, 25.5, BORDER)
    pic.disc(cx, cy, 24.5, IDLE_BOX)
    for k in range(8):
        arrow(pic, k, IDLE_GLYPH)
    pic.disc(cx, cy, 6, BACK)


def glyph(pic, name, colour, w, h, shift):
    cx, cy = w / 2 + shift, h / 2 + shift
    if name == "look_up":
        pic.polygon([(cx, cy - 5), (cx + 5, cy + 3), (cx - 5, cy + 3)], colour)
    elif name == "look_down":
        pic.polygon([(cx, cy + 5), (cx + 5, cy - 3), (cx - 5, cy - 3)], colour)
    elif name == "home":
        pic.polygon([(cx, cy - 6), (cx + 6, cy), (cx + 4, cy), (cx + 4, cy + 5), (cx - 4, cy + 5),
                     (cx - 4, cy), (cx - 6, cy)], colour)
    elif name == "collapse":
        pic.polygon([(cx - 5, cy - 3), (cx + 5, cy - 3), (cx, cy + 3)], colour)
    elif name in ("rise", "sink"):
        s = -1 if name == "rise" else 1
        pic.polygon([(cx, cy + 8 * s), (cx + 7, cy + s), (cx + 3, cy + s), (cx + 3, cy - 4 * s),
                     (cx - 3, cy - 4 * s), (cx - 3, cy + s), (cx - 7, cy + s)], colour)
        pic.polygon([(cx - 7, cy - 8 * s), (cx + 7, cy - 8 * s), (cx + 7, cy - 6 * s), (cx - 7, cy - 6 * s)], colour)
    elif name == "next":
        pic.polygon([(cx - 6, cy - 7), (cx + 4, cy), (cx - 6, cy + 7)], colour)
        pic.polygon([(cx + 5, cy - 7), (cx + 8, cy - 7), (cx + 8, cy + 7), (cx + 5, cy + 7)], colour)


def button(w, h, name, box, colour, shift=0):
    pic = Picture(w, h)
    pic.rounded(0, 0, w, h, 3, box)
    glyph(pic, name, colour, w, h, shift)
    return pic


def main(out):
    os.makedirs(out, exist_ok=True)
    pictures = {}
    back = Picture(*PANEL)
    back.rounded(0, 8, PANEL[0], PANEL[1], 8, BORDER)
    back.rounded(1, 9, PANEL[0] - 1, PANEL[1] - 1, 7, BACK)
    pad = Picture(*PAD)
    pad_base(pad)
    back.blit(pad, 88, 0)
    for (corner, size, name) in BUTTONS:
        back.blit(button(size[0], size[1], name, IDLE_BOX, IDLE_GLYPH), *corner)
    pictures[280] = back
    # Pad directions: highlighted 250 + k, pressed 242 + k; mode 5 directions 300 + k.
    for k in range(8):
        for pid, colour in ((250 + k, HOT_GLYPH), (242 + k, DOWN_GLYPH), (300 + k, MODE_GLYPH)):
            p = Picture(*PAD)
            arrow(p, k, colour)
            pictures[pid] = p
    cx, cy = PAD[0] / 2, PAD[1] / 2
    # Mode pictures: orbit (a ring), slide and zoom (a cross), pan (a square);
    # mode 5 without a direction shows a dot.
    p = Picture(*PAD)
    p.disc(cx, cy, 11, MODE_GLYPH, inner=8)
    pictures[295] = p
    p = Picture(*PAD)
    p.polygon([(cx - 10, cy - 2), (cx + 10, cy - 2), (cx + 10, cy + 2), (cx - 10, cy + 2)], MODE_GLYPH)
    p.polygon([(cx - 2, cy - 10), (cx + 2, cy - 10), (cx + 2, cy + 10), (cx - 2, cy + 10)], MODE_GLYPH)
    pictures[299] = p
    p = Picture(*PAD)
    p.polygon([(cx - 8, cy - 8), (cx + 8, cy - 8), (cx + 8, cy + 8), (cx - 8, cy + 8)], MODE_GLYPH)
    pictures[293] = p
    p = Picture(*PAD)
    p.disc(cx, cy, 5, MODE_GLYPH)
    pictures[297] = p
    for (corner, size, name), (hot, down) in zip(BUTTONS, BUTTON_IDS):
        pictures[hot] = button(size[0], size[1], name, HOT_BOX, HOT_GLYPH)
        pictures[down] = button(size[0], size[1], name, DOWN_BOX, DOWN_GLYPH, shift=1)
    for pid, pic in sorted(pictures.items()):
        pic.png(os.path.join(out, "%d.png" % pid))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/panel")
