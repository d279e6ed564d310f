#!/usr/bin/env python3
"""Draws the editor-scene sample's images and writes its tile map and particle effect into ../res.

The title screen itself is tools/title.xml, an editor project; tools/editor-convert turns it into
res/title.zxb (see the README)."""
import importlib.util
import os

# The PNG writer of the fuzz seeds serves here too.
_here = os.path.dirname(os.path.abspath(__file__))
_seeds = importlib.util.spec_from_file_location(
    "fuzz_seeds", os.path.join(_here, "..", "..", "..", "tools", "fuzz-seeds.py"))
_module = importlib.util.module_from_spec(_seeds)
_seeds.loader.exec_module(_module)
png = _module.png


def image(width, height, colour_at):
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes(colour_at(x, y))
    return png(width, height, bytes(out))


def sky(x, y):
    # Night blue at the top fading to violet at the bottom (rows run top down).
    t = y / 23
    return (int(20 + 50 * t), int(24 + 10 * t), int(70 + 40 * t), 255)


def logo(x, y):
    # A gold bar with a dark frame and a notch in the middle.
    if x in (0, 47) or y in (0, 15):
        return (60, 30, 0, 255)
    if 22 <= x <= 25 and 4 <= y <= 11:
        return (120, 60, 10, 255)
    return (250, 200, 40, 255)


def tiles(x, y):
    # Two 16 x 16 tiles: grass on the left, stone on the right.
    if x < 16:
        return (40, 150, 60, 255) if y >= 4 else (90, 200, 90, 255)
    return (110, 110, 120, 255) if (x + y) % 8 else (80, 80, 90, 255)


def spark(x, y):
    c = 3.5
    d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5 / c
    return (255, 255, 255, max(0, int(255 * (1 - d))))


def button(pressed):
    def at(x, y):
        if x in (0, 39) or y in (0, 13):
            return (20, 20, 20, 255)
        return (60, 170, 230, 255) if not pressed else (30, 110, 160, 255)
    return at


def bar(fill):
    def at(x, y):
        if y in (0, 7) or x in (0, 59):
            return (20, 20, 20, 255)
        return fill
    return at


MAP = """<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="8" height="1" tilewidth="16" tileheight="16">
 <tileset firstgid="1" name="ground" tilewidth="16" tileheight="16">
  <image source="tiles.png" width="32" height="16"/>
 </tileset>
 <layer name="ground" width="8" height="1">
  <data encoding="csv">
1,1,2,1,1,2,1,1
</data>
 </layer>
</map>
"""

# A steady upward jet without any variance, so every run draws the same sparks.
SPARKS = {
    "maxParticles": 12, "duration": -1, "emitterType": 0, "angle": 90, "angleVariance": 0, "speed": 30,
    "speedVariance": 0, "gravityx": 0, "gravityy": 0, "radialAcceleration": 0, "tangentialAcceleration": 0,
    "particleLifespan": 0.8, "particleLifespanVariance": 0, "startParticleSize": 10, "finishParticleSize": 4,
    "startColorRed": 1, "startColorGreen": 0.6, "startColorBlue": 0.2, "startColorAlpha": 1,
    "finishColorRed": 1, "finishColorGreen": 0.9, "finishColorBlue": 0.4, "finishColorAlpha": 0.3,
    "sourcePositionVariancex": 0, "sourcePositionVariancey": 0,
}


def plist(values, texture):
    rows = "".join("\t<key>%s</key><real>%s</real>\n" % (k, v) for k, v in values.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n' + rows +
            "\t<key>blendFuncSource</key><integer>770</integer>\n"
            "\t<key>blendFuncDestination</key><integer>1</integer>\n"
            "\t<key>textureFileName</key><string>%s</string>\n</dict>\n</plist>\n" % texture)


def main():
    res = os.path.join(_here, "..", "res")
    os.makedirs(res, exist_ok=True)
    images = {
        "sky.png": image(32, 24, lambda x, y: sky(x, y)),
        "logo.png": image(48, 16, logo),
        "tiles.png": image(32, 16, tiles),
        "spark.png": image(8, 8, spark),
        "button.png": image(40, 14, button(False)),
        "button_pressed.png": image(40, 14, button(True)),
        "bar_back.png": image(60, 8, bar((50, 50, 60, 255))),
        "bar_fill.png": image(60, 8, bar((240, 120, 40, 255))),
    }
    for name, data in images.items():
        with open(os.path.join(res, name), "wb") as f:
            f.write(data)
    with open(os.path.join(res, "strip.tmx"), "w") as f:
        f.write(MAP)
    with open(os.path.join(res, "sparks.plist"), "w") as f:
        f.write(plist(SPARKS, "spark.png"))


if __name__ == "__main__":
    main()
