#!/usr/bin/env python3
"""Draws the demo's sprite sheet (four 32x32 frames in a 64x64 PNG) and writes its property list."""
import math
import os
import struct
import zlib

SIZE = 32
FRAMES = [  # name, colour, shape
    ("ship.png", (250, 200, 60), "diamond"),
    ("rock.png", (150, 110, 90), "disc"),
    ("star.png", (255, 255, 255), "star"),
    ("gem.png", (80, 220, 140), "square"),
]


def inside(shape, x, y):
    cx, cy = x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5
    if shape == "disc":
        return cx * cx + cy * cy <= 13.5 ** 2
    if shape == "diamond":
        return abs(cx) + abs(cy) <= 14
    if shape == "square":
        return abs(cx) <= 10 and abs(cy) <= 10
    r = math.hypot(cx, cy)
    a = math.atan2(cy, cx)
    return r <= 6 + 8 * (0.5 + 0.5 * math.cos(5 * a))


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")
    width = height = SIZE * 2
    rows = [[0] * (width * 4) for _ in range(height)]
    entries = []
    for i, (name, colour, shape) in enumerate(FRAMES):
        ox, oy = (i % 2) * SIZE, (i // 2) * SIZE
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(shape, x, y):
                    p = (ox + x) * 4
                    rows[oy + y][p:p + 4] = [colour[0], colour[1], colour[2], 255]
        entries.append(
            "\t\t<key>%s</key>\n\t\t<dict>\n"
            "\t\t\t<key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
            "\t\t\t<key>offset</key><string>{0,0}</string>\n"
            "\t\t\t<key>rotated</key><false/>\n"
            "\t\t\t<key>sourceSize</key><string>{%d,%d}</string>\n"
            "\t\t</dict>\n" % (name, ox, oy, SIZE, SIZE, SIZE, SIZE))
    with open(os.path.join(out, "sheet.png"), "wb") as f:
        f.write(png(width, height, rows))
    with open(os.path.join(out, "sheet.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<plist version="1.0">\n<dict>\n\t<key>frames</key>\n\t<dict>\n' + "".join(entries) +
                '\t</dict>\n\t<key>metadata</key>\n\t<dict>\n'
                '\t\t<key>format</key><integer>2</integer>\n'
                '\t\t<key>textureFileName</key><string>sheet.png</string>\n'
                '\t\t<key>size</key><string>{%d,%d}</string>\n'
                '\t</dict>\n</dict>\n</plist>\n' % (width, height))


if __name__ == "__main__":
    main()
