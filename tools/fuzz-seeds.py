#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: small valid inputs of every format, made here.

usage: fuzz-seeds.py OUT_DIR     (one folder per target below OUT_DIR)
Images that only the format libraries can write (JPEG, TIFF, WebP) come from the fuzz build's
fuzz-seed-images program.
"""
import base64
import gzip
import io
import json
import math
import os
import plistlib
import struct
import sys
import zipfile
import zlib


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import png_from_rgba as png  # noqa: E402


def pixels(width, height):
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes(((x * 40) & 255, (y * 40) & 255, ((x ^ y) * 20) & 255, 255 if x < width // 2 else 0))
    return bytes(out)


def nine_patch(width, height):
    # Opaque runs in the top row and left column mark the stretchable part.
    data = bytearray(pixels(width, height))
    for i in range(3, len(data), 4):
        data[i] = 0
    for x in range(2, width - 2):
        data[x * 4 + 3] = 255
    for y in range(2, height - 2):
        data[y * width * 4 + 3] = 255
    return png(width, height, bytes(data))


def tga(width, height, rle):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    body = bytearray()
    src = pixels(width, height)
    for i in range(0, len(src), 4):
        r, g, b, a = src[i:i + 4]
        if rle:
            body += bytes((0,))  # a raw packet of one pixel
        body += bytes((b, g, r, a))
    return header + bytes(body)


def pvr3(fmt, width, height, payload, levels=1):
    return (b"PVR\x03" + struct.pack("<I", 0) + fmt + struct.pack("<IIIIIIIII", 0, 0, height, width, 1, 1, 1,
                                                                     levels, 0) + payload)


def pkm(width, height):
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    return b"PKM 10" + struct.pack(">HHHHH", 0, width, height, width, height) + b"\x5a\xa5\x3c\xc3\x12\x34\x56\x78" * blocks


def dds_dxt1(width, height):
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIIII", header, 4, 124, 0x1007, height, width, 0)
    struct.pack_into("<I", header, 28, 1)  # mipmaps
    struct.pack_into("<II4s", header, 76, 32, 4, b"DXT1")
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    return bytes(header) + b"\x00\xf8\xe0\x07\x55\xaa\x55\xaa" * blocks


def ktx_atitc(width, height):
    ident = b"\xabKTX 11\xbb\r\n\x1a\n"
    # ATC RGB (0x8C92) with one level.
    header = struct.pack("<13I", 0x04030201, 0, 1, 0, 0x8C92, 0, width, height, 0, 0, 1, 1, 0)
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    level = b"\x1f\x00\xe0\x07\x44\x44\x44\x44" * blocks
    return ident + header + struct.pack("<I", len(level)) + level


def xxtea_encrypt(plain, key):
    # Little-endian words, the length appended as the last word; the published algorithm.
    def words(b):
        b = b + b"\0" * (-len(b) % 4)
        return list(struct.unpack("<%dI" % (len(b) // 4), b))

    v = words(plain) + [len(plain)]
    return struct.pack("<%dI" % len(v), *encipher_words(v, words(key[:16].ljust(16, b"\0"))))


def encipher_words(v, k):
    """The XXTEA block cipher over a list of words with a four-word key; the published algorithm."""
    v = list(v)
    n = len(v)
    delta, total = 0x9E3779B9, 0
    z = v[-1]
    for _ in range(6 + 52 // n):
        total = (total + delta) & 0xFFFFFFFF
        e = (total >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((total ^ y) + (k[(p & 3) ^ e] ^ z))
            v[p] = (v[p] + mx) & 0xFFFFFFFF
            z = v[p]
    return v


def zqz(plain, version=2, key=None):
    """The compressed container; with a key of four words the keyed form, its body enciphered from byte 12."""
    body = struct.pack(">I", len(plain)) + zlib.compress(plain)
    if key is None:
        return b"ZQZ!" + struct.pack(">HH", 0, version) + b"\0" * 4 + body
    body += b"\0" * (-len(body) % 4)
    words = struct.unpack("<%dI" % (len(body) // 4), body)
    return b"ZQZp" + struct.pack(">HH", 0, 0) + b"\0" * 4 + struct.pack("<%dI" % len(words),
                                                                        *encipher_words(words, key))


MATERIAL = b"""material base
{
    technique
    {
        pass 0
        {
            shader
            {
                vertexShader = shaders/sprite.vert
                defines = TINT;LIGHTS 2
                u_color = 1, 0.5, 0.25, 1
            }
            renderState
            {
                blend = true
                blendSrc = SRC_ALPHA
                depthTest = false
            }
            sampler u_texture
            {
                path = textures/a.png
                mipmap = true
            }
        }
    }
}

material derived : base
{
    technique
    {
        pass 0
        {
            shader
            {
                u_color = 0, 1, 0, 1
            }
        }
    }
}
"""


class FlatTable:
    """A FlatBuffers table written slot by slot, laid out front to back (references point forward)."""

    def __init__(self):
        self.fields = []  # (slot, kind, payload)

    def scalar(self, slot, fmt, value):
        self.fields.append((slot, "inline", (struct.pack("<" + fmt, value), struct.calcsize(fmt))))
        return self

    def inline(self, slot, data, align):
        self.fields.append((slot, "inline", (data, align)))
        return self

    def string(self, slot, text):
        self.fields.append((slot, "string", text.encode()))
        return self

    def table(self, slot, child):
        self.fields.append((slot, "table", child))
        return self

    def tables(self, slot, children):
        self.fields.append((slot, "tables", children))
        return self

    def strings(self, slot, texts):
        self.fields.append((slot, "strings", [t.encode() for t in texts]))
        return self

    def once(self):
        """Written once and referenced by offset from every place that names it (readers visit it at each);
        every place must come before the table's first writing, since references only point forward."""
        self.shared = True
        return self


