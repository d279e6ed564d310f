#!/usr/bin/env python3
"""The script-function tables (*.fns beside a module's class tables): refusals with their messages, and the
generated count check, conversions, result and registration of each line; and the snapshot tables (*.snap).

Usage: bindgen_script_functions_test.py <bindgen.py> <fixtures folder>
"""
import os
import re
import sys
import tempfile
import unittest

from bindgen_support import expect_refusals, generated


class Refusals(unittest.TestCase):
    CASES = [
        ("unknown_kind", "m.fns:3: unknown parameter kind 'Widget'"),
        ("unknown_result", "m.fns:3: unknown result kind 'Widget'"),
        ("unknown_flag", "m.fns:3: unknown flag {fast}"),
        ("listed_twice", "m.fns:4: pNeg is listed twice (first at m.fns:3)"),
        ("argument_out_of_range", "m.fns:3: the expression names $2 of 2 parameters"),
        ("filled_without_result", "m.fns:3: $r names the result of a function without one"),
        ("global_without_globals", "m.fns:3: {global} on an object without globals="),
        ("before_object", "m.fns:2: a function before any @object line"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="m_functions.cpp")


def body(text, native):
    start = text.index(native if native.endswith("{") else "bool %s(JSContext" % native)
    return text[start:text.index("\n}\n", start)]


class Output(unittest.TestCase):
    def setUp(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.text = generated("good", a, "m_functions.cpp")
            self.assertEqual(self.text, generated("good", b, "m_functions.cpp"))
            with open(os.path.join(a, "m_functions.hpp")) as f:
                self.header = f.read()

    # Each line's function: its statements in this order (a line's native defaults to prefix + script name).
    BODIES = [
        ("js_t_zqpAdd", ['const char* name = "js_t_zqpAdd";', "checkCount(cx, argc, 2, false, name)",
                         "convert(cx, &jsval_to_point, args[0], &a0, &ok);",
                         "convert(cx, &jsval_to_point, args[1], &a1, &ok);", "if (!ok) return failed(cx, __LINE__, name);",
                         "point_to_jsval(cx, a0 + a1)", "if (JS_IsExceptionPending(cx)) return false;"]),
        ("js_t_zqScale", ["checkCount(cx, argc, 2, false, name)", "convert(cx, &jsval_to_Vec2, args[0], &a0, &ok);",
                          "convert(cx, &toFloat, args[1], &a1, &ok);", "floatValue(a0.length() * a1)"]),
        ("js_t_zqGLFlags", ["checkCount(cx, argc, 1, false, name)", "convert(cx, &jsval_to_uint32, args[0], &a0, &ok);",
                            "setFlags(a0);", "JS::UndefinedValue()"]),
        ("js_t_zqcorners", ["convert(cx, &jsval_to_OBB, args[0], &a0, &ok);", "Vec3 r[8];", "a0.getCorners(r);",
                            "JS::NewArrayObject(cx, 8)", "element = Vec3_to_jsval(cx, r[i]);",
                            "if (!JS_SetElement(cx, array, i, element)) return failed(cx, __LINE__, name);",
                            "args.rval().setObject(*array);"]),
        # At least two arguments: the count check lets more through.
        ("js_t_zqspin", ["checkCount(cx, argc, 2, true, name)", "Vec4 r;", "a0.transformVector(a1, &r);",
                         "Vec4_to_jsval(cx, r)"]),
    ]

    def test_each_line_checks_converts_and_answers_in_order(self):
        for native, steps in self.BODIES:
            with self.subTest(native=native):
                text = body(self.text, native)
                at = [text.find(step) for step in steps]
                self.assertNotIn(-1, at, dict(zip(steps, at)))
                self.assertEqual(at, sorted(at))
                self.assertIn("bool %s(JSContext* cx, unsigned argc, JS::Value* vp);" % native, self.header)

    def test_registration_keeps_table_order_and_declared_lengths(self):
        listed = re.findall(r'JS_FN\("(\w+)", (\w+), (\d+), kReadOnlyPermanent\)', self.text)
        self.assertEqual(listed, [("pAdd", "js_t_zqpAdd", "1"), ("pScale", "js_t_zqScale", "2"),
                                  ("glFlags", "js_t_zqGLFlags", "1"), ("corners", "js_t_zqcorners", "1"),
                                  ("spin", "js_t_zqspin", "3")])
        register = self.text[self.text.index("void js_t_register_math("):]
        self.assertLess(register.index('"corners"'), register.index('"spin"'))
        # Only the {global} lines are defined on the global object too.
        self.assertIn('for (const char* name : {"corners"})', self.text)
        for name in ("js_t_register_points(JSContext* cx, JS::HandleObject target);",
                     "js_t_register_math(JSContext* cx, JS::HandleObject target);",
                     "js_t_register_globals(JSContext* cx, JS::HandleObject global, JS::HandleObject math);"):
            self.assertIn(name, self.header)
        self.assertIn('const char* const kSource = "t/source";', self.text)
        self.assertIn('#include "t/Helpers.h"', self.text)


class Snapshots(unittest.TestCase):
    """Snapshot tables (*.snap): one <Type>_to_jsval per line, its properties in table order."""

    CASES = [
        ("snapshot_unknown_record", "s.snap:1: tSlot.bone: no snapshot of tBone"),
        ("snapshot_object_without_record", "s.snap:1: tSlot.bone: an object property, and only one, names its record with `of`"),
        ("snapshot_listed_twice", "s.snap:2: tSlot is listed twice"),
        ("snapshot_bad_kind", "s.snap:1: tSlot: not a property: 'colour r'"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="s_snapshots.cpp")

    def test_properties_in_order_with_nested_snapshots(self):
        with tempfile.TemporaryDirectory() as out:
            text = generated("snapshots", out, "s_snapshots.cpp")
            with open(os.path.join(out, "s_snapshots.hpp")) as f:
                header = f.read()
        slot = body(text, "JS::Value tSlot_to_jsval(JSContext* cx, const tSlot* slot) {")
        steps = ["if (!slot) return JS::NullValue();", "Snapshot s(cx);", 's.number("r", slot->r);',
                 's.integer("blend", slot->blendMode);', 's.text("name", slot->name);',
                 's.object("bone", tBone_to_jsval(cx, slot->bone));',
                 's.objectOrNull("attachment", slot->attachment != nullptr, tAttachment_to_jsval(cx, slot->attachment));',
                 "return s.result();"]
        at = [slot.find(step) for step in steps]
        self.assertNotIn(-1, at, dict(zip(steps, at)))
        self.assertEqual(at, sorted(at))
        for record in ("tSlot_to_jsval(JSContext* cx, const tSlot* slot);",
                       "tAttachment_to_jsval(JSContext* cx, const tAttachment* attachment);"):
            self.assertIn("JS::Value " + record, header)
        # A record known from elsewhere is nested, never made.
        self.assertNotIn("tBone_to_jsval(JSContext* cx, const", text + header)
        self.assertIn('#include "t/Records.h"', header)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
