#!/usr/bin/env python3
"""Draws the images of the demo's settings panel: a nine-slice panel and button, a check box and a slider."""
import os

from make_sheet import png


def rounded(width, height, radius, fill, border, border_width=2):
    """A rounded box: fill inside, border colour on its edge, transparent outside."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            # Distance past the rounded corner's centre, 0 along the straight edges.
            dx = max(radius - x - 0.5, x + 0.5 - (width - radius), 0)
            dy = max(radius - y - 0.5, y + 0.5 - (height - radius), 0)
            d = (dx * dx + dy * dy) ** 0.5
            edge = min(x + 0.5, y + 0.5, width - x - 0.5, height - y - 0.5)
            if d > radius:
                row += [0, 0, 0, 0]
            elif d > radius - border_width or (d == 0 and edge < border_width):
                row += list(border) + [255]
            else:
                row += list(fill) + [255]
        rows.append(row)
    return rows


def disc(size, fill, border):
    rows = []
    c = size / 2
    for y in range(size):
        row = []
        for x in range(size):
            d = ((x + 0.5 - c) ** 2 + (y + 0.5 - c) ** 2) ** 0.5
            if d > c:
                row += [0, 0, 0, 0]
            elif d > c - 2:
                row += list(border) + [255]
            else:
                row += list(fill) + [255]
        rows.append(row)
    return rows


def cross(size, colour):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            on = 4 <= x < size - 4 and (abs(x - y) <= 1 or abs(x - (size - 1 - y)) <= 1)
            row += (list(colour) + [255]) if on else [0, 0, 0, 0]
        rows.append(row)
    return rows


IMAGES = {
    "panel.png": lambda: rounded(32, 32, 8, (30, 40, 80), (140, 170, 255)),
    "button.png": lambda: rounded(32, 24, 6, (70, 120, 220), (200, 220, 255)),
    "button_pressed.png": lambda: rounded(32, 24, 6, (40, 80, 170), (255, 255, 255)),
    "check_back.png": lambda: rounded(24, 24, 4, (20, 20, 40), (200, 220, 255)),
    "check_cross.png": lambda: cross(24, (120, 255, 160)),
    "slider_bar.png": lambda: rounded(64, 8, 4, (20, 20, 40), (140, 170, 255), 1),
    "slider_progress.png": lambda: rounded(64, 8, 4, (120, 255, 160), (140, 170, 255), 1),
    "slider_ball.png": lambda: disc(16, (250, 200, 60), (255, 255, 255)),
}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "ui")
    os.makedirs(out, exist_ok=True)
    for name, draw in sorted(IMAGES.items()):
        rows = draw()
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(len(rows[0]) // 4, len(rows), rows))


if __name__ == "__main__":
    main()