def flatbuffer(root):
    out = bytearray(4)
    written = {}

    def align(a):
        while len(out) % a:
            out.append(0)

    def patch(at, target):
        assert target > at, "a reference must point forward"
        out[at:at + 4] = struct.pack("<I", target - at)

    def put32(v):
        align(4)
        at = len(out)
        out.extend(struct.pack("<I", v))
        return at

    def string(b):
        at = put32(len(b))
        out.extend(b + b"\0")
        return at

    def table(t):
        if id(t) in written:
            return written[id(t)]
        top = max([f[0] for f in t.fields], default=-1)
        align(2)
        vt = len(out)
        out.extend(bytes(4 + 2 * (top + 1)))
        align(4)
        start = len(out)
        out.extend(bytes(4))
        slots = [0] * (top + 1)
        refs = []
        for slot, kind, payload in t.fields:
            if kind == "inline":
                data, a = payload
                align(a)
                slots[slot] = len(out) - start
                out.extend(data)
            else:
                align(4)
                slots[slot] = len(out) - start
                refs.append((len(out), kind, payload))
                out.extend(bytes(4))
        out[vt:vt + 4] = struct.pack("<HH", 4 + 2 * (top + 1), len(out) - start)
        for i, o in enumerate(slots):
            out[vt + 4 + 2 * i:vt + 6 + 2 * i] = struct.pack("<H", o)
        out[start:start + 4] = struct.pack("<i", start - vt)
        if getattr(t, "shared", False):
            written[id(t)] = start
        for at, kind, payload in refs:
            if kind == "structs":
                vec = put32(len(payload) // 8)
                out.extend(payload)
                patch(at, vec)
            elif kind == "string":
                patch(at, string(payload))
            elif kind == "table":
                patch(at, table(payload))
            else:
                vec = put32(len(payload))
                out.extend(bytes(4 * len(payload)))
                for i, item in enumerate(payload):
                    patch(vec + 4 + 4 * i, string(item) if kind == "strings" else table(item))
                patch(at, vec)
        return start

    patch(0, table(root))
    align(4)
    return bytes(out)


def editor_node(cls, data, children=(), custom=""):
    t = FlatTable().string(0, cls).tables(1, list(children)).string(3, custom)
    if data is not None:
        t.table(2, FlatTable().table(0, data))
    return t


def widget_options(name, tag=0):
    vec2 = lambda x, y: struct.pack("<2f", x, y)
    layout = FlatTable().scalar(0, "B", 1).scalar(2, "f", 0.5).string(10, "LeftEdge").string(11, "TopEdge")
    return (FlatTable().string(0, name).scalar(1, "i", 7).inline(2, vec2(0, 0), 4).scalar(4, "B", 1)
            .scalar(5, "B", 200).scalar(6, "i", tag).inline(7, vec2(10, 20), 4).inline(8, vec2(1, 2), 4)
            .inline(9, vec2(0.5, 0.5), 4).inline(10, bytes((255, 10, 20, 30)), 1).inline(11, vec2(32, 32), 4)
            .string(17, "user").table(20, layout))


def resource(path, plist="", kind=0):
    return FlatTable().string(0, path).string(1, plist).scalar(2, "i", kind)


def node3d(name):
    vec3 = lambda x, y, z: struct.pack("<3f", x, y, z)
    return (FlatTable().table(0, widget_options(name)).inline(1, vec3(1, 2, 3), 4).inline(2, vec3(0, 90, 0), 4)
            .inline(3, vec3(1, 1, 1), 4).scalar(4, "i", 2))


class SharedList(list):
    """A list the binary JSON container writes once: every record holding it names the same children."""


def binary_json(value, compress):
    """The editor's binary JSON container of a JSON value (88-byte header, descriptors, records, strings)."""
    objects, attributes, strings, nodes = bytearray(), bytearray(), bytearray(), []
    lists = {}  # id of a SharedList -> its children's count and first record

    def text(s):
        at = len(strings)
        strings.extend(s.encode() + b"\0")
        return at

    def code(v):
        if v is None:
            return "N"
        if isinstance(v, bool):
            return "P" if v else "O"
        return "Q" if isinstance(v, dict) else "R" if isinstance(v, list) else "S" if isinstance(v, str) else "T"

    def scalar(v):
        return "null" if v is None else ("1" if v else "0") if isinstance(v, bool) else str(v)

    def describe(obj):
        index = len(objects) // 12
        objects.extend(struct.pack("<III", 0, text(""), len(attributes)))  # the attributes' byte offset
        for key, v in obj.items():
            attributes.extend(struct.pack("<B3xI", ord(code(v)), text(key)))
        return index

    def record():
        nodes.append([-1, -1, 0, 0, 0])
        return len(nodes) - 1

    def members(me, obj, descriptor):
        first = len(nodes)
        for _ in obj:
            record()
        nodes[me][2:5] = [len(obj), text(""), first * 16]
        for i, v in enumerate(obj.values()):
            nodes[first + i][0:2] = [descriptor, i]
            fill(first + i, v)

    def fill(me, v):
        if isinstance(v, dict):
            members(me, v, describe(v))
            # the record keeps the parent's descriptor; its children use their own
        elif isinstance(v, list):
            if id(v) in lists:
                count, first = lists[id(v)]
                nodes[me][2:5] = [count, text(""), first * 16]
                return
            first = len(nodes)
            for _ in v:
                record()
            nodes[me][2:5] = [len(v), text(""), first * 16]
            if isinstance(v, SharedList):
                lists[id(v)] = (len(v), first)
            for i, e in enumerate(v):
                if isinstance(e, dict):
                    nodes[first + i][0] = describe(e)
                    members_after = e
                    members(first + i, members_after, nodes[first + i][0])
                elif isinstance(e, list):
                    fill(first + i, e)
                else:
                    t = code(e)
                    kind = 2 if t == "P" else 1 if t == "O" else ord(t) - ord("N")
                    nodes[first + i][1:5] = [0, kind, text(scalar(e)), text("")]
        else:
            nodes[me][3] = text(scalar(v))

    root = record()
    if isinstance(value, dict):
        nodes[root][0] = describe(value)
        members(root, value, nodes[root][0])
    else:
        fill(root, value)
    body = bytearray(objects)
    attribute_pool = len(body)
    body.extend(attributes)
    node_pool = len(body)
    for n in nodes:
        body.extend(struct.pack("<hhB3xII", *n))
    string_pool = len(body)
    body.extend(strings)
    stored = zlib.compress(bytes(body), 9) if compress else bytes(body)
    header = b"binary json container, fuzz seed".ljust(64, b"\0")
    header += struct.pack("<IIIIII", len(body), len(stored) if compress else 0, 0, attribute_pool, node_pool,
                          string_pool)
    return header + stored


def components_seeds(put, technique):
    """A seed per affector, observer, handler, render and emitter type, with extreme and degenerate values."""
    feeder = ("        emitter Point feed\n        {\n            emission_rate 40\n            time_to_live 0.3\n"
              "            velocity 50\n        }\n")
    affectors = {
        "LinearForce": "force_vector 0 -1e30 0\nforce_application average\n",
        "Gravity": "gravity 0\n",
        "SineForce": "force_vector 1 1 1\nmin_frequency 0\nmax_frequency -5\n",
        "Jet": "acceleration dyn_random {\n min 1e30\n max -1e30\n}\n",
        "Line": "end 0 0 0\ntime_step 0\nmax_deviation -1\ndrift 2\n",
        "Vortex": "rotation_axis 0 0 0\nrotation_speed 1e20\n",
        "ForceField": "forcefield_type matrix\ndelta 0\nforce 1e9\noctaves 0\nfrequency 0\n"
                      "amplitude 0\npersistence 0\nforcefield_size 0\nworldsize 0 0 0\nmovement 0 0 0\n"
                      "movement_frequency 0\nignore_negative_x true\n",
        "PlaneCollider": "normal 0 0 0\nbouncyness -1\nfriction 2\ncollision_type flow\n",
        "BoxCollider": "box_width 0\nbox_height -1\nbox_depth 0\ninner_collision true\n"
                       "intersection box\ncollision_type bounce\n",
        "SphereCollider": "radius 0\ninner_collision true\ncollision_type bounce\n",
        "InterParticleCollider": "adjustment 0\ncollision_response angle_based_velocity\n",
        "FlockCentering": "",
        "CollisionAvoidance": "avoidance_radius 0\n",
        "VelocityMatching": "radius -1\n",
        "Colour": "time_colour 0 1 0 0 1\ntime_colour 0 0 1 0 1\ntime_colour 2 0 0 1 1\n"
                  "colour_operation set\n",
        "Scale": "xyz_scale -1e30\nx_scale 0\nsince_start_system true\n",
        "ScaleVelocity": "velocity_scale 1e30\nstop_at_flip true\n",
        "Align": "resize true\n",
        "GeometryRotator": "rotation_axis 0 0 0\nrotation_speed 1e30\nuse_own_rotation true\n",
        "TextureAnimator": "time_step 0\nstart_texture_coords_range 3\nend_texture_coords_range 3\n"
                           "texture_animation_type up_down\ntexture_start_random true\n",
        "TextureRotator": "rotation_speed 0\nrotation -1e30\nuse_own_rotation true\n",
        "ParticleFollower": "min_distance 0\nmax_distance 0\n",
        "PathFollower": "path_follower_point 0 0 0\npath_follower_point 0 0 0\n",
        "Randomiser": "max_deviation_x 1e30\ntime_step 0\nuse_direction true\n",
    }
    for kind, extra in affectors.items():
        put("pu_script", "affector_%s.pu" % kind.lower(), technique(
            feeder + "        affector %s a\n        {\n%s        }\n" % (kind, extra)))
    observers = {
        "OnClear": "", "OnCollision": "", "OnCount": "count_threshold greater_than 0\n",
        "OnEmission": "", "OnEventFlag": "event_flag 4294967295\n", "OnExpire": "",
        "OnPosition": "position_x less_than 1e30\nposition_y equals 0\n", "OnQuota": "",
        "OnRandom": "random_threshold -1\n", "OnTime": "on_time equals 0\nsince_start_system true\n",
        "OnVelocity": "velocity_threshold greater_than -1\n",
    }
    for kind, extra in observers.items():
        put("pu_script", "observer_%s.pu" % kind.lower(), technique(
            feeder + "        observer %s o\n        {\n            observe_interval 0\n%s"
            "            handler DoFreeze\n            {\n            }\n        }\n" % (kind, extra)))
    handlers = {
        "DoAffector": "force_affector nobody\npre_post true\n",
        "DoEnableComponent": "enable_component technique_component t false\n",
        "DoExpire": "", "DoFreeze": "",
        "DoPlacementParticle": "force_emitter feed\nnumber_of_particles 4294967295\ninherit_colour true\n"
                               "inherit_position true\n",
        "DoScale": "scale_fraction -1e30\nscale_type velocity\n",
        "DoStopSystem": "",
    }
    for kind, extra in handlers.items():
        put("pu_script", "handler_%s.pu" % kind.lower(), technique(
            feeder + "        observer OnRandom o\n        {\n            random_threshold -1\n"
            "            handler %s h\n            {\n%s            }\n        }\n" % (kind, extra)))
    renders = {
        "Box": "", "Sphere": "", "Entity": "mesh_name missing.obj\nmesh_name\n",
        "Beam": "number_of_segments 4294967295\nupdate_interval 0\nbeam_deviation -1e30\n"
                "max_elements 0\nbeam_jump_segments true\nbeam_texcoord_direction tcd_u\n",
        "RibbonTrail": "max_elements 0\nribbontrail_length 0\nribbontrail_width -1\n"
                       "random_initial_colour false\ninitial_colour 1 1 1\ncolour_change 1e30 0 0 0\n",
    }
    for kind, extra in renders.items():
        put("pu_script", "renderer_%s.pu" % kind.lower(), technique(
            feeder + "        renderer %s\n        {\n%s        }\n" % (kind, extra)))
    put("pu_script", "emitter_slave.pu", b"system s {\n technique master {\n  emitter Point m {\n"
        b"   emission_rate 50\n  }\n }\n technique follower {\n  emitter Slave f {\n"
        b"   master_technique_name master\n   master_emitter_name m\n   repeat_delay 0\n  }\n"
        b"  emitter Slave self {\n   master_technique_name follower\n  }\n  behaviour Slave {\n  }\n }\n}\n")
    put("pu_script", "emitter_meshsurface.pu", technique(
        "        emitter MeshSurface m\n        {\n            mesh_name tests/fixtures/models/cube.obj\n"
        "            mesh_surface_distribution edge\n            mesh_surface_scale 0 -1 1e30\n"
        "            auto_direction true\n            angle 90\n            emission_rate 50\n        }\n"
        "        emitter MeshSurface\n        {\n            mesh_surface_mesh_name /dev/null.obj\n"
        "            emission_rate 50\n        }\n"))


def particle_seeds(put):
    """Particle scripts (one per emitter and render type, technique and system keyword) and materials."""
    def technique(body):
        return ("system s\n{\n    technique t\n    {\n        visual_particle_quota 20\n" + body +
                "    }\n}\n").encode()
    emitters = {
        "Point": "", "Box": "box_width 4\nbox_em_height 2\nbox_depth 1\n",
        "Circle": "radius 3\nstep 0.2\nemit_random false\nnormal 0 0 1\nauto_direction true\n",
        "Line": "end 10 0 0\nmin_increment 1\nmax_increment 2\nmax_deviation 1\n",
        "SphereSurface": "radius 5\nauto_direction true\n",
        "Position": "add_position 1 2 3\nadd_position 4 5 6\nrandom_position false\n",
    }
    for kind, extra in emitters.items():
        put("pu_script", "emitter_%s.pu" % kind.lower(), technique(
            "        emitter %s e\n        {\n            emission_rate 30\n            time_to_live 0.5\n%s"
            "        }\n" % (kind, extra)))
    put("pu_script", "renderer_billboard.pu", technique(
        "        renderer Billboard\n        {\n            billboard_type oriented_self\n"
        "            billboard_origin top_left\n            billboard_rotation_type vertex\n"
        "            texture_coords_rows 2\n            texture_coords_columns 2\n        }\n"
        "        emitter Point\n        {\n            emission_rate 10\n        }\n"))
    # Every billboard type and both rotation types, turning (so the rotation maths runs) and standing still
    # (a zero direction to face along); the quad render fills its arrays for each.
    for kind in ("point", "oriented_common", "oriented_self", "oriented_shape", "perpendicular_common",
                 "perpendicular_self"):
        for rotation in ("vertex", "texcoord"):
            put("pu_script", "renderer_billboard_%s_%s.pu" % (kind, rotation), technique(
                "        renderer Billboard\n        {\n            billboard_type %s\n"
                "            billboard_rotation_type %s\n            common_direction 0 0 0\n"
                "            common_up_vector 0 1 0\n            texture_coords_rows 3\n"
                "            texture_coords_columns 2\n        }\n"
                "        emitter Point\n        {\n            emission_rate 20\n        }\n"
                "        emitter Point still\n        {\n            emission_rate 20\n            velocity 0\n"
                "            texture_coords 5\n        }\n"
                "        affector TextureRotator\n        {\n            rotation 1\n"
                "            rotation_speed 2\n        }\n" % (kind, rotation)))
    # A model render of a model that loads (an absolute path: the target runs from more than one folder).
    models = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "models")
    put("pu_script", "renderer_entity_model.pu", technique(
        "        renderer Entity\n        {\n            mesh_name %s\n        }\n"
        "        emitter Point\n        {\n            emission_rate 20\n        }\n"
        % os.path.normpath(os.path.join(models, "cube_v01.obj"))))
    put("pu_script", "technique_keywords.pu", technique(
        "        enabled true\n        position 1 2 3\n        keep_local true\n        emitted_emitter_quota 2\n"
        "        emitted_technique_quota 2\n        material m\n        default_particle_width 3\n"
        "        default_particle_height 4\n        default_particle_depth 5\n        max_velocity 10\n"
        "        behaviour Slave\n        {\n        }\n"))
    put("pu_script", "system_keywords.pu", b"system s\n{\n    scale 1 2 3\n    scale_velocity 2\n"
        b"    keep_local true\n}\n")
    put("pu_script", "emitted.pu", b"system s {\n technique a {\n  emitter Point carrier {\n"
        b"   emits emitter_particle inner\n   emission_rate dyn_curved_linear {\n    control_point 0 5\n"
        b"    control_point 1 50\n   }\n  }\n  emitter Box inner {\n   emits technique_particle b\n  }\n }\n"
        b" technique b {\n  emitter Point {\n   duration dyn_oscillate {\n    oscillate_type square\n   }\n"
        b"   repeat_delay dyn_random {\n    min 0.1\n    max 0.2\n   }\n  }\n }\n}\n")
    put("pu_script", "torture_crlf_nul.pu", b"system s\r\n{\r\n technique\x00 t\r\n\r\n {\r\n"
        b"  emitter Point\n  {\n   emission_rate 1e38\n   colour 1 0\n  }\n }\n}\n")
    put("pu_script", "torture_open_quote.pu", b"system s {\n technique \"t {\n  emitter Point {\n")
    put("pu_script", "torture_deep.pu", b"system s {\n" + b"technique t {\n" * 300)
    put("pu_script", "torture_numbers.pu", technique(
        "        visual_particle_quota 4294967295\n        emitted_technique_quota 99999999\n"
        "        emitter Point\n        {\n            emission_rate -5\n            velocity 1e39\n"
        "            angle nan\n        }\n"))
    components_seeds(put, technique)
    put("pu_script", "torture_import_set.pu", b"import a from b\nset $v 1\nsystem s : base {\n $v\n}\nimport")
    # Blocks and keywords where another kind of object is: each must be passed over.
    put("pu_script", "misplaced_blocks.pu", b"observer OnTime o {\n handler DoScale {\n  scale_fraction 2\n }\n}\n"
        b"technique top {\n emitter Box {\n  box_width 4\n }\n}\n"
        b"system s {\n technique t {\n  affector Gravity g {\n   box_width 5\n   mesh_name m.obj\n"
        b"   master_technique_name t\n   emitter Point {\n   }\n  }\n  emitter MeshSurface m {\n"
        b"   affector Jet {\n    acceleration 3\n   }\n   velocity dyn_random {\n    handler DoFreeze {\n    }\n"
        b"    system inner {\n    }\n   }\n   gravity 3\n  }\n  handler DoFreeze {\n  }\n"
        b"  observer OnCount c {\n   observer OnTime {\n   }\n   handler DoScale h {\n    on_time greater_than 1\n"
        b"    handler DoExpire {\n    }\n   }\n  }\n  pass {\n   scene_blend add\n   texture_unit {\n   }\n  }\n"
        b"  material inner {\n   technique {\n    pass {\n    }\n   }\n  }\n }\n}\n")
    put("pu_material", "material.material", b"material m\n{\n    technique\n    {\n        pass\n        {\n"
        b"            lighting off\n            ambient 1 1 1 1\n            diffuse 1 0 0 1\n"
        b"            specular 1 1 1 1 20\n            emissive 0 0 0 1\n            scene_blend src_colour one\n"
        b"            depth_check off\n            depth_write on\n            texture_unit\n            {\n"
        b"                texture \"spark.png\"\n                tex_address_mode mirror\n            }\n"
        b"        }\n    }\n}\n")
    put("pu_material", "torture.material", b"material a\r\nmaterial b {\x00 technique {\n pass {\n scene_blend\n"
        b" specular x y\n texture_unit {\n texture\n")
    put("pu_material", "later_braces.material", b"material one\n\n\n{\ntechnique\n{\npass\n{\n"
        b"scene_blend add\n}\n}\n}\nmaterial two\n{\n}\n")
    put("pu_material", "misplaced.material", b"material m {\n texture a.png\n pass {\n  scene_blend add\n }\n"
        b" technique {\n  lighting off\n  texture_unit {\n   texture b.png\n  }\n  technique t {\n"
        b"   emitter Box {\n   }\n  }\n  pass {\n   texture c.png\n   texture_unit {\n    scene_blend add\n"
        b"    pass {\n    }\n    texture_unit {\n    }\n   }\n  }\n }\n}\nsystem s {\n technique t {\n }\n}\n")
    put("pu_material", "torture_numbers.material", b"material n {\n technique {\n pass {\n"
        b"  ambient 1e39 -1e39 nan inf\n  specular 1 1 1 1 99999999999999999999\n"
        b"  texture_unit {\n   texture \"open.png\n  }\n }\n }\n}\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]

    def put(target, name, data):
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, name), "wb") as f:
            f.write(data)

    # A short tone for the sound targets: 16-bit mono at 8 kHz.
    samples = b"".join(struct.pack("<h", int(8000 * math.sin(i * 2 * math.pi * 440 / 8000))) for i in range(800))
    tone = (b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" + struct.pack("<I", len(samples)) + samples)
    for target in ("audio", "audio_engine"):
        put(target, "tone.wav", tone)

    sample = {"name": "sprite", "frames": [1, 2.5, True, "x<&>y"], "nested": {"rect": "{{0,0},{32,32}}",
                                                                              "empty": {}, "list": []}}
    xml = plistlib.dumps(sample, fmt=plistlib.FMT_XML)
    binary = plistlib.dumps(sample, fmt=plistlib.FMT_BINARY)
    for target in ("plist", "plist_json", "sax"):
        put(target, "sample.xml", xml)
    put("plist", "sample.bplist", binary)
    put("plist", "array.bplist", plistlib.dumps(["a" * 40, "\u00e9\u4e2d", 3, -1, 1.5], fmt=plistlib.FMT_BINARY))
    put("plist_json", "numbers.xml", plistlib.dumps({"i": 42, "r": -0.5, "t": "line\nbreak \"q\""},
                                                     fmt=plistlib.FMT_XML))
    put("sax", "attributes.xml", b'<?xml version="1.0"?><map a="1" b="two"><layer name="x"><data>AAAA</data>'
                                 b'</layer><!-- c --><e/></map>')

    words = struct.pack("<6I", 1, 2, 3, 0x80000004, 5, 6)
    tileset = b'<tileset firstgid="1" name="t" tilewidth="16" tileheight="16"><image source="t.png"/></tileset>'
    def tmx(layers):
        return (b'<?xml version="1.0"?><map version="1.0" orientation="isometric" width="3" height="2" '
                b'tilewidth="32" tileheight="16"><properties><property name="p" value="v"/></properties>' +
                tileset + layers + b'</map>')
    def layer(data):
        return b'<layer name="l" width="3" height="2" opacity="0.5">' + data + b'</layer>'
    put("tmx", "base64.tmx", tmx(layer(b'<data encoding="base64">' + base64.b64encode(words) + b'</data>')))
    put("tmx", "gzip.tmx", tmx(layer(b'<data encoding="base64" compression="gzip">' +
                                     base64.b64encode(gzip.compress(words)) + b'</data>')))
    put("tmx", "zlib-csv-xml.tmx", tmx(layer(b'<data encoding="base64" compression="zlib">' +
                                             base64.b64encode(zlib.compress(words)) + b'</data>') +
                                       layer(b'<data encoding="csv">1,2,3,\n4,5,6</data>') +
                                       layer(b'<data>' + b'<tile gid="7"/>' * 6 + b'</data>')))
    put("tmx", "objects.tmx", tmx(b'<objectgroup name="g" x="1"><object name="a" x="3" y="4" width="5" height="6">'
                                  b'<properties><property name="k" value="1"/></properties>'
                                  b'<polygon points="0,0 8,0 8,8"/></object><object><polyline points="1,2 3,4"/>'
                                  b'</object></objectgroup>'))
    disc = png(4, 4, pixels(4, 4))
    particle = {"maxParticles": 40, "configName": "seed", "angle": 90.0, "angleVariance": 20.0, "duration": -1.0,
                "blendFuncSource": 770.0, "blendFuncDestination": 1, "startColorRed": 1.0, "startColorAlpha": 1.0,
                "finishColorBlue": 1.0, "startParticleSize": 12.0, "finishParticleSize": -1.0,
                "sourcePositionx": 10.0, "sourcePositiony": 20.0, "emitterType": 0, "gravityy": -30.0,
                "speed": 40.0, "speedVariance": 5.0, "rotationIsDir": True, "particleLifespan": 1.5,
                "textureFileName": "missing.png",
                "textureImageData": base64.b64encode(gzip.compress(disc)).decode()}
    put("particle_plist", "gravity.plist", plistlib.dumps(particle, fmt=plistlib.FMT_XML))
    radius = dict(particle, emitterType=1, maxRadius=99.5, minRadius=10, rotatePerSecond=45.5)
    del radius["textureImageData"]
    put("particle_plist", "radius.plist", plistlib.dumps(radius, fmt=plistlib.FMT_BINARY))

    w, h = 8, 8
    images = {
        "seed.png": png(w, h, pixels(w, h)),
        "seed.tga": tga(w, h, False),
        "seed-rle.tga": tga(w, h, True),
        "seed-rgba.pvr": pvr3(b"rgba\x08\x08\x08\x08", w, h, pixels(w, h)),
        "seed-pvrtc.pvr": pvr3(struct.pack("<Q", 2), w, h, b"\x55\xaa\x33\xcc\x00\xf8\xe0\x07" * 4),
        "seed.pkm": pkm(w, h),
        "seed.dds": dds_dxt1(w, h),
        "seed.ktx": ktx_atitc(w, h),
    }
    for name, data in images.items():
        put("image", name, data)
    for selector, name in ((0, "seed-rgba.pvr"), (0, "seed-pvrtc.pvr"), (1, "seed.pkm"), (2, "seed.dds"),
                           (3, "seed.ktx")):
        put("image_containers", "%d-%s" % (selector, name), bytes((selector,)) + images[name])
    put("ninepatch", "button.bin", struct.pack("<hhhhB", 0, 0, 12, 10, 0) + nine_patch(12, 10))
    put("ninepatch", "rotated.bin", struct.pack("<hhhhB", 2, 1, 8, 8, 1) + nine_patch(12, 10))

    put("fnt", "text.fnt", b'info face="Seed" size=16 bold=0 italic=0 padding=1,2,3,4 spacing=1,1\n'
                           b'common lineHeight=16 base=12 scaleW=64 scaleH=32 pages=1\n'
                           b'page id=0 file="seed.png"\nchars count=2\n'
                           b'char id=65 x=0 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=8 page=0 chnl=15\n'
                           b'char id=86 x=8 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=8 page=0 chnl=15\n'
                           b'kernings count=1\nkerning first=65 second=86 amount=-3\n')

    def fnt_block(kind, body):
        return struct.pack("<BI", kind, len(body)) + body

    info = struct.pack("<hBBHBBBBBBBB", 16, 0, 0, 100, 1, 1, 1, 2, 3, 4, 1, 1) + b"\x00Seed\x00"
    common = struct.pack("<HHHHHBBBBB", 16, 12, 64, 32, 1, 0, 0, 0, 0, 0)
    chars = b"".join(struct.pack("<IHHHHhhhBB", c, x, 0, 8, 12, 0, 2, 8, 0, 15) for c, x in ((65, 0), (86, 8)))
    binary = (b"BMF\x03" + fnt_block(1, info) + fnt_block(2, common) + fnt_block(3, b"seed.png\x00") +
              fnt_block(4, chars) + fnt_block(5, struct.pack("<IIh", 65, 86, -3)))
    put("fnt", "binary.fnt", binary)
    put("fnt", "binary-truncated.fnt", binary[:-7])

    put("properties", "material.material", MATERIAL)
    put("properties", "flat.properties", b"// settings\nname = value\nsize = 1, 2\n$var = 3\nother = $var\n")

    text = b"the quick brown fox jumps over the lazy dog " * 4
    put("compression", "zlib.bin", zlib.compress(text))
    put("compression", "gzip.bin", gzip.compress(text))
    put("compression", "zqz.bin", zqz(text))
    put("compression", "base64.txt", base64.b64encode(text))
    put("compression", "zqz-version0.bin", zqz(b"", 0))
    # The fuzz target's key.
    put("compression", "zqz-keyed.bin", zqz(text, key=[0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978]))
    put("compression", "base64-padded.txt", b"QQ==\nQUI=\r\n" + base64.b64encode(text[:7]))
    # Larger than the first output buffer.
    put("compression", "gzip-long.bin", gzip.compress(bytes(range(256)) * 4))

    put("xxtea", "cipher.bin", xxtea_encrypt(text, b"fuzz-key-0123456"))
    # Signed as the fuzz target's file utilities expect, and a short one.
    put("xxtea", "signed.bin", b"TLVK" + xxtea_encrypt(text, b"fuzz-key-0123456"))
    put("xxtea", "signed-short.bin", b"TLVK" + xxtea_encrypt(b"a", b"fuzz-key-0123456"))

    # Compiled scripts: the target re-signs a deflate stream behind its inflated length (u32), so streams
    # of each block kind; and a deflated container's layout (its digest cannot be made here).
    def raw_deflate(data, level, strategy=zlib.Z_DEFAULT_STRATEGY):
        packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
        return packer.compress(data) + packer.flush()

    script = b"function update(dt) { var s = {x: 1, name: 'sprite'}; return s.x + dt; }\n" * 20
    for name, data, level, strategy in (("dynamic", script, 9, zlib.Z_DEFAULT_STRATEGY),
                                        ("fixed", b"var a = 1;", 9, zlib.Z_FIXED),
                                        ("stored", bytes(range(200)), 0, zlib.Z_DEFAULT_STRATEGY),
                                        ("runs", b"\0" * 3000 + b"\1" * 300, 9, zlib.Z_RLE)):
        put("jsc", "stream-%s.bin" % name, struct.pack("<I", len(data)) + raw_deflate(data, level, strategy))
    stream = raw_deflate(script, 9)
    put("jsc", "container.bin", b"TJSC" + struct.pack("<IQQ", 3, len(stream), len(script)) + b"\0" * 32 + stream)

    put("json", "handshake.txt", b'97:0{"sid":"ab","upgrades":["websocket"],"pingInterval":25000,"pingTimeout":60000}')
    put("json", "values.json", b'{"a":[1,-2.5e3,true,false,null,"t\\u00e9\\n"],"b":{"c":18446744073709551615}}')

    charmap = {"textureFilename": "digits.png", "itemWidth": 16, "itemHeight": 24, "firstChar": 48}
    put("charmap", "charmap.plist", plistlib.dumps(charmap))
    put("charmap", "charmap-binary.plist", plistlib.dumps(charmap, fmt=plistlib.FMT_BINARY))

    put("richtext_markup", "styles.xml", b'<font face="a.ttf" size="20" color="#102030"><b>bold <i>both</i></b>'
        b'<small>s</small><big>b</big><u>u</u><del>d</del></font>')
    put("richtext_markup", "links.xml", b'<a href="https://example.test/?a=1&amp;b=2">link</a><br/><img src="i.png" '
        b'width="40" height="x"/>&amp;&nbsp;&#65;&copy;<![CDATA[&x;]]>')

    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("a.txt", text)
        z.writestr(zipfile.ZipInfo("dir/b.bin"), bytes(range(64)))
        z.writestr("stored.txt", b"plain", compress_type=zipfile.ZIP_STORED)
    put("zip", "archive.zip", archive.getvalue())

    # The assets manager's manifests and downloaded archives, good and hostile (tools/asset-fixtures.py).
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    assets = __import__("asset-fixtures")
    for name, data in sorted(assets.manifests().items()):
        put("manifest", name, data.encode())
    for name, data in sorted(assets.zips().items()):
        put("assets_unzip", name, data)

    # The scene editor's formats: its XML projects (the test fixtures, written by hand), binary exports and
    # localization tables written slot by slot, binary JSON containers.
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "editor")
    for name in sorted(os.listdir(fixtures)):
        if name.endswith(".xml"):
            with open(os.path.join(fixtures, name), "rb") as f:
                put("editor_xml", name, f.read())
    sprite = FlatTable().table(0, widget_options("ship", 1)).table(1, resource("ship.png", "sheet.plist", 1)) \
        .inline(2, struct.pack("<2i", 770, 771), 4)
    project = FlatTable().table(0, widget_options("nested")).string(1, "inner.zxb").scalar(2, "f", 2.0)
    particle = FlatTable().table(0, widget_options("sparks")).table(1, resource("spark.plist")) \
        .inline(2, struct.pack("<2i", 770, 1), 4)
    game_map = FlatTable().table(0, widget_options("map")).table(1, resource("map.tmx"))
    camera = FlatTable().table(0, node3d("eye")).scalar(1, "f", 45).scalar(4, "i", 8).scalar(5, "B", 1)
    for i in range(6, 12):
        camera.table(i, resource("face.png"))
    light = FlatTable().table(0, node3d("sun")).scalar(1, "B", 1).scalar(2, "i", 2).scalar(3, "i", 4096) \
        .scalar(4, "f", 0.5).scalar(5, "f", 9).scalar(6, "f", 60)
    stage = FlatTable().string(0, "stage").scalar(2, "B", 1).string(10, "level")
    tree = editor_node("Node", widget_options("root"), [
        editor_node("Sprite", sprite), editor_node("ProjectNode", project), editor_node("Particle", particle),
        editor_node("GameMap", game_map), editor_node("SingleNode", FlatTable().table(0, widget_options("single"))),
        editor_node("GameNode3D", stage, [editor_node("Node3D", node3d("box")), editor_node("UserCamera", camera),
                                          editor_node("Light3D", light)]),
        editor_node("Mystery", None, [editor_node("Node", widget_options("lost"))]),
        editor_node("Node", widget_options("custom"), custom="Sprite")])
    root = FlatTable().string(0, "3.10.0.0").strings(1, ["sheet.plist"]).strings(2, []).table(3, tree)
    put("editor_zxb", "scene.zxb", flatbuffer(root))
    deep = editor_node("Node", widget_options("leaf"))
    for _ in range(40):
        deep = editor_node("Node", widget_options("d"), [deep])
    put("editor_zxb", "deep.zxb", flatbuffer(FlatTable().table(3, deep)))
    put("editor_zxb", "wide.zxb", flatbuffer(FlatTable().table(3, editor_node(
        "Node", None, [editor_node("Node", widget_options("w%d" % i)) for i in range(64)]))))
    # Timelines: one of every frame kind the binary export holds, out of property order, with eased frames.
    def easing(kind, points):
        e = FlatTable()
        if kind is not None:
            e.scalar(0, "i", kind)
        e.fields.append((1, "structs", b"".join(struct.pack("<2f", x, y) for x, y in points)))
        return e

    def frame(slot, sub):
        return FlatTable().table(slot, sub)

    vec2 = lambda x, y: struct.pack("<2f", x, y)
    def sub(index, value_slot_writer, eased=None, easing_slot=3):
        t = FlatTable().scalar(0, "i", index).scalar(1, "B", 1)
        value_slot_writer(t)
        if eased is not None:
            t.table(easing_slot, eased)
        return t

    def timeline(prop, tag, frames):
        return FlatTable().string(0, prop).scalar(1, "i", tag).tables(2, frames)

    timelines = [
        timeline("Position", 1, [frame(0, sub(0, lambda t: t.inline(2, vec2(0, 0), 4), easing(-1, [(0, 0), (0.3, 1),
                                                                                             (0.7, 1), (1, 1)]))),
                                 frame(0, sub(30, lambda t: t.inline(2, vec2(40, 20), 4)))]),
        timeline("Alpha", 1, [frame(5, sub(0, lambda t: t.scalar(2, "i", 0))),
                              frame(5, sub(20, lambda t: t.scalar(2, "i", 255)))]),
        timeline("Scale", 2, [frame(1, sub(0, lambda t: t.inline(2, vec2(1, 1), 4), easing(26, []))),
                              frame(1, sub(60, lambda t: t.inline(2, vec2(2, 0.5), 4)))]),
        timeline("RotationSkew", 2, [frame(1, sub(0, lambda t: t.inline(2, vec2(0, 0), 4))),
                                     frame(1, sub(40, lambda t: t.inline(2, vec2(90, 45), 4)))]),
        timeline("AnchorPoint", 2, [frame(1, sub(10, lambda t: t.inline(2, vec2(0, 1), 4)))]),
        timeline("CColor", 3, [frame(2, sub(0, lambda t: t.inline(2, bytes((255, 10, 200, 30)), 1))),
                               frame(2, sub(50, lambda t: t.inline(2, bytes((255, 250, 0, 130)), 1)))]),
        timeline("VisibleForFrame", 3, [frame(6, sub(0, lambda t: t.scalar(2, "B", 0))),
                                        frame(6, sub(15, lambda t: t.scalar(2, "B", 1)))]),
        timeline("ZOrder", 3, [frame(5, sub(12, lambda t: t.scalar(2, "i", 4)))]),
        timeline("FrameEvent", 1, [frame(4, sub(10, lambda t: t.string(2, "beat"))),
                                   frame(4, sub(45, lambda t: t.string(2, "end")))]),
        timeline("FileData", 3, [frame(3, sub(0, lambda t: t.table(2, resource("spark.png")))),
                                 frame(3, sub(8, lambda t: t.table(2, resource("ship.png", "sheet.plist", 1))))]),
        timeline("ActionValue", 2, [frame(7, sub(0, lambda t: t.scalar(2, "i", 0).string(3, "-- ALL --")
                                                 .scalar(4, "i", 3)))]),
        timeline("BlendFunc", 3, [frame(8, sub(4, lambda t: t.inline(2, struct.pack("<2i", 770, 1), 4)))]),
        timeline("Rotation", 1, [frame(0, sub(0, lambda t: t.inline(2, vec2(5, 5), 4)))]),
    ]
    action = FlatTable().scalar(0, "i", 60).scalar(1, "f", 1.0).tables(2, timelines).string(3, "intro")
    infos = [FlatTable().string(0, "intro").scalar(1, "i", 0).scalar(2, "i", 30),
             FlatTable().string(0, "loop").scalar(1, "i", 30).scalar(2, "i", 60)]
    put("timeline_zxb", "kinds.zxb", flatbuffer(FlatTable().string(0, "3.10.0.0").table(4, action).tables(5, infos)))
    put("timeline_zxb", "nospeed.zxb", flatbuffer(FlatTable().table(4, FlatTable().scalar(0, "i", 20).tables(
        2, [timeline("FrameEvent", 1, [frame(4, sub(i, lambda t: t.string(2, "e"))) for i in (9, 3, 15)])]))))
    put("timeline_json", "action.json", json.dumps({"action": {"duration": 40, "speed": 2, "timelines": [
        {"frameType": "PositionFrame", "actionTag": 1, "frames": [{"frameIndex": 0, "tween": True, "x": 3},
                                                                  {"frameIndex": 20, "x": 9}]},
        {"frameType": "EventFrame", "actionTag": 2, "frames": [{"frameIndex": 5, "value": "go"}]},
        {"frameType": "Nothing", "frames": [{}]}]}}).encode())
    put("timeline_json", "empty.json", b'{"action": {}}')
    rows = [FlatTable().string(0, k).string(1, v) for k, v in (("hello", "hei"), ("", "x"), ("bye", "moi"))]
    put("editor_localization", "table.bin", flatbuffer(FlatTable().tables(0, rows)))
    put("editor_localization", "empty.bin", flatbuffer(FlatTable().tables(0, [])))
    document = {"name": "panel", "visible": True, "hidden": False, "count": 3, "none": None, "label": "null",
                "size": {"width": 40.5, "height": 0}, "items": ["a", 7, {"kind": "x"}, [1, [2]]], "flags": [True]}
    put("binary_json", "stored.bin", binary_json(document, False))
    put("binary_json", "deflated.bin", binary_json(document, True))
    put("binary_json", "array.bin", binary_json([1, "two", None, {"k": [False]}], True))

    # Skeletons against the fuzz target's fixed atlas (regions "a" to "d"): one file with every record and
    # timeline kind, one with IK only; atlases over its one page image.
    hero = {
        "skeleton": {"hash": "h", "spine": "2.1"},
        "bones": [{"name": "root"}, {"name": "hip", "parent": "root", "length": 30, "rotation": 90},
                  {"name": "knee", "parent": "hip", "x": 30, "length": 25}, {"name": "goal", "parent": "root", "x": 40}],
        "ik": [{"name": "leg", "bones": ["hip", "knee"], "target": "goal", "bendPositive": False, "mix": 0.5}],
        "slots": [{"name": "body", "bone": "hip", "attachment": "a", "color": "ff000080", "blend": "additive"},
                  {"name": "cape", "bone": "knee", "attachment": "m"},
                  {"name": "skin", "bone": "knee", "attachment": "s", "blend": "screen"},
                  {"name": "box", "bone": "root", "attachment": "x"}],
        "skins": {"default": {
            "body": {"a": {"x": 1, "width": 10, "height": 20}, "b": {"path": "b", "rotation": 45}},
            "cape": {"m": {"type": "mesh", "path": "c", "vertices": [0, 0, 10, 0, 10, 10],
                           "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "hull": 3}},
            "skin": {"s": {"type": "skinnedmesh", "path": "d", "uvs": [0, 0, 1, 0, 1, 1],
                           "vertices": [1, 1, 2, 3, 1, 2, 1, 0, 0, 0.5, 2, 4, 4, 0.5, 1, 2, 5, 5, 1],
                           "triangles": [0, 1, 2]}},
            "box": {"x": {"type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4]}}},
            "alt": {"body": {"a": {"path": "d"}}}},
        "events": {"step": {"int": 3, "float": 1.5, "string": "left"}},
        "animations": {"walk": {
            "slots": {"body": {"color": [{"time": 0, "color": "ffffffff", "curve": [0.25, 0, 0.75, 1]},
                                         {"time": 1, "color": "00000000"}],
                               "attachment": [{"time": 0.5, "name": None}, {"time": 1, "name": "b"}]}},
            "bones": {"hip": {"rotate": [{"time": 0, "angle": 170, "curve": "stepped"}, {"time": 2, "angle": -170}],
                              "translate": [{"time": 0, "x": 1}], "scale": [{"time": 0, "x": 2}],
                              "flipX": [{"time": 0, "x": 1}], "flipY": [{"time": 0.25, "y": 1}]}},
            "ik": {"leg": [{"time": 0, "mix": 1}, {"time": 1, "mix": 0, "bendPositive": False}]},
            "ffd": {"default": {"cape": {"m": [{"time": 0, "offset": 2, "vertices": [5, 6]}, {"time": 1}]},
                                "skin": {"s": [{"time": 0, "vertices": [1, 1, 2, 2, 3, 3, 4, 4]}]}}},
            "drawOrder": [{"time": 0, "offsets": [{"slot": "skin", "offset": -2}]}, {"time": 1}],
            "events": [{"time": 0.5, "name": "step"}, {"time": 0.75, "name": "step", "int": 7}]},
            "idle": {"bones": {"knee": {"rotate": [{"time": 0.5, "angle": 1}]}}}}}
    put("skeleton_json", "hero.json", json.dumps(hero).encode())
    put("skeleton_json", "escapes.json", b'{"bones": [{"name": "r\\u00e9\\ud83d\\ude00"}], "slots": [{"name": "s", '
                                         b'"bone": "r\\u00e9\\ud83d\\ude00", "attachment": "a"}], '
                                         b'"skins": {"default": {"s": {"a": {}}}}}')
    atlas = (b"\npage.png\nsize: 4,4\nformat: RGBA8888\nfilter: MipMap,Linear\nrepeat: xy\n"
             b"a\n  rotate: false\n  xy: 0, 0\n  size: 2, 2\n  orig: 2, 2\n  offset: 0, 0\n  index: -1\n"
             b"b\n  rotate: true\n  xy: 2, 0\n  size: 2, 2\n  split: 1, 1, 1, 1\n  pad: 0, 0, 0, 0\n"
             b"  orig: 2, 2\n  offset: 0, 0\n  index: 2\n\npage.png\nformat: A\nfilter: N,N\nrepeat: none\n")
    put("skeleton_atlas", "two-pages.atlas", atlas)
    put("skeleton_atlas", "crlf.atlas", atlas.replace(b"\n", b"\r\n"))
    # Builder scene files: the fixtures' descriptions through the fixture writer.
    import importlib.util
    here = os.path.dirname(os.path.abspath(__file__))
    found = importlib.util.spec_from_file_location("zqbi_writer", os.path.join(here, "fixtures", "zqbi_writer.py"))
    zqbi = importlib.util.module_from_spec(found)
    found.loader.exec_module(zqbi)
    descriptions = os.path.join(here, "..", "tests", "fixtures", "builder")
    for name in sorted(os.listdir(descriptions)):
        if name.endswith(".json"):
            with open(os.path.join(descriptions, name)) as f:
                put("builder_zqbi", name[:-5] + ".zqbi", zqbi.encode(json.load(f)))

    # Every widget kind: an old UI widget tree (binary JSON), its options per reader (widget_json: a length,
    # the JSON text, the same options as binary JSON) and a binary export holding one node of each class.
    res = lambda path, kind=0: {"path": path, "plistFile": "", "resourceType": kind}
    common = {"name": "w", "tag": 3, "x": 4, "y": 5, "width": 40, "height": 20, "sizePercentX": 0.5,
              "colorR": 200, "opacity": 128, "anchorPointX": 0.5, "flipX": True, "touchAble": True,
              "layoutParameter": {"type": 2, "relativeName": "r", "align": 3, "marginTop": 5}}
    kinds = {
        "Button": {"scale9Enable": True, "capInsetsX": 2, "scale9Width": 50, "scale9Height": 30, "text": "Go",
                   "textColorR": 300, "fontSize": 18, "fontName": "Serif", "normalData": res("b.png"),
                   "pressedData": res("p.png", 1), "disabledData": res("d")},
        "ImageView": {"fileNameData": res("i.png"), "scale9Enable": True, "scale9Width": 80, "capInsetsWidth": 9},
        "CheckBox": {"backGroundBoxData": res("c.png"), "frontCrossDisabledData": res("x.png", 1)},
        "LoadingBar": {"textureData": res("l.png"), "percent": 180, "direction": 1, "scale9Enable": True},
        "Slider": {"barFileNameData": res("s.png"), "percent": -5, "length": 1e9, "scale9Enable": True},
        "Text": {"text": "hello", "fontSize": 2147483647, "areaWidth": -10, "hAlignment": 9, "vAlignment": -1},
        "TextAtlas": {"stringValue": "12", "charMapFileData": res("a.png"), "itemWidth": 0, "startCharMap": ""},
        "TextBMFont": {"text": "fnt", "fileNameData": res("f.fnt")},
        "TextField": {"placeHolder": "p", "text": "x" * 64, "maxLengthEnable": True, "maxLength": -1,
                      "passwordEnable": True, "passwordStyleText": ""},
        "Layout": {"adaptScreen": True, "clipAble": True, "colorType": 7, "layoutType": 9,
                   "backGroundImageData": res("bg.png"), "backGroundScale9Enable": True, "capInsetsX": 1e30},
        "ScrollView": {"innerWidth": -1, "innerHeight": 1e6, "direction": 3, "bounceEnable": True},
        "ListView": {"direction": 7, "gravity": 99, "itemMargin": -3},
        "PageView": {"colorType": 2, "bgColorR": 1},
    }
    tree = {"classname": "Panel", "options": dict(common), "children": []}
    for kind, own in kinds.items():
        options = dict(common, **own)
        tree["children"].append({"classname": kind, "options": options, "children": []})
        text = json.dumps(options).encode()
        put("widget_json", kind + ".bin", struct.pack("<I", len(text)) + text + binary_json(options, kind < "M"))
    put("binary_json", "widgets.bin", binary_json({"widgetTree": tree, "designWidth": 480}, True))

    color = bytes((255, 1, 2, 3))
    rect = struct.pack("<4f", 1, 2, 3, 4)
    vec = lambda x, y: struct.pack("<2f", x, y)
    def panel(name):
        return (FlatTable().table(0, widget_options(name)).table(1, resource("bg.png")).scalar(2, "B", 1)
                .inline(3, color, 1).inline(4, color, 1).inline(5, color, 1).scalar(6, "i", 2).scalar(7, "B", 90)
                .inline(8, vec(0, -0.5), 4).inline(9, rect, 4).inline(10, vec(30, 20), 4).scalar(11, "B", 1))
    def images(table, first, count, frame=False):
        for i in range(count):
            table.table(first + i, resource("img%d.png" % i, "sheet.plist", 1 if frame else 0))
        return table
    header = images(FlatTable().table(0, widget_options("h")).table(1, resource("font.ttf")).scalar(2, "i", 12)
                    .string(3, "Tab").inline(4, color, 1), 5, 5, True)
    tab = FlatTable().table(0, header).table(1, editor_node("Panel", panel("c"), [
        editor_node("Text", FlatTable().table(0, widget_options("inside")).string(4, "in"))]))
    widgets = editor_node("Panel", panel("screen"), [
        editor_node("Button", FlatTable().table(0, widget_options("button")).table(1, resource("b.png"))
                    .string(5, "Go").scalar(7, "i", 16).inline(8, color, 1).inline(9, rect, 4)
                    .inline(10, vec(40, 20), 4).scalar(11, "B", 1).scalar(13, "B", 1).inline(14, color, 1)
                    .scalar(21, "B", 1)),
        editor_node("ImageView", FlatTable().table(0, widget_options("image")).table(1, resource("i.png", "", 1))
                    .inline(2, rect, 4).inline(3, vec(9, 9), 4).scalar(4, "B", 1)),
        editor_node("CheckBox", images(FlatTable().table(0, widget_options("check")), 1, 5).scalar(6, "B", 0)),
        editor_node("LoadingBar", FlatTable().table(0, widget_options("bar")).table(1, resource("l.png"))
                    .scalar(2, "i", 250).scalar(3, "i", 5)),
        editor_node("Slider", images(FlatTable().table(0, widget_options("slider")), 1, 5).scalar(6, "i", -7)),
        editor_node("Text", FlatTable().table(0, widget_options("text")).table(1, resource("f.ttf"))
                    .string(2, "Sans").scalar(3, "i", 14).string(4, "key").scalar(5, "i", 100).scalar(8, "i", 7)
                    .scalar(10, "B", 1).scalar(11, "B", 1).inline(12, color, 1).scalar(19, "B", 1)),
        editor_node("TextAtlas", FlatTable().table(0, widget_options("atlas")).table(1, resource("a.png"))
                    .string(2, "12").string(3, "0").scalar(4, "i", 10).scalar(5, "i", 16)),
        editor_node("TextBMFont", FlatTable().table(0, widget_options("fnt")).table(1, resource("x.fnt"))
                    .string(2, "bm").scalar(3, "B", 1)),
        editor_node("TextField", FlatTable().table(0, widget_options("field")).string(4, "line\nbreak")
                    .string(5, "hint").scalar(8, "B", 1).scalar(9, "i", 3).scalar(13, "B", 1)),
        editor_node("ScrollView", panel("scroll").inline(12, vec(100, 300), 4).scalar(13, "i", 9)),
        editor_node("ListView", panel("list").inline(12, vec(10, 10), 4).string(16, "Vertical")
                    .string(17, "Align_Right").string(18, ""), [
            editor_node("ImageView", FlatTable().table(0, widget_options("item"))),
            editor_node("Node", widget_options("dropped"))]),
        editor_node("PageView", panel("pages"), [editor_node("Panel", panel("page"))]),
        editor_node("TabControl", FlatTable().table(0, widget_options("tabs")).scalar(1, "i", 9)
                    .scalar(2, "i", 50).scalar(3, "i", 20).tables(7, [tab, FlatTable().table(0, header)])),
    ])
    particle_seeds(put)
    put("editor_zxb", "widgets.zxb", flatbuffer(FlatTable().string(0, "3.10.0.0").strings(1, ["sheet.plist"])
                                                .strings(2, []).table(3, widgets)))

    # 3D models: what the model writer makes, hostile files included; an OBJ carries its library behind "#MTL".
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"))
    import model3d_writer
    models = model3d_writer.all_files()
    for name, data in sorted(models.items()):
        stem, ext = os.path.splitext(name)
        if ext == ".z3b":
            put("bundle3d_binary", name, data)
        elif ext == ".z3t":
            put("bundle3d_json", name, data)
        elif ext == ".obj":
            obj = data.replace(b"mtllib %s.mtl" % stem.encode(), b"mtllib fuzz.mtl")
            put("obj", name, obj + b"\n#MTL\n" + models.get(stem + ".mtl", b""))
    # Animations: the first byte picks the binary (odd) or JSON (even) reader, and the play direction.
    for name, data in sorted(models.items()):
        if name.startswith("strip_") or name.startswith("hostile_"):
            stem, ext = os.path.splitext(name)
            if ext in (".z3b", ".z3t"):
                put("animation3d", name, (b"\x03" if ext == ".z3b" else b"\x00") + data)

    # Height maps: the first byte picks the chunk size (2^(b & 7)) and the crack mode (bit 3).
    import terrain_writer
    for name, data in sorted(terrain_writer.height_maps().items()):
        if not name.startswith("flat_512"):
            put("terrain_heightmap", name, b"\x03" + data)
            put("terrain_heightmap", "skirts_" + name, b"\x0a" + data)



def armature_seeds(out):
    """The armature fixtures in their three forms, from the fixture writer."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"))
    import armature_writer
    targets = {".json": "armature_json", ".xml": "armature_xml", ".zxb": "armature_binary"}
    for name, data in armature_writer.fixtures().items():
        target = targets.get(os.path.splitext(name)[1])
        if not target:
            continue
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, name), "wb") as f:
            f.write(data)


def legacy_seeds(out):
    """The older formats: UI files (JSON and binary JSON), JSON scene exports and XML projects, as their
    fixture script writes them."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures"))
    import legacy_writer
    for name, data in sorted(legacy_writer.files().items()):
        target = {".json": "gui_json", ".bjson": "gui_binary_json", ".xml": "editor_simulator_xml"}.get(
            os.path.splitext(name)[1])
        if name.startswith("scene") and name.endswith(".json"):
            target = "editor_json_scene"
        if not target or name.startswith("records") or name.startswith("stats"):
            continue
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, name), "wb") as f:
            f.write(data)



def gui_binary_seeds(out):
    """Older binary UI files beside the fixtures: every class word with the options its reader takes,
    resources, layout parameters, the percent forms and actions of every frame kind, under versions the
    binary reader takes."""
    def w(cls, options, children=()):
        return {"classname": cls, "children": list(children), "options": options}

    def res(path, sheet="", kind=0):
        return {"path": path, "plistFile": sheet, "resourceType": kind}

    dot = "tests/fixtures/editor/legacy/dot.png"
    relative = {"type": 3, "relativeName": "a", "relativeToName": "root", "align": 4, "marginLeft": 2,
                "marginTop": 3, "marginRight": 4, "marginDown": 5}
    kids = [
        w("Button", {"name": "b", "x": 10, "y": 10, "scale9Enable": True, "normalData": res(dot),
                     "pressedData": res("missing.png"), "disabledData": res("f.png", "sheet.plist", 1),
                     "text": "go", "scale9Width": 40, "scale9Height": 20, "capInsetsX": 1, "capInsetsY": 1,
                     "capInsetsWidth": 1, "capInsetsHeight": 1, "textColorR": 9, "textColorG": 8,
                     "textColorB": 7, "fontSize": 14, "fontName": "", "layoutParameter": relative}),
        w("CheckBox", {"name": "c", "backGroundBoxData": res(dot), "backGroundBoxSelectedData": res(dot),
                       "frontCrossData": res("x.png", "", 1), "backGroundBoxDisabledData": res(""),
                       "frontCrossDisabledData": res(dot), "flipY": True, "touchAble": True}),
        w("ImageView", {"name": "i", "scale9Enable": True, "fileNameData": res(dot), "scale9Width": 30,
                        "scale9Height": 30, "sizeType": 1, "sizePercentX": 0.5, "sizePercentY": 0.25}),
        w("LoadingBar", {"name": "l", "scale9Enable": True, "textureData": res(dot), "direction": 1,
                         "percent": 55, "width": 60, "height": 8}),
        w("Slider", {"name": "s", "scale9Enable": True, "percent": 30, "length": 90,
                     "barFileNameData": res(dot), "ballNormalData": res(dot), "ballPressedData": res(""),
                     "ballDisabledData": res(dot), "progressBarData": res(dot)}),
        w("TextField", {"name": "t", "placeHolder": "name", "text": "ab", "fontSize": 12, "fontName": "",
                        "touchSizeWidth": 50, "touchSizeHeight": 20, "maxLengthEnable": True, "maxLength": 3,
                        "passwordEnable": True, "passwordStyleText": "*"}),
        w("Label", {"name": "x", "touchScaleEnable": True, "text": "hi", "fontSize": 10, "fontName": "",
                    "areaWidth": 40, "areaHeight": 12, "hAlignment": 2, "vAlignment": 1,
                    "positionType": 1, "positionPercentX": 0.5, "positionPercentY": 0.5}),
        w("LabelAtlas", {"name": "n", "stringValue": "123", "charMapFileData": res(dot), "itemWidth": 1,
                         "itemHeight": 2, "startCharMap": "0"}),
        w("LabelBMFont", {"name": "f", "fileNameData": res("none.fnt"), "text": "bm"}),
        w("TextArea", {"name": "ta", "text": "area", "areaWidth": 20}),
        w("TextButton", {"name": "tb", "text": "old", "normalData": res(dot)}),
        w("ListView", {"name": "lv", "direction": 2, "gravity": 3, "itemMargin": 4, "innerWidth": 40,
                       "innerHeight": 90, "bounceEnable": True, "width": 40, "height": 40},
          [w("Button", {"name": "li%d" % i, "layoutParameter": {"type": 1, "gravity": i}}) for i in range(3)]),
        w("PageView", {"name": "pv", "width": 30, "height": 30},
          [w("Panel", {"name": "pg"}), w("Label", {"name": "not a page"})]),
        w("ScrollView", {"name": "sv", "innerWidth": 10, "innerHeight": 300, "direction": 3,
                         "bounceEnable": False}, [w("ImageView", {"name": "in", "fileNameData": res(dot)})]),
        w("Panel", {"name": "lay", "adaptScreen": True, "clipAble": True, "backGroundScale9Enable": True,
                    "bgColorR": 1, "bgColorG": 2, "bgColorB": 3, "bgStartColorR": 4, "bgStartColorG": 5,
                    "bgStartColorB": 6, "bgEndColorR": 7, "bgEndColorG": 8, "bgEndColorB": 9, "vectorX": 0,
                    "vectorY": -1, "bgColorOpacity": 100, "colorType": 2, "backGroundImageData": res(dot),
                    "layoutType": 3, "width": 50, "height": 50},
          [w("Label", {"name": "a", "text": "r", "layoutParameter": relative})]),
    ]
    everything = {"version": "1.0.0.0", "textures": ["sheet.plist", ""], "designWidth": 480,
                  "designHeight": 320,
                  "widgetTree": w("Panel", {"name": "root", "width": 0, "height": 0, "tag": 5, "ZOrder": 1,
                                            "visible": True, "opacity": 128, "colorR": 200, "colorG": 100,
                                            "colorB": 50, "flipX": True, "ignoreSize": False}, kids)}

    def frame(index, tween, **values):
        f = {"frameid": index, "tweenType": tween}
        f.update(values)
        return f

    moves = [w("Button", {"name": "m%d" % i, "actiontag": 30 + i, "x": 10 * i, "y": 5}) for i in range(3)]
    actions = [
        {"name": "every kind", "loop": True, "unittime": 0.05, "actionnodelist": [
            {"ActionTag": 30, "actionframelist": [
                frame(0, 0, positionx=0, positiony=0, scalex=1, scaley=1, rotation=0, opacity=255,
                      colorr=255, colorg=255, colorb=255),
                frame(5, 26, tweenParameter=[0.1, 0.9, 0.2, 1.0], positionx=40, positiony=10, scalex=2,
                      scaley=0.5, rotation=180, opacity=0, colorr=0, colorg=128, colorb=9),
                frame(9, 7, positionx=-5, positiony=3)]},
            {"ActionTag": 31, "actionframelist": [frame(3, 12, opacity=10), frame(1, 3, opacity=200)]},
            {"ActionTag": 99, "actionframelist": [frame(0, 0, rotation=45)]}]},
        {"name": "empty", "loop": False, "unittime": 0, "actionnodelist": []},
        {"name": "same frame twice", "loop": False, "unittime": 0.1, "actionnodelist": [
            {"ActionTag": 32, "actionframelist": [frame(2, 1, scalex=3), frame(2, 2, scalex=0)]}]},
    ]
    animated = {"version": "0.2.5.0", "designWidth": 0, "designHeight": -1,
                "widgetTree": w("Panel", {"name": "root"}, moves), "animation": {"actionlist": actions}}
    # Texts where numbers are expected, "null" strings, and members that are not what the reader expects.
    odd = {"version": "1.6.0.0", "designWidth": "wide", "designHeight": None,
           "widgetTree": w("Button", {"name": "null", "x": "nan", "y": "1e40", "width": -3, "height": True,
                                      "normalData": "not a node", "layoutParameter": [], "scale9Enable": "1"},
                           [w("Label", {"name": "under a button", "positionType": 1, "positionPercentX": 2}),
                            w("", {"name": "no class"}), {"children": [], "options": {}}]),
           "animation": {"actionlist": [{"actionnodelist": [{"ActionTag": "x", "actionframelist": [
               {"frameid": -1, "positionx": "a"}]}]}]}}
    for name, document, compress in (("every-class.bjson", everything, True), ("actions.bjson", animated, False),
                                     ("odd-members.bjson", odd, False)):
        os.makedirs(os.path.join(out, "gui_binary_json"), exist_ok=True)
        with open(os.path.join(out, "gui_binary_json", name), "wb") as f:
            f.write(binary_json(document, compress))
    shared_offset_seeds(out)


def shared_offset_seeds(out):
    """Files of the offset-based formats that name one part from many places: small files whose readers
    would make millions of records if they followed every offset (they are to be refused)."""
    def put(target, name, data):
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, name), "wb") as f:
            f.write(data)

    # A node whose two children are one node, 18 levels down: 2^18 nodes in under 600 bytes.
    node = editor_node("Node", None).once()
    for _ in range(18):
        node = editor_node("Node", None, [node, node]).once()
    put("editor_zxb", "shared-children.zxb", flatbuffer(FlatTable().string(0, "3.10.0.0").table(3, node)))
    # Inputs that carry the files they name (each after a line "\n--- <name>\n"): sub-graphs and nested
    # projects three wide and two deep, a file that names itself, and a 3D particle node with its script.
    def file_set(main, files):
        return main + b"".join(b"\n--- " + name.encode() + b"\n" + body for name, body in files)

    def json_scene(names):
        kids = ",".join('{"classname":"SubGraph","options":{"visible":true,"fileName":"%s"}}' % n for n in names)
        return ('{"nodeTree":{"classname":"Node","options":{"visible":true},"children":[%s]}}' % kids).encode()

    put("editor_json_scene", "fan-out.json", file_set(json_scene(["a.json"] * 3), [
        ("a.json", json_scene(["b.json"] * 3)), ("b.json", json_scene([])), ("self.json", json_scene(["self.json"]))]))
    put("editor_json_scene", "names-itself.json", file_set(json_scene(["self.json", "none.json"]), [
        ("self.json", json_scene(["self.json"]))]))

    def zxb_projects(name, count):
        nested = FlatTable().table(0, widget_options("nested")).string(1, name).scalar(2, "f", 1.0)
        return flatbuffer(FlatTable().string(0, "3.10.0.0").table(3, editor_node(
            "Node", widget_options("root"), [editor_node("ProjectNode", nested) for _ in range(count)])))

    put("editor_zxb", "nested-fan-out.zxb", file_set(zxb_projects("a.zxb", 3), [
        ("a.zxb", zxb_projects("b.zxb", 3)), ("b.zxb", zxb_projects("", 0))]))
    script = (b"system fire\n{\n    technique t\n    {\n        visual_particle_quota 50\n"
              b"        emitter Point\n        {\n            emission_rate 20\n        }\n    }\n}\n")
    particle3d = FlatTable().table(0, node3d("fire")).table(1, resource("fx/fire.pu"))
    put("editor_zxb", "particle3d-script.zxb", file_set(flatbuffer(FlatTable().string(0, "3.10.0.0").table(3, editor_node(
        "Node", widget_options("root"), [editor_node("Particle3D", particle3d)] * 4))), [("fx/fire.pu", script)]))
    # Timelines that all name one timeline of many frames.
    frames = [FlatTable().table(6, FlatTable().scalar(0, "i", i).scalar(1, "B", 1).scalar(2, "B", i % 2))
              for i in range(64)]
    line = FlatTable().string(0, "VisibleForFrame").scalar(1, "i", 1).tables(2, frames).once()
    action = FlatTable().scalar(0, "i", 60).scalar(1, "f", 1).tables(2, [line] * 4096)
    put("timeline_zxb", "shared-timelines.zxb", flatbuffer(FlatTable().string(0, "3.10.0.0").table(4, action)))

    # Older UI files: every action names one node list, every node one frame list.
    frame_list = SharedList({"frameid": i, "positionx": i, "positiony": i, "rotation": i} for i in range(64))
    node_list = SharedList({"ActionTag": 1, "actionframelist": frame_list} for _ in range(64))
    put("gui_binary_json", "shared-lists.bjson", binary_json({
        "version": "1.0.0.0", "widgetTree": {"classname": "Panel", "options": {"actiontag": 1}, "children": []},
        "animation": {"actionlist": [{"name": "a%d" % i, "actionnodelist": node_list} for i in range(64)]}},
        False))
    # A widget whose children are itself over and over, 12 levels down.
    children = SharedList()
    for _ in range(12):
        children = SharedList([{"classname": "Panel", "options": {}, "children": children}] * 4)
    put("gui_binary_json", "shared-children.bjson", binary_json({
        "version": "1.0.0.0", "widgetTree": {"classname": "Panel", "options": {}, "children": children}}, False))

    # Armatures: every movement bone of every movement names one frame list.
    frames = SharedList({"dI": i, "fi": i, "x": i, "y": i} for i in range(64))
    bones = SharedList({"name": "b%d" % i, "dl": 1, "frame_data": frames} for i in range(64))
    movements = [{"name": "m%d" % i, "dr": 64, "mov_bone_data": bones} for i in range(64)]
    put("armature_binary", "shared-frames.zxb", binary_json({
        "content_scale": 1, "armature_data": [{"name": "a", "bone_data": [{"name": "b0"}]}],
        "animation_data": [{"name": "a", "mov_data": movements}]}, True))


