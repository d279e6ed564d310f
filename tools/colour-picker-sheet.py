#!/usr/bin/env python3
"""Writes the colour picker's sprite sheet: extensions/ZQControlColourPickerSpriteSheet.png and .plist.

usage: colour-picker-sheet.py OUT_DIR   (the files go to OUT_DIR/extensions/)
Deterministic. The sizes match the picker's layout: a 196 x 176 panel whose hue ring (160 x 160, the ring
between radii 59 and 80) sits 8 points in, and a 120-point saturation-brightness disc 28 points in, so the
ring's centre falls on the ring test's fixed point and the disc's pick square (35 points in, 60 wide) inside it.
"""
import colorsys
import math
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png  # noqa: E402

# name: (x, y, width, height) in the sheet, y from the top.
FRAMES = {
    "menuColourPanelBackground.png": (0, 0, 196, 176),
    "huePickerBackground.png": (196, 0, 160, 160),
    "colourPickerBackground.png": (0, 176, 120, 120),
    "colourPickerOverlay.png": (120, 176, 120, 120),
    "colourPickerShadow.png": (240, 176, 120, 120),
    "colourPicker.png": (360, 176, 16, 16),
}
WIDTH, HEIGHT = 376, 296
CLEAR = (0, 0, 0, 0)


def byte(v):
    return max(0, min(255, int(round(v * 255))))


def panel(x, y, w, h):
    r = 12
    cx = max(0, r - x - 0.5, x + 0.5 - (w - r))
    cy = max(0, r - y - 0.5, y + 0.5 - (h - r))
    return (50, 50, 56, 255) if cx * cx + cy * cy <= r * r else CLEAR


def hue_ring(x, y, w, h):
    dx, dy = x + 0.5 - w / 2, h / 2 - (y + 0.5)  # dy upwards, as in node space
    d = math.hypot(dx, dy)
    if not 59 < d < 80:
        return CLEAR
    # The picker's hue: 0 left of the centre, growing counter-clockwise, 90 below.
    hue = (math.degrees(math.atan2(dy, dx)) + 180) % 360
    r, g, b = colorsys.hsv_to_rgb(hue / 360, 1, 1)
    return (byte(r), byte(g), byte(b), 255)


def in_disc(x, y, w, h):
    return math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) <= w / 2


def disc(x, y, w, h):
    return (255, 255, 255, 255) if in_disc(x, y, w, h) else CLEAR


def square(t):
    """Place 0..1 across the pick square (35 points in, 60 wide)."""
    return max(0.0, min(1.0, (t - 35) / 60))


def overlay(x, y, w, h):
    # White towards the right: the saturation falls from the square's left edge.
    return (255, 255, 255, byte(square(x + 0.5))) if in_disc(x, y, w, h) else CLEAR


def shadow(x, y, w, h):
    # Black towards the bottom: the brightness grows to the square's top.
    return (0, 0, 0, byte(1 - square(h - (y + 0.5)))) if in_disc(x, y, w, h) else CLEAR


def slider(x, y, w, h):
    d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
    if d > 7.5:
        return CLEAR
    return (20, 20, 20, 255) if d > 5.5 or d < 3 else (255, 255, 255, 255)


DRAW = {
    "menuColourPanelBackground.png": panel,
    "huePickerBackground.png": hue_ring,
    "colourPickerBackground.png": disc,
    "colourPickerOverlay.png": overlay,
    "colourPickerShadow.png": shadow,
    "colourPicker.png": slider,
}


def sheet():
    pixels = [[CLEAR] * WIDTH for _ in range(HEIGHT)]
    for name, (fx, fy, w, h) in FRAMES.items():
        draw = DRAW[name]
        for y in range(h):
            row = pixels[fy + y]
            for x in range(w):
                row[fx + x] = draw(x, y, w, h)
    return pixels


def plist():
    frames = ""
    for name, (x, y, w, h) in FRAMES.items():
        frames += ("<key>%s</key><dict><key>frame</key><string>{{%d,%d},{%d,%d}}</string>"
                   "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                   "<key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>"
                   "<key>sourceSize</key><string>{%d,%d}</string></dict>\n" % (name, x, y, w, h, w, h, w, h))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0"><dict><key>frames</key><dict>\n' + frames +
            '</dict><key>metadata</key><dict><key>format</key><integer>2</integer>'
            '<key>textureFileName</key><string>ZQControlColourPickerSpriteSheet.png</string></dict></dict></plist>\n')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = os.path.join(sys.argv[1], "extensions")
    os.makedirs(out, exist_ok=True)
    pixels = sheet()
    write_png(os.path.join(out, "ZQControlColourPickerSpriteSheet.png"), WIDTH, HEIGHT, lambda x, y: pixels[y][x])
    with open(os.path.join(out, "ZQControlColourPickerSpriteSheet.plist"), "w") as f:
        f.write(plist())


if __name__ == "__main__":
    main()
