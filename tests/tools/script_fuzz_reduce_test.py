#!/usr/bin/env python3
"""The script fuzzer's reducer (tools/script-fuzz --reduce) against a small fake player: a script that plays a
replay's steps by a few marker statements, so no engine build is needed.

The fake player's statements: arm() arms a fault; boom() after an armed frame writes a use-after-free report
whose top frame is Target::hit (and exits 1, as the sanitizer does); other() writes a report of the same kind
from another function; quit() before arm() ends the game early with status 0; segv() dies of SIGSEGV; anything else does
nothing; leak() leaks when the director ends after the run ("end"). A step that is no statement (a note the seed's output had) is a syntax error: the game does not start
and the player exits 0, as the player does when main.js does not compile."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "script-fuzz")

FAKE_PLAYER = r'''#!/usr/bin/env python3
import os, re, signal, sys
game = sys.argv[1]
source = open(os.path.join(game, "main.js")).read()
# "frame", or a statement as [number, function () { ... }] (or an unnumbered function).
entries = []
end = False
for line in source.splitlines():
    if line.startswith('"frame"'):
        entries.append(None)
        continue
    if line.startswith('"end"'):
        end = True
        continue
    step = re.match(r"^(?:\[(\d+), )?function \(\) \{ (.*) \}\]?,?$", line)
    if step:
        entries.append((step.group(1) or str(len(entries)), step.group(2)))
statement = re.compile(r"^(P\[\d+\] = )?(\w+)\(\)$")
for entry in entries:
    if entry and not statement.match(entry[1]):
        print("main.js: SyntaxError: unexpected token in " + entry[1])
        sys.exit(0)

def report(kind, top, caller):
    print("=================================================================")
    print("==1==ERROR: AddressSanitizer: %s on address 0x602000001234 at pc 0x55 bp 0x7ff sp 0x7fe" % kind)
    print("READ of size 8 at 0x602000001234 thread T0")
    print("    #0 0x55d0 in __interceptor_memcpy (/usr/lib/libasan.so.8+0x1234)")
    print("    #1 0x55d1 in talvik2d::%s() /src/talvik/a.cpp:10:3" % top)
    print("    #2 0x55d2 in talvik2d::%s() /src/talvik/b.cpp:20:5" % caller)
    print("")
    print("0x602000001234 is located 4 bytes inside of 16-byte region")
    print("freed by thread T0 here:")
    print("    #0 0x55e0 in talvik2d::Elsewhere::drop() /src/talvik/c.cpp:30:1")
    sys.exit(1)

armed, frames, leaked = None, 0, False
for entry in entries:
    if not entry:
        frames += 1
        print("fuzz: frame %d" % frames)
        continue
    print("fuzz: #%s " % entry[0])
    name = statement.match(entry[1]).group(2)
    if name == "arm":
        armed = frames
    elif name == "boom" and armed is not None and armed < frames:
        report("heap-use-after-free", "Target::hit", "Caller::run")
    elif name == "other":
        report("heap-use-after-free", "Unrelated::touch", "Caller::run")
    elif name == "quit" and armed is None:
        sys.exit(0)
    elif name == "segv":
        os.kill(os.getpid(), signal.SIGSEGV)
    elif name == "leak":
        leaked = True
print("fuzz: end of the replay" + (", then the director ends" if end else ""))
if leaked and end:
    print("==1==ERROR: LeakSanitizer: detected memory leaks")
    print("Direct leak of 64 byte(s) in 1 object(s) allocated from:")
    print("    #0 0x55e0 in operator new(unsigned long) (/usr/lib/libasan.so.8+0x99)")
    print("    #1 0x55e1 in talvik2d::Kept::make() /src/talvik/k.cpp:5:1")
    sys.exit(1)
'''


def seed_output(steps, ending):
    """A seed's output as the generator writes it: each statement under its number, notes under the same
    number, frames, engine lines between them, and how the run ended."""
    lines = ["engine: started", "fuzz: seed 48, 3 classes, 4 functions, 5 methods"]
    number, frames = 0, 0
    for step in steps:
        if step == "frame":
            frames += 1
            lines.append("fuzz: frame %d" % frames)
        elif step == "note":
            lines.append("fuzz: #%d ended the calling script" % (number - 1))
        elif step == "end":
            lines.append("fuzz: end of seed 48: %d statements in %d frames, then the director ends" % (number, frames))
        else:
            # Output the engine wrote without a line end may stand before a statement's line.
            lines.append(("engine: no line end " if number % 3 == 2 else "") + "fuzz: #%d %s" % (number, step))
            number += 1
    return "\n".join(lines + ending) + "\n"


UAF = ["==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000009999 at pc 0x1 bp 0x2 sp 0x3",
       "READ of size 8 at 0x602000009999 thread T0",
       "    #0 0x1 in __interceptor_memcpy (/usr/lib/libasan.so.8+0x1234)",
       "    #1 0x2 in talvik2d::Target::hit() /src/talvik/a.cpp:10:3",
       "    #2 0x3 in talvik2d::Scheduler::update() /src/talvik/s.cpp:99:1", ""]


class Reduce(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="script-fuzz-reduce-")
        self.player = os.path.join(self.dir, "fake-player")
        with open(self.player, "w") as f:
            f.write(FAKE_PLAYER)
        os.chmod(self.player, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def reduce(self, steps, ending, status):
        seed = os.path.join(self.dir, "seed-48")
        os.makedirs(seed)
        # Numbered as the generator numbers its statements, in the order the steps ran.
        numbered, n = [], 0
        for step in steps:
            numbered.append(step if step in ("frame", "note", "end") else "P[%d] = %s" % (n, step))
            n += step not in ("frame", "note", "end")
        with open(os.path.join(seed, "output.log"), "w") as f:
            f.write(seed_output(numbered, ending))
        with open(os.path.join(seed, "exit.json"), "w") as f:
            f.write('{"code": %d, "hung": false, "timeout": 20}' % status)
        out = os.path.join(self.dir, "out")
        run = subprocess.run([sys.executable, TOOL, "--player", self.player, "--reduce", seed, "--out", out,
                              "--jobs", "2", "--timeout", "20"], capture_output=True, text=True, timeout=300)
        reduced = os.path.join(out, "reduced", "main.js")
        kept = None
        if os.path.exists(reduced):
            with open(reduced) as f:
                kept = [m.group(2) or m.group(1) for m in
                        re.finditer(r'^(?:"(frame|end)"|\[\d+, function \(\) \{ P\[\d+\] = (\w+)\(\) \}\])', f.read(), re.M)]
        return run, kept

    def fresh(self):
        self.tearDown()
        self.setUp()

    def test_reduces_to_the_steps_the_failure_needs(self):
        cases = [
            # (what, the seed's steps, the steps the reduced script keeps)
            ("notes under the numbers of statements that ended the calling script",
             ["a()", "note", "arm()", "b()", "note", "frame", "c()", "boom()", "d()"], ["arm", "frame", "boom"]),
            ("candidates that end early with status 0 are not kept",
             ["arm()", "quit()", "a()", "frame", "quit()", "b()", "boom()"], ["arm", "frame", "boom"]),
            ("a failure of the same kind from another function is not the seed's",
             ["arm()", "a()", "frame", "b()", "boom()", "other()"], ["arm", "frame", "boom"]),
        ]
        for what, steps, expected in cases:
            with self.subTest(what):
                self.fresh()
                run, kept = self.reduce(steps, UAF, 1)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(kept, expected, run.stdout)
                self.assertIn("heap-use-after-free talvik2d::Target::hit()", run.stdout)

    def test_refuses_what_it_cannot_keep(self):
        cases = [
            ("a seed that exited with status 0 before its end", ["a()", "quit()"], [], 0, "no failure to keep"),
            ("a seed that reached its end", ["a()", "b()"], ["fuzz: end of seed 48: 2 statements in 0 frames"], 0,
             "no failure to keep"),
            ("a replay that does not fail", ["a()", "frame", "b()"], UAF, 1, "fails otherwise"),
            ("a replay that fails from another function", ["other()", "arm()", "frame", "boom()"], UAF, 1,
             "fails otherwise"),
        ]
        for what, steps, ending, status, said in cases:
            with self.subTest(what):
                self.fresh()
                run, kept = self.reduce(steps, ending, status)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn(said, run.stdout)
                self.assertIsNone(kept)

    def test_a_leak_when_the_director_ends(self):
        leak = ["==1==ERROR: LeakSanitizer: detected memory leaks", "Direct leak of 64 byte(s) in 1 object(s) allocated from:",
                "    #0 0x55e0 in operator new(unsigned long) (/usr/lib/libasan.so.8+0x99)",
                "    #1 0x55e1 in talvik2d::Kept::make() /src/talvik/k.cpp:5:1", ""]
        run, kept = self.reduce(["a()", "leak()", "frame", "b()", "end"], leak, 1)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(kept, ["leak", "end"], run.stdout)
        self.assertIn("LeakSanitizer: detected memory leaks talvik2d::Kept::make() k.cpp", run.stdout)

    def test_crash_by_signal(self):
        run, kept = self.reduce(["a()", "b()", "segv()", "c()"], [], -11)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(kept, ["segv"], run.stdout)
        self.assertIn("crash SIGSEGV", run.stdout)


if __name__ == "__main__":
    unittest.main()
