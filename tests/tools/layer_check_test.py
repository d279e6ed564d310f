#!/usr/bin/env python3
"""tools/layer-check.py --upward on scratch copies of the sources and of docs/ARCHITECTURE.md: the tree as it is
passes, and each way the code and the departures list can part makes it fail, naming the include or the line."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOPS = ("talvik", "extensions", "publisher", "app", "tools")
SOURCE = (".cpp", ".c", ".h", ".hpp", ".inl", ".py")
DESIGN = os.path.join("docs", "ARCHITECTURE.md")


def append(root, rel, text):
    with open(os.path.join(root, rel), "a", encoding="utf-8") as f:
        f.write(text)


def write(root, rel, text):
    os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
    with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
        f.write(text)


def drop_line(root, rel, line):
    path = os.path.join(root, rel)
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    kept = [l for l in lines if l.rstrip("\n") != line]
    assert len(kept) == len(lines) - 1, "%s has no line %r" % (rel, line)
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(kept)


def replace(root, rel, old, new):
    path = os.path.join(root, rel)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    assert old in text, "%s has no %r" % (rel, old)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new, 1))


def move_to_the_end(root, start):
    """Moves the design's line that starts so to the end of the file, out of its section."""
    path = os.path.join(root, DESIGN)
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    moved = [l for l in lines if l.startswith(start)]
    assert len(moved) == 1, "%s has %d lines starting %r" % (DESIGN, len(moved), start)
    with open(path, "w", encoding="utf-8") as f:
        f.writelines([l for l in lines if not l.startswith(start)] + ["\n## Elsewhere\n\n"] + moved)


# (what is done to the copy, whether the check then passes, what its complaints must name)
CASES = [
    ("unchanged", lambda r: None, True, []),
    ("a downward include", lambda r: append(r, "talvik/scene/graph/Node.cpp", '#include "runtime/Ref.h"\n'), True,
     []),
    ("the base includes the scene",
     lambda r: append(r, "talvik/runtime/Value.cpp", '#include "scene/graph/Node.h"\n'), False,
     ["talvik/runtime/Value.cpp -> talvik/scene/graph/Node.h is not named"]),
    ("a header of the renderer includes the director's floor",
     lambda r: write(r, "talvik/renderer/Scratch.h", '#pragma once\n#include "director/Console.h"\n'), False,
     ["talvik/renderer/Scratch.h -> talvik/director/Console.h is not named"]),
    ("a kit includes another kit of its rank",
     lambda r: append(r, "talvik/widgets/Widget.cpp", '#include "mesh3d/Sprite3D.h"\n'), False,
     ["talvik/widgets/Widget.cpp -> talvik/mesh3d/Sprite3D.h is not named"]),
    ("a named departure no include makes any more",
     lambda r: drop_line(r, "talvik/renderer/Pass.cpp", '#include "scene/graph/Node.h"'), False,
     ["talvik/renderer/Pass.cpp -> talvik/scene/graph/Node.h is named", "no longer included"]),
    ("a departure naming a file that is not there",
     lambda r: replace(r, DESIGN, "- `renderer/Pass.cpp` ->", "- `renderer/Passes.cpp` ->"), False,
     ["names renderer/Passes.cpp, which is no file", "talvik/renderer/Pass.cpp -> talvik/scene/graph/Node.h is not named"]),
    ("a departure written outside section 3.1 names nothing", lambda r: move_to_the_end(r, "- `renderer/Pass.cpp` ->"),
     False, ["talvik/renderer/Pass.cpp -> talvik/scene/graph/Node.h is not named"]),
]


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="layer-check-")
        for top in TOPS:
            shutil.copytree(os.path.join(ROOT, top), os.path.join(self.scratch, top),
                            ignore=lambda folder, names: [n for n in names if os.path.isfile(os.path.join(folder, n))
                                                          and not n.endswith(SOURCE)])
        os.makedirs(os.path.join(self.scratch, "docs"))
        shutil.copy(os.path.join(ROOT, DESIGN), os.path.join(self.scratch, DESIGN))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def run_check(self, root):
        return subprocess.run([sys.executable, os.path.join(root, "tools", "layer-check.py"), "--upward"],
                              capture_output=True, text=True, timeout=300)

    def test_cases(self):
        pristine = os.path.join(self.scratch, "pristine")
        os.makedirs(pristine)
        for top in TOPS + ("docs",):
            shutil.move(os.path.join(self.scratch, top), os.path.join(pristine, top))
        for name, change, passes, complaints in CASES:
            with self.subTest(name):
                copy = os.path.join(self.scratch, "copy")
                shutil.copytree(pristine, copy)
                try:
                    change(copy)
                    result = self.run_check(copy)
                    self.assertEqual(result.returncode, 0 if passes else 1, result.stderr)
                    if passes:
                        self.assertEqual(result.stderr, "")
                    for complaint in complaints:
                        self.assertIn(complaint, result.stderr)
                finally:
                    shutil.rmtree(copy)


if __name__ == "__main__":
    unittest.main()
