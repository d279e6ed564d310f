#!/usr/bin/env python3
"""Writes the stage sample's resources: the title scene (res/title.zqbi from tools/title.json, through the
builder-file writer) and the images: the sun, the banner and the hero's atlas page (solid colour blocks).
The hero's skeleton (res/hero.json) and atlas (res/hero.atlas) are written by hand.

usage: make_stage.py          (re)write the resources
       make_stage.py --check  the committed resources must be what this writes
"""
import importlib.util
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.dirname(HERE)
TOOLS = os.path.join(SAMPLE, "..", "..", "tools")


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


zqbi = load("zqbi_writer", os.path.join(TOOLS, "fixtures", "zqbi_writer.py"))
seeds = load("fuzz_seeds", os.path.join(TOOLS, "fuzz-seeds.py"))


def image(width, height, paint):
    """A PNG whose pixel (x, y from the top) is paint(x, y) -> (r, g, b, a)."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes(paint(x, y))
    return seeds.png(width, height, bytes(out))


def sun(x, y):
    inside = (x - 5.5) ** 2 + (y - 5.5) ** 2 <= 30
    corner = x < 3 and y < 3  # a notch shows the turning
    return (250, 210, 40, 255) if inside and not corner else (250, 120, 30, 255) if corner else (0, 0, 0, 0)


def banner(x, y):
    edge = x < 3 or y < 3 or x > 12 or y > 12
    return (90, 40, 20, 255) if edge else (240, 200, 120, 255)


# The hero's page, 32 x 16: torso (0, 0) 10 x 14, head (10, 0) 10 x 10, front leg (20, 0) and back leg
# (24, 0) 4 x 12 each; the atlas names these rectangles.
def hero(x, y):
    if x < 10 and y < 14:
        return (220, 90, 40, 255)
    if x < 20 and y < 10:
        return (250, 200, 160, 255) if not (16 <= x <= 17 and 3 <= y <= 4) else (20, 20, 20, 255)
    if x < 24 and y < 12:
        return (40, 50, 120, 255)
    if x < 28 and y < 12:
        return (25, 30, 80, 255)
    return (0, 0, 0, 0)


def outputs():
    with open(os.path.join(HERE, "title.json")) as f:
        title = zqbi.encode(json.load(f))
    return {
        "res/title.zqbi": title,
        "res/sun.png": image(12, 12, sun),
        "res/banner.png": image(16, 16, banner),
        "res/hero.png": image(32, 16, hero),
    }


def main(argv):
    check = len(argv) == 2 and argv[1] == "--check"
    if len(argv) > 1 and not check:
        print(__doc__)
        return 2
    failed = 0
    for name, data in outputs().items():
        path = os.path.join(SAMPLE, name)
        if check:
            if not os.path.exists(path) or open(path, "rb").read() != data:
                print("%s is not what %s writes" % (path, os.path.basename(__file__)))
                failed = 1
        else:
            with open(path, "wb") as f:
                f.write(data)
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