def navmesh_seeds(out):
    """The baked navigation fixtures for the navmesh target, and hand-assembled streams of both levels."""
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "navmesh")

    def put(target, name, data):
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, name), "wb") as f:
            f.write(data)

    for level in ("floor_pillar", "platforms"):
        with open(os.path.join(fixtures, level + ".bin"), "rb") as f:
            tiles = f.read()
        with open(os.path.join(fixtures, level + ".gset"), "rb") as f:
            links = f.read()
        put("navmesh", level, struct.pack("<I", len(tiles)) + tiles + links)
    # Room (two bytes), then the stream: the first byte's top bits give the level.
    room = struct.pack("<H", 512)
    put("fastlz", "level1_literals", room + bytes([4]) + b"hello")
    put("fastlz", "level1_match", room + bytes([2]) + b"abc" + bytes([(3 << 5) | 0, 2]))
    put("fastlz", "level1_long_match", room + bytes([0]) + b"z" + bytes([(7 << 5) | 0, 40, 0]))
    put("fastlz", "level2_literals", room + bytes([0x20 | 3]) + b"tile")
    put("fastlz", "level2_chained_length", room + bytes([0x20 | 1]) + b"ab" + bytes([(7 << 5) | 0, 255, 20, 1]))
    far = bytes([0x20 | 31]) + bytes(range(32))
    far += b"".join(bytes([31]) + bytes((i * 7 + j) % 256 for j in range(32)) for i in range(300))
    put("fastlz", "level2_far_match", struct.pack("<H", 65535) + far + bytes([(2 << 5) | 31, 255, 0, 100]))



