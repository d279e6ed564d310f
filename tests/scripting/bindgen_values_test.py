#!/usr/bin/env python3
"""The value-name tables (*.values beside a module's class tables): each kind's names read from its header in the
header's order, the right class's enumeration where two classes of a header declare one of that name, a
namespace-scope enumeration and a class's unnamed one by its names' prefix; and the refusals with their messages.

Usage: bindgen_values_test.py <bindgen.py> <fixtures folder>
"""
import re
import sys
import tempfile
import unittest

from bindgen_support import expect_refusals, generated


class Refusals(unittest.TestCase):
    CASES = [
        ("no_enum", "m.values:1: no enumeration t::Button::Kind in its header"),
        ("not_a_line", "m.values:1: not a value-name line: 'Button EventType'"),
        ("no_header", "m.values:1: no header widgets/none.h"),
        ("no_lines", "m.values: no value-name lines"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES, written="m_values.cpp")


class Output(unittest.TestCase):
    def test_each_kind_has_its_headers_names_in_order(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            text = generated("good", a, "m_values.cpp")
            self.assertEqual(text, generated("good", b, "m_values.cpp"))
        self.assertIn('#include "widgets/w.h"', text)
        kinds = re.findall(r'\{"(\w+)", (nullptr|"\w+"), \{\n((?:            .*\n)*)        \}\}', text)
        found = [(owner, kind.strip('"'), re.findall(r'\{"(\w+)", static_cast<int>\(([\w:]+)\)\}', names))
                 for owner, kind, names in kinds]
        self.assertEqual(found, [
            ("Button", "EventType", [("PRESSED", "t::Button::EventType::PRESSED"),
                                     ("RELEASED", "t::Button::EventType::RELEASED")]),
            ("ButtonGroup", "EventType", [("CHANGED", "t::ButtonGroup::EventType::CHANGED")]),
            ("Button", "Align", [("LEFT", "t::Align::LEFT"), ("CENTER", "t::Align::CENTER"),
                                 ("RIGHT", "t::Align::RIGHT")]),
            ("Button", "nullptr", [("FLAG_A", "t::Button::FLAG_A"), ("FLAG_B", "t::Button::FLAG_B")]),
        ])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
