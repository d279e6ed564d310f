#!/usr/bin/env python3
"""The record tables (*.records beside a module's class tables): refusals with their messages, and the
generated readers and writers: the key set each names (one array per set, so a record a writer made is read
back through the same layout), the NaN rule, the statement on the numbers and the written values.

Usage: bindgen_records_test.py <bindgen.py> <fixtures folder>
"""
import re
import sys
import tempfile
import unittest

from bindgen_support import expect_refusals, generated


class Refusals(unittest.TestCase):
    CASES = [
        ("keys_twice", "m.records:2: the key set XY is listed twice"),
        ("unknown_keys", "m.records:1: no key set XY"),
        ("not_a_line", "m.records:2: not a keys, read or write line: 'read Vec2 Vec2 XY maybe => out->set(f($0), f($1))'"),
        ("read_twice", "m.records:3: read Vec2 is listed twice (first at m.records:2)"),
        ("number_out_of_range", "m.records:2: the expression names $2 of 2 keys"),
        ("value_count", "m.records:2: 3 values for the 4 keys of RGBA"),
        ("nothing", "m.records: no read or write lines"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="m_records.cpp")


def body(text, signature):
    start = text.index(signature)
    return text[start:text.index("\n}\n", start)]


class Output(unittest.TestCase):
    def setUp(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.text = generated("good", a, "m_records.cpp")
            self.assertEqual(self.text, generated("good", b, "m_records.cpp"))

    # Each function: its signature and what its body says, in order.
    FUNCTIONS = [
        ("bool jsval_to_point(JSContext* cx, JS::HandleValue v, Vec2* out)",
         ["readRecord(cx, v, records_m_XY, jsbrecords::NaNRule::Accept", "out->set(f(n[0]), f(n[1]));"]),
        ("bool jsval_to_Vec2(JSContext* cx, JS::HandleValue v, Vec2* out)",
         ["readRecord(cx, v, records_m_XY, jsbrecords::NaNRule::Reject", "out->set(f(n[0]), f(n[1]));"]),
        ("bool jsval_to_Color4B(JSContext* cx, JS::HandleValue v, Rgba8Color* out)",
         ["records_m_RGBA, jsbrecords::NaNRule::Accept",
          "*out = Rgba8Color(lowByte(n[0]), lowByte(n[1]), lowByte(n[2]), lowByte(n[3]));"]),
        ("JS::Value Vec2_to_jsval(JSContext* cx, const Vec2& v)",
         ["const double n[] = {v.x, v.y};", "numbersObject(cx, records_m_XY, n, false);"]),
        # A value's own commas stay inside it.
        ("JS::Value Color4B_to_jsval(JSContext* cx, const Rgba8Color& v)",
         ["const double n[] = {std::max(v.r, 0), v.g, std::min(v.b, 255), v.a};",
          "numbersObject(cx, records_m_RGBA, n, true);"]),
    ]

    def test_each_line_reads_or_writes_through_its_key_set(self):
        for signature, steps in self.FUNCTIONS:
            with self.subTest(function=signature):
                text = body(self.text, signature + " {")
                at = [text.find(step) for step in steps]
                self.assertNotIn(-1, at, dict(zip(steps, at)))
                self.assertEqual(at, sorted(at))

    def test_the_header_declares_every_reader_and_writer_in_table_order(self):
        with tempfile.TemporaryDirectory() as out:
            header = generated("good", out, "m_records.hpp")
        declarations = re.findall(r"^(?:bool|JS::Value) .*;$", header, re.M)
        self.assertEqual(declarations, [
            "bool jsval_to_point(JSContext* cx, JS::HandleValue v, Vec2* out);",
            "bool jsval_to_Vec2(JSContext* cx, JS::HandleValue v, Vec2* out);",
            "bool jsval_to_Color4B(JSContext* cx, JS::HandleValue v, Rgba8Color* out);",
            "JS::Value Vec2_to_jsval(JSContext* cx, const Vec2& v);",
            "JS::Value Color4B_to_jsval(JSContext* cx, const Rgba8Color& v);",
        ])
        self.assertIn("#pragma once", header)
        self.assertLess(header.index("namespace talvik2d {"), header.index(declarations[0]))
        # Each declaration is the signature its definition has.
        for declaration in declarations:
            self.assertIn(declaration[:-1] + " {", self.text)

    def test_one_array_per_used_key_set(self):
        arrays = re.findall(r"^const JSBKey (\w+)\[\] = \{(.*)\};$", self.text, re.M)
        self.assertEqual(arrays, [("records_m_XY", "JSBKey::x, JSBKey::y"),
                                  ("records_m_RGBA", "JSBKey::r, JSBKey::g, JSBKey::b, JSBKey::a")])
        self.assertIn('#include "records.h"', self.text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
