#!/usr/bin/env python3
"""Draws the programs' icons and writes them as .ico files next to this script (icons/).

Standard library only. Each icon is a few flat shapes described in a 0..1 square, rendered at
16, 32 and 48 pixels with 4x4 supersampling, and stored as 32-bit BMP entries (with AND mask),
which every Windows version and resource compiler understands. Run it after changing a design
and commit the .ico files: the build only embeds them.
"""

import math
import os
import struct
import sys

SIZES = (16, 32, 48)
SUPERSAMPLE = 4


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def polygon(*points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                hit = not hit
        return hit
    return inside


def thick_line(xa, ya, xb, yb, half_width):
    dx, dy = xb - xa, yb - ya
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
        px, py = xa + t * dx, ya + t * dy
        return math.hypot(x - px, y - py) <= half_width
    return inside


# Colours are (r, g, b, a). Later shapes paint over earlier ones.
def racetest_shapes():
    """Two threads racing along their lanes towards one padlock."""
    red, blue = (214, 48, 49, 255), (9, 132, 227, 255)
    gold, dark = (253, 203, 110, 255), (45, 52, 54, 255)
    return [
        (round_rect(0.02, 0.02, 0.98, 0.98, 0.16), (240, 240, 240, 255)),
        (polygon((0.08, 0.14), (0.50, 0.14), (0.62, 0.26), (0.50, 0.38), (0.08, 0.38)), red),
        (polygon((0.08, 0.62), (0.50, 0.62), (0.62, 0.74), (0.50, 0.86), (0.08, 0.86)), blue),
        (ring(0.80, 0.42, 0.14, 0.07), dark),
        (round_rect(0.60, 0.44, 0.98, 0.80, 0.05), gold),
        (circle(0.79, 0.58, 0.05), dark),
        (rect(0.775, 0.58, 0.805, 0.70), dark),
    ]


def dirwatch_shapes():
    """A folder watched through a magnifying glass."""
    folder, folder_dark = (250, 190, 60, 255), (214, 140, 20, 255)
    glass, rim, handle = (200, 235, 255, 230), (45, 52, 54, 255), (99, 110, 114, 255)
    return [
        (round_rect(0.04, 0.16, 0.46, 0.34, 0.05), folder_dark),
        (round_rect(0.04, 0.24, 0.96, 0.86, 0.06), folder_dark),
        (round_rect(0.04, 0.32, 0.96, 0.86, 0.06), folder),
        (thick_line(0.70, 0.70, 0.92, 0.92, 0.07), handle),
        (circle(0.54, 0.54, 0.26), rim),
        (circle(0.54, 0.54, 0.19), glass),
    ]


def default_shapes():
    """A plain window for any other program."""
    frame, title, body = (45, 52, 54, 255), (9, 132, 227, 255), (250, 250, 250, 255)
    return [
        (round_rect(0.06, 0.10, 0.94, 0.90, 0.06), frame),
        (rect(0.10, 0.14, 0.90, 0.28), title),
        (rect(0.10, 0.32, 0.90, 0.86), body),
        (rect(0.18, 0.44, 0.62, 0.50), frame),
        (rect(0.18, 0.58, 0.78, 0.64), frame),
    ]


ICONS = {
    "racetest": racetest_shapes,
    "dirwatch": dirwatch_shapes,
    "default": default_shapes,
}


def render(shapes, size):
    """Returns rows top-down of (r, g, b, a), premultiplied then averaged per pixel."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    colour = (0, 0, 0, 0)
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = over(c, colour)
                    a = colour[3] / 255.0
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            samples = n * n
            alpha = acc[3] / samples
            if alpha > 0:
                rgb = [round(acc[i] / acc[3]) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha * 255)))
        rows.append(row)
    return rows


def over(top, bottom):
    ta, ba = top[3] / 255.0, bottom[3] / 255.0
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    mix = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return (round(mix[0]), round(mix[1]), round(mix[2]), round(a * 255))


def bmp_entry(rows):
    """A DIB as stored in an ICO: header with doubled height, BGRA bottom-up, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs.append(data)
    for data in blobs:
        out += data
    return bytes(out)


def main():
    out_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(out_dir, exist_ok=True)
    for name, shapes in ICONS.items():
        images = [(size, bmp_entry(render(shapes(), size))) for size in SIZES]
        path = os.path.join(out_dir, name + ".ico")
        with open(path, "wb") as f:
            f.write(ico(images))
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
