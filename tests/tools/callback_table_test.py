#!/usr/bin/env python3
"""The hand-written bindings' callback table (talvik/scripting/js-bindings/manual/CALLBACKS) against the code: a
scan of the hand-written bindings finds every place that keeps a script function for the engine to call later,
and each function there (or each native that reaches it) must have a table line, which is how the callbacks walk
(tools/script-fuzz --callbacks) comes to set it."""
import importlib.machinery
import importlib.util
import os
import re
import shutil
import tempfile
import textwrap
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def tool():
    loader = importlib.machinery.SourceFileLoader("script_fuzz", os.path.join(ROOT, "tools", "script-fuzz"))
    spec = importlib.util.spec_from_loader("script_fuzz", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


SCANNED = ("talvik/scripting/js-bindings/manual", "publisher/bridge")
HOLDERS = ("manual/callbacks/JSFunctionWrapper.", "manual/callbacks/JSCallbackWrapper.", "manual/callbacks/JSScheduleWrapper.", "manual/objects/JSBHeldValues.")
KEEPS = re.compile(r"new\s*(?:\(std::nothrow\)\s*)?JS\w*(Wrapper|Delegate)\s*\(|make_(shared|unique)<\s*(JSFunctionWrapper|JSBHeldValues|JS::PersistentRooted(Value|Object))\s*>"
                   r"|new\s+JS::PersistentRooted(Value|Object)\b|\bJS::SetReservedSlot\([^;]*\bargs\[|\.set\(\s*JSBHeldValues::(FUNCTION|EXTRA)\b"
                   r"|\bhandler<[^;]*>\(\s*\w+\s*,\s*\"|JS_PSGS\(\s*\"on\w*\"")
NATIVE = re.compile(r"\(\s*JSContext\s*\*\s*\w*\s*,\s*unsigned\s+\w*\s*,\s*JS::Value\s*\*\s*\w*\s*\)")
DEF = re.compile(r"^( {0,4})(?!return\b|if\b|for\b|while\b|switch\b|else\b)(?:__attribute__\(\(\w+\)\)\s*)?(?:template\s*<[^>]*>\s*)?(?:[\w:<>*&,]+\s+)*?[*&]?(~?\w+)(?:::(~?\w+))?\s*\((.*)$")
def strip(line):
    return re.sub(r"//.*$", "", re.sub(r'"(?:[^"\\]|\\.)*"', lambda m: m.group(0) if m.group(0).startswith('"on') else '""', line))
def units(path):
    """(name, is_native, body lines) of each function or method defined at column 0 or 4."""
    out, cur = [], None
    with open(path, errors="replace") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        m = DEF.match(line)
        if m and not line.rstrip().endswith(";") and "=" not in line.split("(")[0]:
            name = m.group(3) or m.group(2)
            head = line + " " + (lines[i + 1] if i + 1 < len(lines) else "")
            cur = [name, bool(NATIVE.search(head)), [], i + 1]
            out.append(cur)
        if cur is not None:
            cur[2].append((i + 1, line))
    return out
def placed(root):
    """Each places line whose native is one call of a manual helper: helper -> [native]."""
    import glob
    out = {}
    for path in glob.glob(os.path.join(root, "talvik/scripting/js-bindings/auto/*/*.places")):
        with open(path) as f:
            lines = f.read().split("\n")
        for line in lines:
            m = re.match(r"^\s+\S+\s+(?:\w+::)*(\w+)\s+\d+\s+=>\s*(\w+)\(", line)
            if m:
                out.setdefault(m.group(2), []).append(m.group(1))
    return out
def scan(root=ROOT):
    found = {}
    helpers = placed(root)
    for top in SCANNED:
        for d, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                path = os.path.join(d, f)
                rel = os.path.relpath(path, root)
                if not f.endswith((".cpp", ".h", ".hpp", ".mm")) or any(h in rel for h in HOLDERS):
                    continue
                us = units(path)
                keeps = {}
                for name, native, body, _ in us:
                    for n, line in body:
                        s = strip(line)
                        m = KEEPS.search(s)
                        if m:
                            keeps.setdefault(name, []).append((n, s.strip()))
                # A function that calls one that keeps keeps too (calls by name within the file).
                names = {u[0] for u in us}
                calls = {}
                for name, native, body, _ in us:
                    text = "\n".join(strip(l) for _, l in body[1:])
                    calls.setdefault(name, set()).update(x for x in re.findall(r"\b(\w+)\s*[(<]", text) if x in names and x != name)
                keeping = set(keeps)
                changed = True
                while changed:
                    changed = False
                    for name, cs in calls.items():
                        if name not in keeping and cs & keeping:
                            keeping.add(name); changed = True
                natives = {u[0] for u in us if u[1]}
                for helper, placed_natives in helpers.items():
                    if helper in names:
                        for n in placed_natives:
                            calls.setdefault(n, set()).add(helper)
                            natives.add(n)
                            if helper in keeping: keeping.add(n)
                for name, sites in keeps.items():
                    roots = sorted(n for n in natives & keeping if reach(calls, n, name)) or [name]
                    for r in roots:
                        found.setdefault(r, []).append((rel, sites[0][0], sites[0][1]))
    return found
def reach(calls, a, b):
    seen, todo = set(), [a]
    while todo:
        x = todo.pop()
        if x == b: return True
        if x in seen: continue
        seen.add(x); todo.extend(calls.get(x, ()))
    return False


class CallbackTableTest(unittest.TestCase):
    def test_every_keeping_binding_has_a_line_and_every_line_a_keep(self):
        table = {e["binding"] for e in tool().manual_callbacks(ROOT)}
        found = scan(ROOT)
        missing = ["%s (%s:%d: %s)" % (name, *sites[0]) for name, sites in sorted(found.items()) if name not in table]
        self.assertEqual(missing, [], "hand-written bindings that keep a script function with no line in "
                                      "manual/CALLBACKS")
        self.assertEqual(sorted(table - set(found)), [], "CALLBACKS lines for which no keep was found")

    def test_scan_finds_each_way_of_keeping(self):
        # A small tree: each case a native that keeps a callback its own way, a helper reached from a native, a
        # helper named by a places line, and a native that keeps nothing.
        cases = {
            "js_wrapped": "auto w = std::make_shared<JSFunctionWrapper>(cx, self, args[0]);",
            "js_scheduled": "auto* w = new (std::nothrow) JSScheduleWrapper(args.thisv());",
            "js_slotted": "JS::SetReservedSlot(&args.thisv().toObject(), 3, args[0]);",
            "js_rooted": "_keep.reset(new JS::PersistentRootedValue(cx, args[0]));",
            "js_held": "held.set(JSBHeldValues::FUNCTION, args[0]);",
            "js_via_helper": "keepIt(cx, args[0]);",
        }
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        folder = os.path.join(tmp, "talvik/scripting/js-bindings/manual/thing")
        os.makedirs(folder)
        os.makedirs(os.path.join(tmp, "talvik/scripting/js-bindings/auto/thing"))
        with open(os.path.join(tmp, "talvik/scripting/js-bindings/auto/thing/thing.places"), "w") as f:
            f.write("@on zq.Thing RP\n  placed thing::js_placed 1 => placedHelper(cx, argc, vp)\n")
        source = ["void keepIt(JSContext* cx, JS::HandleValue fn) {", "    auto* w = new JSCallbackWrapper(fn);", "}",
                  "bool placedHelper(JSContext* cx, unsigned argc, JS::Value* vp, bool once) {", "    keepIt(cx, args[0]);", "}",
                  "bool js_none(JSContext* cx, unsigned argc, JS::Value* vp) {", "    return true;", "}"]
        for name, body in cases.items():
            source += ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name, "    " + body, "}"]
        with open(os.path.join(folder, "Thing.cpp"), "w") as f:
            f.write("\n".join(source) + "\n")
        found = scan(tmp)
        self.assertEqual(sorted(found), sorted(list(cases) + ["js_placed"]))


if __name__ == "__main__":
    unittest.main()
