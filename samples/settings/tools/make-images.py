#!/usr/bin/env python3
"""Writes the settings sample's images into ../res. Deterministic: the same bytes every run.

Run: python3 samples/settings/tools/make-images.py
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
from pngwrite import write_png  # noqa: E402

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res")


def png(name, width, height, pixel):
    write_png(os.path.join(RES, name), width, height, pixel)


def rounded(width, height, radius, colour):
    def pixel(x, y):
        cx = max(0, radius - x - 0.5, x + 0.5 - (width - radius))
        cy = max(0, radius - y - 0.5, y + 0.5 - (height - radius))
        return colour if cx * cx + cy * cy <= radius * radius else (0, 0, 0, 0)
    return pixel


def disc(size, colour, rim=None):
    def pixel(x, y):
        d = ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5
        if d > size / 2:
            return (0, 0, 0, 0)
        return rim if rim and d > size / 2 - 2 else colour
    return pixel


def sign(width, height, plus):
    base = rounded(width, height, 6, (70, 80, 110, 255))

    def pixel(x, y):
        bar = abs(y + 0.5 - height / 2) < 2 and abs(x + 0.5 - width / 2) < 8
        post = plus and abs(x + 0.5 - width / 2) < 2 and abs(y + 0.5 - height / 2) < 8
        return (240, 240, 240, 255) if bar or post else base(x, y)
    return pixel


os.makedirs(RES, exist_ok=True)
png("button.png", 24, 24, rounded(24, 24, 8, (60, 120, 220, 255)))
png("button_lit.png", 24, 24, rounded(24, 24, 8, (240, 160, 40, 255)))
png("track.png", 160, 10, rounded(160, 10, 5, (70, 70, 80, 255)))
png("progress.png", 160, 10, rounded(160, 10, 5, (60, 200, 120, 255)))
png("knob.png", 22, 22, disc(22, (250, 250, 250, 255), (40, 40, 40, 255)))
png("switch_mask.png", 72, 30, rounded(72, 30, 15, (255, 255, 255, 255)))
png("switch_on.png", 58, 30, rounded(58, 30, 0, (60, 200, 120, 255)))
png("switch_off.png", 58, 30, rounded(58, 30, 0, (200, 70, 70, 255)))
png("switch_thumb.png", 30, 30, disc(30, (250, 250, 250, 255), (40, 40, 40, 255)))
png("minus.png", 40, 30, sign(40, 30, False))
png("plus.png", 40, 30, sign(40, 30, True))
png("row.png", 16, 16, rounded(16, 16, 4, (36, 40, 60, 255)))
