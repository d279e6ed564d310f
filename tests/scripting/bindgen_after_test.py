#!/usr/bin/env python3
"""The after-module tables (*.after beside a module's class tables): refusals with their messages, and the
generated function that defines each line's native on its object, in table order, with its name, length and
flags.

Usage: bindgen_after_test.py <bindgen.py> <fixtures folder>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from bindgen_support import BINDGEN, FIXTURES, expect_refusals, generated

READONLY = "JSPROP_READONLY | JSPROP_PERMANENT"
ENUMERABLE = "JSPROP_ENUMERATE | JSPROP_PERMANENT"


class Refusals(unittest.TestCase):
    CASES = [
        ("line_before_head", "m.after:1: a line before the @after line"),
        ("no_register", "m.after:1: @after without register="),
        ("unknown_key", "m.after:1: unknown @after key 'order=last'"),
        ("two_heads", "m.after:2: a second @after line"),
        ("unknown_place", "m.after:2: not a function line: 'method Widget getBox:0 widgetGetBox'"),
        ("unknown_flag", "m.after:2: unknown flag {hidden}"),
        ("class_without_namespace", "m.after:2: class takes <namespace>.<Class>, not 'Widget'"),
        ("listed_twice", "m.after:3: prototype Widget getBox is listed twice (first at m.after:2)"),
        ("no_functions", "m.after: no functions"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="m_after.cpp")


class Output(unittest.TestCase):
    def setUp(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.text = generated("good", a, "m_after.cpp")
            self.assertEqual(self.text, generated("good", b, "m_after.cpp"))

    # Each line: the object it goes on, then its name, native, length and flags, in table order.
    DEFINED = [
        ('onClass(cx, global, "jsb", "Widget")', "create", "::talvik2d::manual::widgetCreate", "2", READONLY),
        ("talvik2d::jsb::prototypeOf<talvik2d::Widget>()", "getBox", "::talvik2d::manual::widgetGetBox", "0",
         READONLY),
        ("talvik2d::jsb::prototypeOf<studio::Frame>()", "setEasing", "::talvik2d::manual::frameSetEasing", "1",
         ENUMERABLE),
        ("talvik2d::jsb::prototypeOf<studio::Frame>()", "retain", "::talvik2d::js_t_retain", "0", ENUMERABLE),
        ("constructorOf(cx, talvik2d::jsb::prototypeOf<talvik2d::Widget>())", "make",
         "::talvik2d::manual::widgetCreate", "3", READONLY),
        ('onNamespace(cx, global, "jsb")', "loadImage", "::js_t_loadImage", "2", READONLY),
    ]

    def register(self):
        start = self.text.index("void talvik2d::js_t_register_manual(JSContext* cx, JS::HandleObject global) {")
        return self.text[start:self.text.index("\n}\n", start)]

    def test_each_line_is_defined_on_its_object_in_table_order(self):
        defined = re.findall(r'^    define\(cx, (.+), "(\w+)", ([\w:]+), (\d+), (JSPROP_[A-Z_ |]+)\);$', self.register(),
                             re.M)
        self.assertEqual(defined, [tuple(d) for d in self.DEFINED])

    def test_first_runs_before_any_definition(self):
        body = self.register()
        self.assertLess(body.index("::talvik2d::manual::prepare(cx);"), body.index("define(cx"))
        self.assertIn("namespace talvik2d::manual { void prepare(JSContext* cx); }", self.text)

    def test_natives_are_declared_once_each_in_their_namespace(self):
        declared = re.findall(r"^(?:namespace ([\w:]+) \{ )?bool (\w+)\(JSContext\* cx, unsigned argc, JS::Value\* vp\);",
                              self.text, re.M)
        self.assertEqual(declared, [("talvik2d::manual", "widgetCreate"), ("talvik2d::manual", "widgetGetBox"),
                                    ("talvik2d::manual", "frameSetEasing"), ("talvik2d", "js_t_retain"),
                                    ("", "js_t_loadImage")])

    def test_natives_may_live_in_the_global_namespace(self):
        with tempfile.TemporaryDirectory() as out:
            text = generated("global_natives", out, "m_after.cpp")
        self.assertIn("\nbool widgetGetBox(JSContext* cx, unsigned argc, JS::Value* vp);", text)
        self.assertIn(', "getBox", ::widgetGetBox, 0, %s);' % READONLY, text)
        # Only prototypes: the global object is not needed.
        self.assertIn("(void)global;", text)

    def test_the_generated_file_compiles(self):
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(BINDGEN))))
        with tempfile.TemporaryDirectory() as out:
            generated("good", out, "m_after.cpp")
            # The runtime header includes the conversions core's table generates.
            sys.path.insert(0, os.path.dirname(os.path.abspath(BINDGEN)))
            import forms_tabhost

            def write(path, text):
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)

            forms_tabhost.generate(os.path.join(root, "talvik/scripting/js-bindings/auto/core/runtime.conv"), out,
                                   write, ValueError)
            import forms_tabcore  # and the number records' declarations, which the conversions header includes

            forms_tabcore.generate_records(os.path.join(root, "talvik/scripting/js-bindings/auto/core/geometry.records"),
                                           out, write, ValueError)
            result = subprocess.run(["c++", "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                                     "-I", os.path.join(root, "talvik"), "-I", root, "-I", FIXTURES, "-I", out,
                                     "-isystem", "/usr/include/mozjs-102", os.path.join(out, "m_after.cpp")],
                                    capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
