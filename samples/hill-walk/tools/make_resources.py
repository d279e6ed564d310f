#!/usr/bin/env python3
"""Writes the hill-walk sample's resources: the walker (res/walker.z3b, a body on two legs with a skin and a
"walk" animation that swings the legs, through the 3D model writer, and its texture res/walker.png), the
height map of the hill (res/hill.png), the grass (res/grass.png) and the six faces of the sky
(res/sky_*.png), through the PNG writer.

usage: make_resources.py          (re)write the resources
       make_resources.py --check  the committed resources must be what this writes
"""
import importlib.util
import math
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


models = load("model3d_writer", os.path.join(TOOLS, "fixtures", "model3d_writer.py"))
terrain = load("terrain_writer", os.path.join(TOOLS, "fixtures", "terrain_writer.py"))

FACES = [  # normal, u, v with u x v = normal
    ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
    ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
    ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
    ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
]
HIP = 1.0   # the legs hang from the hip, 1 unit above the feet
LEG_X = 0.2


def box(vertices, indices, low, high, bone, u0, u1):
    """A box from low to high, every vertex bound to one skin bone, its faces across u0..u1 of the texture."""
    centre = [(low[i] + high[i]) / 2 for i in range(3)]
    half = [(high[i] - low[i]) / 2 for i in range(3)]
    for n, u, v in FACES:
        base = len(vertices) // 16
        for su, sv, (tu, tv) in ((-1, -1, (u0, 0.0)), (1, -1, (u1, 0.0)), (1, 1, (u1, 1.0)), (-1, 1, (u0, 1.0))):
            p = [centre[i] + half[i] * (n[i] + su * u[i] + sv * v[i]) for i in range(3)]
            vertices += p + list(map(float, n)) + [tu, tv] + [1.0, 0.0, 0.0, 0.0] + [float(bone), 0.0, 0.0, 0.0]
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]


def about_x(degrees):
    half = math.radians(degrees) / 2
    return (math.sin(half), 0.0, 0.0, math.cos(half))


def walker_model():
    vertices, indices = [], []
    box(vertices, indices, (-0.35, HIP, -0.2), (0.35, HIP + 0.8, 0.2), 0, 0.05, 0.45)
    box(vertices, indices, (-LEG_X - 0.12, 0.0, -0.12), (-LEG_X + 0.12, HIP, 0.12), 1, 0.55, 0.95)
    box(vertices, indices, (LEG_X - 0.12, 0.0, -0.12), (LEG_X + 0.12, HIP, 0.12), 2, 0.55, 0.95)
    t = models.translation
    # Skin bones with their inverse bind poses (the inverse of each bone's place in the model).
    bones = [("hip", t(0, -HIP, 0)), ("leg_l", t(LEG_X, -HIP, 0)), ("leg_r", t(-LEG_X, -HIP, 0))]
    steps = [0.0, 0.25, 0.5, 0.75, 1.0]
    swing = [0, 30, 0, -30, 0]

    def leg(x, sign):
        return [(time, about_x(sign * angle), (1, 1, 1), (x, 0, 0)) for time, angle in zip(steps, swing)]
    hip = [(time, (0, 0, 0, 1), (1, 1, 1), (0, HIP + (0.06 if angle else 0), 0)) for time, angle in zip(steps, swing)]
    return {
        "name": "walker",
        "attributes": [(3, "VERTEX_ATTRIB_POSITION"), (3, "VERTEX_ATTRIB_NORMAL"), (2, "VERTEX_ATTRIB_TEX_COORD"),
                       (4, "VERTEX_ATTRIB_BLEND_WEIGHT"), (4, "VERTEX_ATTRIB_BLEND_INDEX")],
        "vertices": vertices,
        "parts": [("walker_part", indices)],
        "materials": [("walker_mat", "walker.png")],
        "wrap": "CLAMP_TO_EDGE",
        "nodes": [
            {"id": "hip", "skeleton": True, "transform": t(0, HIP, 0), "parts": [],
             "children": [{"id": "leg_l", "skeleton": False, "transform": t(-LEG_X, 0, 0), "parts": [], "children": []},
                          {"id": "leg_r", "skeleton": False, "transform": t(LEG_X, 0, 0), "parts": [], "children": []}]},
            {"id": "walker", "skeleton": False, "transform": models.IDENTITY,
             "parts": [("walker_part", "walker_mat", bones)], "children": []},
        ],
        "skin": {"bones": bones, "root": ("hip", t(0, HIP, 0)),
                 "links": [("leg_l", "hip", t(-LEG_X, 0, 0)), ("leg_r", "hip", t(LEG_X, 0, 0))]},
        "animations": [{"id": "walk", "length": 1.0,
                        "bones": [("hip", hip), ("leg_l", leg(-LEG_X, 1)), ("leg_r", leg(LEG_X, -1))]}],
    }


# The cube map's faces: for a texel (s, t) in -1..1 across the face (t down its rows), its direction.
SKY_FACES = {
    "px": lambda s, t: (1.0, -t, -s), "nx": lambda s, t: (-1.0, -t, s),
    "py": lambda s, t: (s, 1.0, t), "ny": lambda s, t: (s, -1.0, -t),
    "pz": lambda s, t: (s, -t, 1.0), "nz": lambda s, t: (-s, -t, -1.0),
}


def sky(face, top, horizon, ground):
    """A face coloured by the height of each texel's direction above the horizon, not by its row: a row of a
    side face reaches lower towards its corners, so a blend by rows shows bands where the faces meet. The
    blend eases into the zenith and the nadir, so no edge shows where a flat colour would begin."""
    def colour(x, y):
        dx, dy, dz = SKY_FACES[face]((x + 0.5) / 8 - 1, (y + 0.5) / 8 - 1)
        height = dy / math.sqrt(dx * dx + dy * dy + dz * dz)
        far = top if height >= 0 else ground
        k = 1 - (1 - abs(height)) ** 2
        return tuple(round(horizon[i] + (far[i] - horizon[i]) * k) for i in range(3)) + (255,)
    return terrain.image(16, 16, 4, colour)


def all_files():
    hill = terrain.hill(65)
    blue, pale, green = (70, 120, 220), (200, 220, 245), (90, 150, 80)
    return {
        "walker.z3b": models.binary_bundle(walker_model(), "0.7"),
        # Left half the body's blue, right half the legs' brown.
        "walker.png": terrain.image(4, 4, 4, lambda x, y: (40, 70, 200, 255) if x < 2 else (120, 80, 40, 255)),
        # The hill rises from the corners to a round top, with a ripple so the walk goes up and down.
        "hill.png": terrain.image(65, 65, 1, lambda x, y: (min(255, round(hill(x, y) * 0.8 + 24 + 20 * math.sin(x / 5.0)
                                                                            * math.sin(y / 7.0) + 20)),)),
        "grass.png": terrain.image(4, 4, 4, lambda x, y: (70, 140, 60, 255) if (x + y) % 2 else (90, 165, 70, 255)),
        **{"sky_%s.png" % face: sky(face, blue, pale, green) for face in SKY_FACES},
    }


def main(argv):
    folder = os.path.join(SAMPLE, "res")
    if argv[1:] == ["--check"]:
        return terrain.write_or_check([argv[0], "--check", folder], all_files, __doc__)
    if argv[1:]:
        print(__doc__)
        return 2
    return terrain.write_or_check([argv[0], "--write", folder], all_files, __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
