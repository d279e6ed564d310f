#!/usr/bin/env python3
"""The conversion tables (*.conv beside a module's class tables): refusals with their messages, the overloads
each line declares, and what the generated overloads do when compiled and run against stub conversions.

Usage: bindgen_conversions_test.py <bindgen.py> <fixtures folder>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from bindgen_support import FIXTURES, expect_refusals, generated


class Refusals(unittest.TestCase):
    CASES = [
        ("not_a_line", "r.conv:1: not a conversion line: 'int | jsval_to_int32'"),
        ("not_a_type", "r.conv:1: not a type: 'Vec 2!'"),
        ("bad_source", "r.conv:1: int: not a conversion from script: 'jsval_to_int32 as int32_t'"),
        ("bad_name", "r.conv:1: Vec2: not a function name: 'Vec2-to-jsval'"),
        ("neither_way", "r.conv:1: Vec2 converts neither way"),
        ("listed_twice", "r.conv:3: Vec2 is listed twice (first at r.conv:1)"),
        ("empty", "r.conv: no conversions"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="r_conversions.cpp")


class Output(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.TemporaryDirectory()
        self.source = generated("good", self.out.name, "r_conversions.cpp")
        with open(os.path.join(self.out.name, "r_conversions.hpp")) as f:
            self.header = f.read()

    def tearDown(self):
        self.out.cleanup()

    # Per type: whether the header declares fromScript, and toScript's parameter (None: no toScript).
    DECLARED = [
        ("int", True, "int"),
        ("short", True, None),
        ("uint16_t", True, "uint16_t"),
        ("Record", True, "const Record&"),
        ("std::vector<int>", True, None),
        ("Sink", False, "const Sink&"),
    ]

    def test_each_line_declares_the_ways_it_names(self):
        to_parameters = re.findall(r"^JS::Value toScript\(JSContext\* cx, (.*) v\);$", self.header, re.M)
        self.assertEqual(len(to_parameters), 4)
        for type_, from_script, to_parameter in self.DECLARED:
            with self.subTest(type=type_):
                self.assertEqual("bool fromScript(JSContext* cx, JS::HandleValue v, %s* out);" % type_ in self.header,
                                 from_script)
                declared = [p for p in to_parameters if re.sub(r"^const (.*)&$", r"\1", p) == type_]
                self.assertEqual(declared, [to_parameter] if to_parameter else [])
        self.assertIn('#include "stubs.h"', self.header)
        self.assertIn("namespace jsb {", self.header)

    # What the probe prints for each case: converted values, refusals that leave the destination as it was,
    # and which conversion made each result.
    RUNS = [
        "int from 70000: 1 70000",
        "int from refused: 0 70000",
        "short from 70000: 1 4464",
        "short from refused: 0 7",
        "uint16_t from 65535: 1 65535",
        "Record from refused: 0 12",
        "Ints from 3: 1 3",
        "int to: int32 -4",
        "uint16_t to: ushort 65535",
        "Record to: Record 41",
        "Sink to: Sink 8",
    ]

    def test_generated_overloads_compile_and_convert(self):
        good = os.path.join(FIXTURES, "good")
        program = os.path.join(self.out.name, "probe")
        build = subprocess.run(["c++", "-std=c++17", "-Wall", "-Wextra", "-Werror", "-I", good, "-I", self.out.name,
                                os.path.join(self.out.name, "r_conversions.cpp"), os.path.join(good, "probe.cpp"),
                                "-o", program], capture_output=True, text=True)
        self.assertEqual(build.returncode, 0, build.stderr)
        run = subprocess.run([program], capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.splitlines(), self.RUNS)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
