#!/usr/bin/env python3
"""Prints which layer of the engine includes which, from the sources' #include lines.

    tools/layer-check.py                 for each layer, the layers it includes and in how many of its files
    tools/layer-check.py FROM TO         the files of layer FROM that include a header of layer TO
    tools/layer-check.py --system        the outside headers that matter to the layering (GL, EGL, window
                                         system, OS, script engine, toolkit), by layer
    tools/layer-check.py --upward        every include of a layer above the includer's, or of another layer
                                         of the same rank: file, then the header it includes. Fails (status 1)
                                         on one that docs/ARCHITECTURE.md's departures (section 3.1) do not
                                         name, and on a named departure that no include makes any more

Layers are the folders docs/ARCHITECTURE.md names; keep the two in step. A departure is one line of the list in
section 3.1: "- `from` -> `to`: why", several files on a side separated by ", " (every pair is named); paths are
from talvik/ or from the repository's root.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Longest prefix wins.
LAYERS = [
    ("talvik/runtime", "runtime"),
    ("talvik/device/linux/views", "viewkit"),
    ("talvik/device/linux/webkit", "webengine"),
    ("talvik/device/linux", "linux"),
    ("talvik/device", "device"),
    ("talvik/renderer", "renderer"),
    ("talvik/sound", "sound"),
    ("talvik/net", "net"),
    ("talvik/scene", "scene"),
    ("talvik/director", "director"),
    ("talvik/widgets", "widgets"),
    ("talvik/mesh3d", "mesh3d"),
    ("talvik/physics2d", "physics"),
    ("talvik/physics3d-navigation", "physics"),
    ("extensions/physics-nodes", "physics"),
    ("talvik/editor-support", "editor"),
    ("extensions", "extensions"),
    ("publisher", "publisher"),
    ("talvik/scripting", "scripting"),
    ("talvik/talvik2d.h", "umbrella"),
    ("app", "app"),
    ("tools", "tools"),
]
ORDER = ["runtime", "device", "linux", "renderer", "sound", "net", "scene", "director", "viewkit", "webengine", "widgets",
         "mesh3d", "physics", "extensions", "editor", "scripting", "publisher", "umbrella", "app", "tools"]

# The order of the layers, lowest first; a layer includes only lower ranks. Layers of one group (a folder and
# its Linux implementation, the view kit and its web engine module) include each other freely.
RANK = {"runtime": 0, "device": 1, "linux": 1, "renderer": 2, "sound": 3, "net": 3, "scene": 4, "director": 5,
        "viewkit": 6, "webengine": 6, "widgets": 6, "mesh3d": 6, "physics": 7, "extensions": 8, "editor": 9,
        "scripting": 10, "publisher": 11, "umbrella": 12, "app": 12, "tools": 13}
GROUP = {"linux": "device", "webengine": "viewkit"}

# Outside headers the layering speaks of.
SYSTEM = [
    (r"^(GLES2|GLES3|GL|KHR)/", "gl"),
    (r"^EGL/", "egl"),
    (r"^GLFW/", "glfw"),
    (r"^X11/", "x11"),
    (r"^(jsapi\.h|jsfriendapi\.h|js/|mozilla/)", "mozjs"),
    (r"^(gtk|glib|gio|gdk|webkit|jsc)/|^(gtk|glib|webkit2)", "toolkit"),
    (r"^AL/", "openal"),
    (r"^(curl/|libwebsockets\.h)", "netlib"),
    # <sys/types.h> only names types (ssize_t): not counted.
    (r"^(unistd|fcntl|dlfcn|pthread|poll|pwd|signal)\.h$|^(sys/(?!types\.h)|arpa/|netinet/|linux/)", "os"),
]

SOURCE = (".cpp", ".c", ".h", ".hpp", ".inl")
DESIGN = os.path.join("docs", "ARCHITECTURE.md")
DEPARTURE = re.compile(r"^- ((?:`[^`]+`(?:, )?)+) -> ((?:`[^`]+`(?:, )?)+): \S")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(rel):
    best = None
    for prefix, name in LAYERS:
        if rel == prefix or rel.startswith(prefix + "/"):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, name)
    return best[1] if best else None


def resolve(rel_file, target):
    """The repository path of a quoted include, or None when it is generated or outside."""
    here = os.path.dirname(rel_file)
    for base in (here, "talvik", ""):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    return None


def scan():
    edges = defaultdict(lambda: defaultdict(set))  # layer -> layer -> files
    crossings = []  # (file, included path) against RANK
    system = defaultdict(lambda: defaultdict(set))  # layer -> kind -> files
    for top in ("talvik", "extensions", "publisher", "app", "tools"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith(SOURCE):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), ROOT)
                src = layer_of(rel)
                if src is None:
                    continue
                with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, target = m.groups()
                        if quote == '"':
                            path = resolve(rel, target)
                            dst = layer_of(path) if path else None
                            if dst and dst != src:
                                edges[src][dst].add(rel)
                                same_group = GROUP.get(src, src) == GROUP.get(dst, dst)
                                if not same_group and RANK[dst] >= RANK[src]:
                                    crossings.append((rel, path))
                        else:
                            for pattern, kind in SYSTEM:
                                if re.search(pattern, target):
                                    system[src][kind].add(rel)
                                    break
    return edges, system, sorted(crossings)


def named_path(text):
    for candidate in (os.path.join("talvik", text), text):
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return os.path.normpath(candidate)
    return None


def departures():
    """The (file, header) pairs section 3.1 names, and the complaints about lines that name no file."""
    named, problems = set(), []
    section = False
    with open(os.path.join(ROOT, DESIGN), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#"):
                section = line.startswith("### 3.1 ")
                continue
            m = DEPARTURE.match(line) if section else None
            if not m:
                continue
            sides = [re.findall(r"`([^`]+)`", m.group(i)) for i in (1, 2)]
            paths = [[named_path(text) for text in side] for side in sides]
            for side, resolved in zip(sides, paths):
                for text, path in zip(side, resolved):
                    if path is None:
                        problems.append("%s:%d names %s, which is no file" % (DESIGN, number, text))
            named.update((a, b) for a in paths[0] for b in paths[1] if a and b)
    return named, problems


def check_upward(crossings):
    named, problems = departures()
    for a, b in crossings:
        if (a, b) not in named:
            problems.append("%s -> %s is not named in %s section 3.1" % (a, b, DESIGN))
    for a, b in sorted(named - set(crossings)):
        problems.append("%s -> %s is named in %s section 3.1 but no longer included" % (a, b, DESIGN))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def main(argv):
    edges, system, crossings = scan()
    if len(argv) == 3:
        unknown = [name for name in argv[1:] if name not in RANK]
        if unknown:
            print("unknown layer %s; the layers: %s" % (unknown[0], " ".join(ORDER)), file=sys.stderr)
            return 2
        for rel in sorted(edges[argv[1]][argv[2]]):
            print(rel)
        return 0
    if len(argv) == 2 and argv[1] == "--system":
        for src in ORDER:
            if system[src]:
                kinds = ", ".join("%s %d" % (k, len(v)) for k, v in sorted(system[src].items()))
                print("%-11s %s" % (src, kinds))
        return 0
    if len(argv) == 2 and argv[1] == "--upward":
        for rel, path in crossings:
            print("%s -> %s" % (rel, path))
        return check_upward(crossings)
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for src in ORDER:
        if edges[src]:
            uses = ", ".join("%s %d" % (d, len(edges[src][d])) for d in ORDER if edges[src].get(d))
            print("%-11s -> %s" % (src, uses))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
