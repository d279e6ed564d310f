#!/usr/bin/env python3
"""The generator of the shell's module order writes what MODULES and the ORDER files say, and refuses a list
or an ORDER file it cannot follow with a message that names the place.

Usage: binding_modules_test.py <binding-modules.py> <fixtures folder>
"""
import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR, FIXTURES = sys.argv[1], sys.argv[2]


def run(case, out):
    return subprocess.run([sys.executable, GENERATOR, os.path.join(FIXTURES, case), out],
                          capture_output=True, text=True)


class Generation(unittest.TestCase):
    def test_the_order_is_the_list_then_each_module_s_boot_functions(self):
        # first's two functions (global and talvik2d), second's from manual/, third's in three namespaces.
        with tempfile.TemporaryDirectory() as out:
            target = os.path.join(out, "BindingModules.cpp")
            result = run("good", target)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(target) as f, open(os.path.join(FIXTURES, "good", "expected.cpp")) as e:
                self.assertEqual(f.read(), e.read())

    def test_an_unchanged_table_is_not_written_again(self):
        # The build would otherwise recompile the shell after every change to an ORDER file's classes.
        with tempfile.TemporaryDirectory() as out:
            target = os.path.join(out, "BindingModules.cpp")
            self.assertEqual(run("good", target).returncode, 0)
            os.utime(target, (1, 1))
            self.assertEqual(run("good", target).returncode, 0)
            self.assertEqual(os.stat(target).st_mtime, 1)


class Refusals(unittest.TestCase):
    CASES = [
        ("listed_twice", "listed_twice/MODULES:2: module first listed twice"),
        ("no_order", "no_order/MODULES:2: module missing has no ORDER file"),
        ("two_orders", "two_orders/MODULES:1: module first has two ORDER files"),
        ("no_boot", "no_boot/auto/first/ORDER:1: @module needs one boot= list"),
        ("other_name", "other_name/manual/first/ORDER:1: the @module line names 'second', not its folder's"),
        ("bare_function", "bare_function/manual/first/ORDER:1: boot= names a function with its namespace"),
        ("registered_twice", "registered_twice/MODULES:2: talvik2d::js_f registers module first and second"),
        ("empty_list", "empty_list/MODULES: no module listed"),
        ("no_module_line", "no_module_line/manual/first/ORDER: no @module line"),
    ]

    def test_faults_fail_the_build_and_write_nothing(self):
        for case, message in self.CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as out:
                target = os.path.join(out, "BindingModules.cpp")
                result = run(case, target)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("binding-modules: error: ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