def http_peer_seeds(out):
    """Replies of a server for the http_peer target: two bytes (the client and the bounds, the piece size), then
    the bytes the peer answers every request with."""
    def put(name, reply, modes=(0, 1, 2)):
        os.makedirs(os.path.join(out, "http_peer"), exist_ok=True)
        for mode in modes:
            for piece in (0, 7):
                with open(os.path.join(out, "http_peer", "%s-%d-%d" % (name, mode, piece)), "wb") as f:
                    f.write(bytes([mode, piece]) + reply)

    def reply(status, headers, body=b""):
        return b"HTTP/1.1 " + status + b"\r\n" + b"".join(h + b"\r\n" for h in headers) + b"\r\n" + body

    put("plain", reply(b"200 OK", [b"Content-Type: text/plain", b"Content-Length: 5", b"Accept-Ranges: bytes"],
                       b"hello"))
    put("no-length", reply(b"200 OK", [b"Connection: close"], b"until the end"))
    put("chunked-trailers", reply(b"200 OK", [b"Transfer-Encoding: chunked", b"Trailer: X-T"],
                                  b"5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nX-T: after\r\nX-U: more\r\n\r\n"))
    packer = zlib.compressobj(9, zlib.DEFLATED, 16 + 15)
    zipped = packer.compress(b"gzip body " * 200) + packer.flush()
    put("gzip", reply(b"200 OK", [b"Content-Encoding: gzip", b"Content-Length: %d" % len(zipped)], zipped))
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = packer.compress(b"\0" * 100000) + packer.flush()
    put("deflate", reply(b"200 OK", [b"Content-Encoding: deflate", b"Transfer-Encoding: chunked"],
                         b"%x\r\n" % len(deflated) + deflated + b"\r\n0\r\n\r\n"))
    put("interim", reply(b"100 Continue", []) + reply(b"102 Processing", [b"X-Wait: 1"]) +
        reply(b"103 Early Hints", [b"Link: </a.css>; rel=preload"]) + reply(b"200 OK", [b"Content-Length: 2"], b"ok"))
    put("interims", reply(b"102 Processing", []) * 400 + reply(b"200 OK", [b"Content-Length: 2"], b"ok"))
    put("redirect-self", reply(b"302 Found", [b"Location: /fuzz/again", b"Set-Cookie: hop=1; Path=/",
                                              b"Content-Length: 0"]))
    put("redirect-away", reply(b"301 Moved", [b"Location: http://other.example.co.uk:8080/x", b"Content-Length: 0"]))
    put("redirect-https", reply(b"307 Temporary", [b"Location: https://127.0.0.1/", b"Content-Length: 0"]))
    put("cookies", reply(b"200 OK", [
        b"Set-Cookie: a=1", b"Set-Cookie: b=2; Path=/; Max-Age=100", b"Set-Cookie: c=3; Domain=127.0.0.1; Secure",
        b"Set-Cookie: d=4; Expires=Wed, 09 Jun 2100 10:18:14 GMT; Path=/fuzz", b"Set-Cookie: e=5; Domain=com",
        b"Set-Cookie: f=6; Max-Age=0", b"Set-Cookie: =7", b"Set-Cookie: g", b"Content-Length: 0"]))
    put("many-cookies", reply(b"200 OK", [b"Set-Cookie: k%d=%s; Path=/" % (i, b"v" * 30) for i in range(250)] +
                              [b"Content-Length: 0"]))
    put("bare-cr", reply(b"200 OK", [b"Set-Cookie: id=1\rX-Injected: yes", b"X-A: one\rtwo", b"Content-Length: 2"],
                         b"ok"))
    put("folded", reply(b"200 OK", [b"X-Fold: first", b"  second", b"\tthird", b"Set-Cookie: s=1;", b" Path=/fuzz",
                                    b"Content-Length: 2"], b"ok"))
    put("odd-lines", reply(b"200 OK", [b"No colon here", b"X Bad: name", b": empty name", b"X-Empty:",
                                       b"Content-Length: 2"], b"ok"))
    put("many-headers", reply(b"200 OK", [b"X-%d: v" % i for i in range(1000)] + [b"Content-Length: 2"], b"ok"))
    put("short-body", reply(b"200 OK", [b"Content-Length: 1000"], b"short"))
    put("not-http", b"SSH-2.0-OpenSSH\r\n")
    put("http10", b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
    put("status-only", b"HTTP/1.1 204 No Content\r\n\r\n")
    put("head-ranges", reply(b"200 OK", [b"Content-Length: 10", b"Accept-Ranges: bytes"], b"0123456789"))
    put("partial", reply(b"206 Partial Content", [b"Content-Range: bytes 0-3/10", b"Content-Length: 4"], b"0123"))
    put("error", reply(b"404 Not Found", [b"Content-Length: 4"], b"gone"))


def websocket_seeds(out):
    """Server frames for the WebSocket client: byte 0 the server's choices (1: deflate, 2: reset, 4: no close,
    8: its extension answer is the first line), byte 1 the size of the pieces they are written in (0: at once),
    then the frames."""
    def put(name, data):
        os.makedirs(os.path.join(out, "websocket_peer"), exist_ok=True)
        with open(os.path.join(out, "websocket_peer", name), "wb") as f:
            f.write(data)

    # The frames as the network tests' WebSocket peer writes them.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "net", "peers"))
    from ws_peer import compressed, frame

    def with_final_block(payload):
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        return packer.compress(payload) + packer.flush(zlib.Z_FINISH)

    text = b"tile 1; tile 2; tile 3; " * 40
    put("plain_text", bytes([0, 0]) + frame(1, b"hello"))
    put("plain_fragments_ping", bytes([0, 3]) + frame(1, b"abc", False) + frame(9, b"hb") + frame(0, b"def"))
    put("plain_binary_16bit", bytes([4, 0]) + frame(2, bytes(range(256)) * 2))
    put("plain_reset", bytes([2, 0]) + frame(1, b"before the reset"))
    put("deflate_text", bytes([1, 0]) + frame(1, compressed(text), rsv1=True))
    put("deflate_pieces", bytes([1, 1]) + frame(1, compressed(text), rsv1=True) + frame(2, b"plain"))
    packed = compressed(text)
    half = len(packed) // 2
    put("deflate_fragments", bytes([1, 7]) + frame(1, packed[:half], False, True) + frame(10, b"") +
        frame(0, packed[half:]))
    put("deflate_final_block", bytes([1, 0]) + frame(2, with_final_block(b"first"), rsv1=True) +
        frame(2, compressed(b"second"), rsv1=True))
    put("deflate_zeros", bytes([1, 0]) + frame(2, compressed(bytes(300000)), rsv1=True))
    for name, answer in (("window_bits", b"permessage-deflate; client_max_window_bits=9; server_max_window_bits=10"),
                         ("no_takeover", b"permessage-deflate; client_no_context_takeover; server_no_context_takeover"),
                         ("both_names", b"permessage-deflate, deflate-frame"),
                         ("unknown", b"x-unknown; a=1")):
        put("answer_" + name, bytes([8, 0]) + answer + b"\n" + frame(1, compressed(text), rsv1=True))
    put("deflate_past_the_bound", bytes([1, 0]) + frame(2, compressed(bytes(3 << 20)), rsv1=True))


def localstorage_seeds(out):
    """Local stores as SQLite writes them, in pages of 512 bytes: byte 0 picks the file alone (0), with a hot
    journal (1) or with a write-ahead log (2); then for 1 and 2 the store file's length (four bytes,
    little-endian), the store file and the journal or log."""
    import shutil
    import sqlite3
    import tempfile

    def put(name, mode, store, companion=b""):
        os.makedirs(os.path.join(out, "localstorage"), exist_ok=True)
        with open(os.path.join(out, "localstorage", name), "wb") as f:
            f.write(bytes([mode]) + (store if mode == 0 else struct.pack("<I", len(store)) + store + companion))

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    folder = tempfile.mkdtemp()
    try:
        path = os.path.join(folder, "data.sqlite")
        saves = [("score", "12345"), ("settings", "on"), ("name", "o'brien")]
        saves += [("level:%d" % i, '{"stars":%d}' % (i % 4)) for i in range(20)]
        db = sqlite3.connect(path, isolation_level=None)
        db.executescript("PRAGMA page_size=512; CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);")
        db.executemany("INSERT INTO data VALUES (?, ?)", saves)
        put("store", 0, read(path))
        # A transaction cut short once its pages reached the file: the journal beside it is hot.
        db.execute("PRAGMA cache_size=1")
        db.execute("BEGIN")
        db.execute("UPDATE data SET value = value || '!'")
        db.execute("INSERT INTO data VALUES ('replay', ?)", ("r" * 700,))
        put("hot_journal", 1, read(path), read(path + "-journal"))
        db.execute("ROLLBACK")
        db.execute("INSERT INTO data VALUES ('long', ?)", ("l" * 2000,))
        put("overflow_pages", 0, read(path))
        db.close()
        os.remove(path)
        # Committed pages still in the log, the file holding the state before them.
        db = sqlite3.connect(path, isolation_level=None)
        db.executescript("PRAGMA page_size=512; PRAGMA journal_mode=WAL;"
                         "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                         "INSERT INTO data VALUES ('score', '12345'), ('settings', 'on');"
                         "PRAGMA wal_checkpoint; PRAGMA wal_autocheckpoint=0;"
                         "UPDATE data SET value = 'off' WHERE key = 'settings';"
                         "INSERT INTO data VALUES ('name', 'x');")
        put("write_ahead_log", 2, read(path), read(path + "-wal"))
        db.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def socketio_seeds(out):
    """Socket.IO servers for the socketio_peer target: byte 0 the status (bit 0: 404), byte 1 the length of the
    handshake reply after it, then the frames the transport sends, one a line."""
    def put(name, mode, handshake, frames):
        os.makedirs(os.path.join(out, "socketio_peer"), exist_ok=True)
        with open(os.path.join(out, "socketio_peer", name), "wb") as f:
            f.write(bytes([mode, len(handshake)]) + handshake + b"\n".join(frames))

    v10 = b'0{"sid":"a1-b_2","upgrades":["websocket"],"pingInterval":25000,"pingTimeout":60000}'
    put("v10", 0, v10, [b"40", b'42["news",{"n":1}]', b"40/chat,", b'42/chat,["m","x"]', b"2data", b"3probe", b"41"])
    put("v09", 0, b"12345:15:10:websocket", [b"1::", b'5:::{"name":"news","args":[1]}', b"3:::hello", b"0::"])
    put("v10-refused", 1, v10, [b"40"])
    put("v09-no-numbers", 0, b"abc::", [b"1::", b"2::"])


def net_url_seeds(out):
    """URLs as a game hands them to a request: each form a road once read on its own."""
    os.makedirs(os.path.join(out, "net_url"), exist_ok=True)
    urls = [
        b"http://127.0.0.1:41503/a b?q=1 2#f", b"https://u:p@h.example:8443/x/../y?z", b"ws://[::1]:9000/chat",
        b"WSS://Host.Example/", b"ws:/host", b"wss:good.com/", b"http://127.0.0.1:41503\\@127.0.0.2:36747/",
        b"ws://127.0.0.2:36747@127.0.0.1:41503/", b"h:9000/p", b"http://", b"file:///etc/hostname",
        b"http://%31%32%37.0.0.1/%2e%2e/", b"http://h\r\n:1/", b"http://h/\x00\x7f\xc3\xa9", b"mailto:a@b",
    ]
    for i, url in enumerate(urls):
        with open(os.path.join(out, "net_url", "url-%02d" % i), "wb") as f:
            f.write(url)


if __name__ == "__main__":
    main()
    net_url_seeds(sys.argv[1])
    socketio_seeds(sys.argv[1])
    websocket_seeds(sys.argv[1])
    armature_seeds(sys.argv[1])
    legacy_seeds(sys.argv[1])
    gui_binary_seeds(sys.argv[1])
    navmesh_seeds(sys.argv[1])
    http_peer_seeds(sys.argv[1])
    localstorage_seeds(sys.argv[1])
