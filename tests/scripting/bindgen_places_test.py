#!/usr/bin/env python3
"""The place tables (*.places beside a module's class tables): refusals with their messages, and the generated
register functions: where each looks its objects up, the functions it defines there in table order with their
lengths and attributes (all of an object's at once, or under `each` one by one with every failure reported),
the declarations of the natives, `first=` functions and register functions, and the bodies a line gives.

Usage: bindgen_places_test.py <bindgen.py> <fixtures folder>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from bindgen_support import BINDGEN, FIXTURES, expect_refusals, generated


class Refusals(unittest.TestCase):
    CASES = [
        ("not_a_register_line", "m.places:1: not a register line: '@register broken'"),
        ("unknown_option", "m.places:1: unknown option 'loud'"),
        ("on_before_register", "m.places:1: an @on line before any @register line"),
        ("function_before_on", "m.places:2: a function before any @on line"),
        ("path_from_elsewhere", "m.places:2: the path global.zq.A does not start at zq, the object f takes"),
        ("path_without_object", "m.places:2: the path zq.A needs an object, and f takes none"),
        ("target_twice", "m.places:4: Node is listed twice in f (first at m.places:2)"),
        ("defined_twice", "m.places:4: create is defined twice on zq.A"),
        ("register_twice", "m.places:4: f is listed twice (first at m.places:1)"),
        ("unknown_attribute", "m.places:2: not an @on line: '@on Node EW'"),
        ("not_a_function_line", "m.places:3: not a function line: 'a js_a many'"),
        ("no_functions", "m.places:2: no functions on Node"),
        ("defines_nothing", "m.places:1: f defines nothing"),
        ("body_without_namespace", "m.places:3: js_a has a body but no namespace to write it in"),
        ("body_twice", "m.places:5: ns::js_a has a body already (at m.places:3)"),
        ("body_in_the_global_namespace", "m.places:3: ::js_a has a body but no namespace to write it in"),
        ("function_before_register", "m.places:1: a function before any @on line"),
        ("first_without_name", "m.places:1: unknown option 'first='"),
        ("first_not_a_name", "m.places:1: first=1x is no C++ name"),
        ("unknown_key", "m.places:1: unknown option 'order=last'"),
        ("first_twice", "m.places:1: first= is given twice"),
        ("unknown_place", "m.places:2: not an @on line: '@on method Widget RP'"),
        ("unknown_letter", "m.places:3: not a function line: 'getBox widgetGetBox 0 H'"),
        ("constructor_of_a_path", "m.places:2: constructor takes a native class, not 'zq.A'"),
        ("each_defined_twice", "m.places:4: getBox is defined twice on Widget"),
        ("no_register_lines", "m.places: no @register lines"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="m_places.cpp")


def function(text, signature):
    start = text.index(signature + " {")
    return text[start:text.index("\n}\n", start)]


def blocks(body):
    """Each target's block: its lookup line, its JS_FN entries and its define line."""
    found = []
    for block in body.split("\n    {\n")[1:]:
        lookup = re.search(r"JS::RootedObject on\(cx, (.*)\);", block).group(1)
        entries = re.findall(r'JS_FN\("(\w+)", ([\w:]+), (\d+), ([A-Z_ |]+)\)', block)
        define = re.search(r"\n        (if .*;)\n", block).group(1)
        found.append((lookup, entries, define))
    return found


EP = "JSPROP_ENUMERATE | JSPROP_PERMANENT"
RP = "JSPROP_READONLY | JSPROP_PERMANENT"


