#!/usr/bin/env python3
"""The plain-function tables: refusals with their messages, deterministic output with the derived names,
lengths, checks and order, and the declared prototype that makes a table line unlike the library's header
fail to compile.

Usage: bindgen_functions_test.py <bindgen.py> <fixtures folder>
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BINDGEN, FIXTURES = sys.argv[1], sys.argv[2]


def run(case, out):
    return subprocess.run([sys.executable, BINDGEN, os.path.join(FIXTURES, case), out],
                          capture_output=True, text=True)


def generated(case, out):
    result = run(case, out)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    with open(os.path.join(out, "t_functions.cpp")) as f:
        return f.read()


class Refusals(unittest.TestCase):
    CASES = [
        ("unknown_type", "a.fn:1: unknown result type 'cpWidget*'"),
        ("listed_twice", "a.fn:2: cpBodyGetMass is listed twice (first at a.fn:1)"),
        ("unknown_flag", "a.fn:1: unknown flag {fast}"),
        ("frees_nothing", "a.fn:1: cpThingFree frees no library object"),
        ("check_out_of_range", "a.fn:1: {check} names $2 of 2 parameters"),
        ("classes_before_parent", "CLASSES:1: Body comes before its parent Base"),
        ("classes_unknown_method", "CLASSES:2: Body.getWeight: no cpBodyGetWeight in the function tables"),
    ]

    def test_broken_tables_fail_the_build(self):
        for case, message in self.CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as out:
                result = run(case, out)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("bindgen: error: " + message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(out, "t_functions.cpp")))


class Output(unittest.TestCase):
    def test_good_tables_generate_the_same_output_twice(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            first, second = generated("good", a), generated("good", b)
            self.assertEqual(first, second)
            self.assertEqual(sorted(os.listdir(a)), ["t.manifest.json", "t_functions.cpp", "t_functions.hpp"])

    def test_names_lengths_order_and_checks_are_derived(self):
        with tempfile.TemporaryDirectory() as out:
            text = generated("good", out)
            with open(os.path.join(out, "t.manifest.json")) as f:
                manifest = json.load(f)
        names = [f["name"] for f in manifest["functions"]]
        # Byte order of the library names: capitals first, so the vector function comes last.
        self.assertEqual(names, ["bodyFree", "bodyNew", "bodySetMass", "bodySleepWithGroup", "message",
                                 "pinJointGetDist", "vadd"])
        lengths = {f["name"]: f["length"] for f in manifest["functions"]}
        self.assertEqual((lengths["bodyNew"], lengths["message"], lengths["vadd"]), (2, 6, 2))
        self.assertIn('JS_FN("bodySetMass", JSB_cpBodySetMass, 2, JSPROP_ENUMERATE | JSPROP_READONLY | '
                      'JSPROP_PERMANENT)', text)
        body = text[text.index("JSB_cpBodySetMass(JSContext"):]
        body = body[:body.index("\n}\n")]
        # Count first, then every conversion, the handle of the body's kind, finite reals, the table's check.
        order = ["call.count(2,", "a0.read(cx, args[0]) & a1.read(cx, args[1])", "a0.live(kBody, false, false)",
                 "!usable(a1.value, false)", "settableMass(a0.value, a1.value)", "library(a0.value, a1.value)"]
        positions = [body.index(step) for step in order]
        self.assertEqual(positions, sorted(positions))
        # A joint's own functions take only joints of its kind; a nullable handle takes zero.
        self.assertIn("a0.live(kPinJoint, false, false)", text)
        self.assertIn("a1.live(kBody, true, false)", text)
        # New objects are tracked; freeing goes through the runtime; infinities only where flagged.
        self.assertIn("call.done(adoptBody(library(a0.value, a1.value)))", text)
        self.assertIn("!usable(a0.value, true) || !usable(a1.value, true)", text)
        self.assertIn("freeBody(a0.value, false)", text)
        # The message is printed as text, never used as a format; pure values reach no check.
        self.assertIn('library(a0.value, a1.value, a2.value, a3.value, a4.value, "%s", a5.value);', text)
        vadd = text[text.index("JSB_cpvadd(JSContext"):]
        self.assertNotIn("usable", vadd[:vadd.index("\n}\n")])


@unittest.skipIf(shutil.which("c++") is None, "no compiler")
class Classes(unittest.TestCase):
    def test_methods_take_their_object_from_this_and_give_objects_of_the_classes(self):
        with tempfile.TemporaryDirectory() as out:
            text = generated("classes", out)
            with open(os.path.join(out, "t.manifest.json")) as f:
                manifest = json.load(f)
            with open(os.path.join(out, "t_functions.hpp")) as f:
                header = f.read()
        body = next(c for c in manifest["classes"] if c["name"] == "Body")
        # Alphabetical generated methods, then the hand-written ones with their declared lengths.
        self.assertEqual([(m["name"], m["length"]) for m in body["methods"]],
                         [("getMass", 0), ("setMass", 1), ("eachShape", 2)])
        self.assertEqual((body["parent"], body["constructor"], body["length"]), ("Base", "cpBodyNew", 2))
        self.assertIn("kBaseClass,\n    kBodyClass,\n    kShapeClass,", header)
        set_mass = text[text.index("bool JSB_cpBody_setMass(JSContext"):]
        set_mass = set_mass[:set_mass.index("\n}\n")]
        order = ["call.count(1,", 'a0.read(cx, args.thisv())) return call.fail(__LINE__, "Invalid jsthis object")',
                 "a1.read(cx, args[0])", "a0.live(kBody, false, false)", "settableMass(a0.value, a1.value)",
                 "library(a0.value, a1.value)"]
        positions = [set_mass.index(step) for step in order]
        self.assertEqual(positions, sorted(positions))
        # Objects cross as the classes' script objects, and come back as them.
        self.assertIn("Obj<cpShape*> a0;", text)
        self.assertIn("Obj<cpBody*> a1;", text)
        self.assertIn("call.doneObject(library(a0.value), kBodyClass)", text)
        ctor = text[text.index("bool JSB_cpBody_constructor(JSContext"):]
        self.assertIn("newObject(cx, kBodyClass)", ctor[:ctor.index("\n}\n")])
        self.assertIn("call.made(made, object)", ctor[:ctor.index("\n}\n")])
        # Hand-written members are declared for the manual half; abstract classes refuse construction.
        self.assertIn("bool JSB_cpBody_eachShape(JSContext* cx, unsigned argc, JS::Value* vp);", text)
        self.assertIn("bool JSB_cpBase_constructor(JSContext* cx, unsigned argc, JS::Value* vp);", text)
        self.assertIn('{kShapeClass, "Shape", kBaseClass, abstractConstructor, kShapeMethods},', text)


class DeclaredPrototype(unittest.TestCase):
    def compiles(self, case, function):
        with tempfile.TemporaryDirectory() as out:
            text = generated(case, out)
            body = text[text.index("JSB_%s(JSContext" % function):]
            lines = re.findall(r"^    (using Prototype = .*;|constexpr Prototype library = .*;)$", body, re.M)[:2]
            source = os.path.join(out, "probe.cpp")
            with open(source, "w") as f:
                f.write("#include <chipmunk/chipmunk.h>\nvoid probe() {\n%s\n(void)library;\n}\n" % "\n".join(lines))
            return subprocess.run(["c++", "-std=c++17", "-fsyntax-only", source], capture_output=True).returncode == 0

    def test_a_line_that_matches_the_header_compiles_and_one_that_does_not_fails(self):
        self.assertTrue(self.compiles("good", "cpBodySetMass"))
        self.assertFalse(self.compiles("wrong_arity", "cpBodySetMass"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