class Output(unittest.TestCase):
    def setUp(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.text = generated("good", a, "m_places.cpp")
            self.assertEqual(self.text, generated("good", b, "m_places.cpp"))
            with open(os.path.join(a, "m_places.hpp")) as f:
                self.header = f.read()
            with open(os.path.join(a, "m_places.inc")) as f:
                self.bodies = f.read()

    # Per register function: its targets in table order, how each is found, what is defined on it and what a
    # failed definition does (reported only under `report`).
    REGISTERS = [
        ("void jsb_t_additions(JSContext* cx, JS::HandleObject zq)", [
            ("zq", [("create", "seq::js_t_Sequence_create", "0", RP)],
             'if (places_good_m_step(cx, &on, "Sequence")) (void)JS_DefineFunctions(cx, on, functions);'),
            ("jsb::prototypeOf<Node>()", [("schedule", "js_t_Node_schedule", "1", EP),
                                          ("setPaths", "js_t_Node_setPaths", "1", "JSPROP_PERMANENT"),
                                          ("unschedule", "js_t_Node_unschedule", "2", EP)],
             "if (on) (void)JS_DefineFunctions(cx, on, functions);"),
            ("zq", [("registerDelegate", "js_t_registerDelegate", "1", RP)],
             "if (on) (void)JS_DefineFunctions(cx, on, functions);"),
            ("zq", [("initWithFunction", "js_t_CallFunc_init", "1", EP)],
             'if (places_good_m_step(cx, &on, "CallFunc") && places_good_m_step(cx, &on, "prototype")) '
             "(void)JS_DefineFunctions(cx, on, functions);"),
            ("zq", [("create", "seq::js_t_Spawn_create", "0", RP)],
             'if (places_good_m_step(cx, &on, "Spawn")) (void)JS_DefineFunctions(cx, on, functions);'),
        ]),
        ("void jsb_t_manual(JSContext* cx, JS::HandleObject global)", [
            ("jsb::prototypeOf<ui::EditBox>()", [("setDelegate", "ed::setDelegate", "1", EP)],
             "if (on && !JS_DefineFunctions(cx, on, functions)) jsb_report_pending_exception(cx);"),
        ]),
        ("void jsb_t_plain(JSContext* cx)", [
            ("jsb::prototypeOf<Node>()", [("retain", "js_t_Node_schedule", "0", EP)],
             "if (on) (void)JS_DefineFunctions(cx, on, functions);"),
        ]),
    ]

    def test_each_register_function_defines_its_targets_in_table_order(self):
        for signature, targets in self.REGISTERS:
            with self.subTest(register=signature):
                self.assertEqual(blocks(function(self.text, signature)), targets)
                self.assertIn(signature + ";", self.header)

    def test_an_object_no_path_reads_is_marked_used(self):
        self.assertIn("    (void)global;\n", function(self.text, "void jsb_t_manual(JSContext* cx, JS::HandleObject global)"))
        self.assertNotIn("(void)zq;", self.text)

    def test_natives_are_declared_once_in_their_namespaces(self):
        declared = re.findall(r"^(.*)bool (\w+)\(JSContext\* cx, unsigned argc, JS::Value\* vp\);", self.header, re.M)
        self.assertEqual(declared, [("namespace seq { ", "js_t_Sequence_create"), ("", "js_t_Node_schedule"),
                                    ("", "js_t_Node_setPaths"), ("", "js_t_Node_unschedule"),
                                    ("", "js_t_registerDelegate"), ("", "js_t_CallFunc_init"),
                                    ("namespace seq { ", "js_t_Spawn_create"), ("namespace ed { ", "setDelegate")])

    def test_bodies_are_written_per_namespace_for_the_file_that_includes_them(self):
        # Each namespace's natives in one section, which the manual file of that namespace turns on.
        self.assertEqual(re.findall(r"^#ifdef (\w+)\n#undef (\w+)\n", self.bodies, re.M),
                         [("JSB_PLACES_SEQ", "JSB_PLACES_SEQ"), ("JSB_PLACES_ED", "JSB_PLACES_ED")])
        sections = self.bodies.split("#ifdef ")[1:]
        self.assertEqual(re.findall(r"^bool (\w+)\(JSContext\* cx, unsigned argc, JS::Value\* vp\) \{\n    return (.*);\n\}$",
                                    sections[0], re.M),
                         [("js_t_Sequence_create", 'createComposite<Sequence>(cx, argc, vp, "js_t_Sequence_create", '
                                                   '"talvik2d::Sequence")'),
                          ("js_t_Spawn_create", 'createComposite<Spawn>(cx, argc, vp, "js_t_Spawn_create", '
                                                '"talvik2d::Spawn")')])
        self.assertIn("bool setDelegate(JSContext* cx, unsigned argc, JS::Value* vp) {\n    return setDelegateOf(cx, argc, vp);",
                      sections[1])
        self.assertTrue(all(s.rstrip().endswith("#endif") for s in sections))

    def test_the_path_step_is_named_for_its_module_and_table(self):
        # Unity batches share a file's static names: two modules' tables of one stem must not clash.
        self.assertEqual(re.findall(r"^static bool (\w+)\(", self.text, re.M), ["places_good_m_step"])
        self.assertIn('#include "scene/graph/Node.h"', self.text)


class EachLine(unittest.TestCase):
    """A register under `each`: every line looks its object up and is defined on its own."""

    def setUp(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.text = generated("each", a, "m_places.cpp")
            self.assertEqual(self.text, generated("each", b, "m_places.cpp"))
            with open(os.path.join(a, "m_places.hpp")) as f:
                self.header = f.read()

    # Each line: where its lookup starts, the test that finds its object, then its name, native, length and
    # attributes, in table order.
    DEFINED = [
        ("global", '!(places_each_m_step(cx, &on, "jsb") && places_each_m_step(cx, &on, "Widget"))', "create",
         "manual::widgetCreate", "2", RP),
        ("jsb::prototypeOf<Widget>()", "!on", "getBox", "manual::widgetGetBox", "0", RP),
        ("jsb::prototypeOf<studio::Frame>()", "!on", "setEasing", "manual::frameSetEasing", "1", EP),
        ("jsb::prototypeOf<studio::Frame>()", "!on", "retain", "js_t_retain", "0", EP),
        ("jsb::prototypeOf<Widget>()", "!places_each_m_constructor(cx, &on)", "make", "manual::widgetCreate", "3", RP),
        ("global", '!places_each_m_step(cx, &on, "jsb")', "loadImage", "::js_t_loadImage", "2", RP),
    ]

    def register(self):
        return function(self.text, "void js_t_register_manual(JSContext* cx, JS::HandleObject global)")

    def test_each_line_is_defined_on_its_object_in_table_order(self):
        defined = re.findall(r"^        JS::RootedObject on\(cx, (.+)\);\n"
                             r'        if \((.+) \|\| !JS_DefineFunction\(cx, on, "(\w+)", ([\w:]+), (\d+), ([A-Z_ |]+)\)\)\n'
                             r"            jsb_report_pending_exception\(cx\);$", self.register(), re.M)
        self.assertEqual(defined, self.DEFINED)
        self.assertEqual(self.register().count("JS::RootedObject on("), len(self.DEFINED))

    def test_a_constructor_lookup_that_fails_is_cleared_not_reported(self):
        helper = function(self.text, "static bool places_each_m_constructor(JSContext* cx, JS::MutableHandleObject on)")
        self.assertIn('JS_GetProperty(cx, on, "constructor", &value)', helper)
        self.assertIn("JS_ClearPendingException(cx);\n        return false;", helper)

    def test_first_runs_before_any_definition(self):
        body = self.register()
        self.assertLess(body.index("    manual::prepare(cx);"), body.index("JS_DefineFunction"))
        self.assertIn("namespace manual { void prepare(JSContext* cx); }", self.header)

    def test_natives_are_declared_once_each_in_their_namespace(self):
        declared = re.findall(r"^(.*)bool (\w+)\(JSContext\* cx, unsigned argc, JS::Value\* vp\);", self.header, re.M)
        self.assertEqual(declared, [("", "js_t_loadImage"), ("namespace manual { ", "widgetCreate"),
                                    ("namespace manual { ", "widgetGetBox"), ("namespace manual { ", "frameSetEasing"),
                                    ("", "js_t_retain")])
        # The native named from the global namespace is declared before talvik2d's.
        self.assertLess(self.header.index("bool js_t_loadImage("), self.header.index("namespace talvik2d {"))

    def test_natives_may_live_in_the_global_namespace(self):
        with tempfile.TemporaryDirectory() as out:
            text = generated("global_natives", out, "m_places.cpp")
            with open(os.path.join(out, "m_places.hpp")) as f:
                header = f.read()
        self.assertLess(header.index("\nbool widgetGetBox(JSContext* cx, unsigned argc, JS::Value* vp);"),
                        header.index("namespace talvik2d {"))
        self.assertIn(', "getBox", ::widgetGetBox, 0, %s))' % RP, text)
        # Only prototypes: the global object is not needed.
        self.assertIn("(void)global;", text)

    def test_the_generated_file_compiles(self):
        root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(BINDGEN))))
        with tempfile.TemporaryDirectory() as out:
            generated("each", out, "m_places.cpp")
            # The runtime header includes the conversions core's table generates.
            sys.path.insert(0, os.path.dirname(os.path.abspath(BINDGEN)))
            import conversions

            def write(path, text):
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)

            conversions.generate(os.path.join(root, "talvik/scripting/js-bindings/auto/core/runtime.conv"), out,
                                   write, ValueError)
            import places  # and the number records' declarations, which the conversions header includes

            places.generate_records(os.path.join(root, "talvik/scripting/js-bindings/auto/core/geometry.records"),
                                           out, write, ValueError)
            result = subprocess.run(["c++", "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                                     "-I", os.path.join(root, "talvik"), "-I", root, "-I", FIXTURES, "-I", out,
                                     "-isystem", "/usr/include/mozjs-102", os.path.join(out, "m_places.cpp")],
                                    capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr[-3000:])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
