#!/usr/bin/env python3
"""The binding generator refuses broken tables with a clear message and is deterministic on good ones.

Usage: bindgen_test.py <bindgen.py> <fixtures folder>
"""
import filecmp
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

BINDGEN, FIXTURES = sys.argv[1], sys.argv[2]


def run(case, out):
    return subprocess.run([sys.executable, BINDGEN, os.path.join(FIXTURES, case), out],
                          capture_output=True, text=True)


def generated(test, case, *names):
    """The texts of the named output files of a fixture the generator must accept."""
    with tempfile.TemporaryDirectory() as out:
        result = run(case, out)
        test.assertEqual(result.returncode, 0, result.stderr)
        texts = []
        for name in names:
            with open(os.path.join(out, name)) as f:
                texts.append(f.read())
    return texts


class Refusals(unittest.TestCase):
    CASES = [
        ("child_before_parent", "parent Base is registered after its child Child"),
        ("listed_twice", "class Base listed twice in ORDER"),
        ("missing_from_order", "class Other is missing from ORDER"),
        ("unknown_type", "unknown type 'Widget'"),
        ("unknown_flag", "unknown flag 'fast'"),
        ("decimal_argument", "decimal is a result kind"),
        # A parent of another module must be bound there (uses=): a commented-out ORDER line is not.
        ("unbound_parent_elsewhere", "parent Later of Panel is not bound"),
        # A ctor's own report name needs a ctor that converts arguments.
        ("bad_ctorreport", "ctorreport needs a ctor that converts arguments"),
        ("bad_field_kind", "field kind must be one of float, int, bool, string, strings, objects, objectmap, points or custom"),
        ("opaque_argument", "opaque is a result kind"),
        ("record_result", "record<Settings> is an argument kind"),
        ("value_without_expression", "a value result is made by the form's expression"),
    ]

    def test_broken_tables_fail_the_build(self):
        for case, message in self.CASES:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as out:
                result = run(case, out)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertRegex(result.stderr, r"bindgen: error: .*%s.*:\d+: " % case)
                self.assertFalse(os.path.exists(os.path.join(out, "t_register.cpp")))

    def test_good_tables_generate_the_same_output_twice(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            self.assertEqual(run("good", a).returncode, 0)
            self.assertEqual(run("good", b).returncode, 0)
            names = sorted(os.listdir(a))
            self.assertEqual(names, ["a.cpp", "t.manifest.json", "t_auto.hpp", "t_register.cpp"])
            _, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
            self.assertEqual(mismatch + errors, [])
            with open(os.path.join(a, "t_register.cpp")) as f:
                text = f.read()
            self.assertLess(text.index("js_t_Base_register(cx, ns)"), text.index("js_t_Child_register(cx, ns)"))
            with open(os.path.join(a, "a.cpp")) as f:
                text = f.read()
            # Derived: length 1 (smallest accepted count), uncounted report for overloads, new for create,
            # the ctor entry of the extendable variant.
            self.assertIn('JS_FN("setThing", js_t_Base_setThing, 1,', text)
            self.assertIn('JS_FN("ctor", js_t_Base_ctor, 0,', text)
            self.assertIn('return c.retNew(talvik2d::Base::create(), "talvik2d::Base");', text)
            self.assertIn("talvik2d::jsb::refusingConstructor", text)
            # A form's requirement fails a single form with its report and moves an overload on.
            self.assertIn("if (!(a1.get() <= a0.get().size())) return c.refuse(__LINE__);", text)
            self.assertIn("if (!(a1.get() <= a0.get().size())) break;", text)
            self.assertIn("if (!(a1.get() < 4)) break;", text)
            self.assertIn("talvik2d::jsb::Arg<std::vector<talvik2d::Vec2>> a0;", text)
            self.assertIn("talvik2d::jsb::Arg<talvik2d::jsb::Items<talvik2d::Base>> a0;", text)
            # A class of another namespace keeps it in C++; ORDER and the binding names use its last part.
            self.assertIn("auto* self = c.self<::Audio::Engine>(__LINE__);", text)
            self.assertIn('"zq", "Sound", "Engine", typeid(::Audio::Engine).name(),', text)
            self.assertIn("bool js_t_Engine_play(", text)
            self.assertIn("return c.ret(::Audio::Engine::shared());", text)
            # The manifest names each function's count message: counted for single-form methods, countless for
            # overloads and statics, none for ctor.
            with open(os.path.join(a, "t.manifest.json")) as f:
                doc = json.load(f)
            forms = {(c["native"], e["name"]): e["message"] for c in doc["classes"] for e in c["methods"] + c["statics"]}
            self.assertEqual(forms[("Base", "setThing")], "countless")
            self.assertEqual(forms[("Base", "fill")], "counted")
            self.assertEqual(forms[("Base", "create")], "countless")
            self.assertEqual(forms[("Base", "ctor")], "none")
            self.assertEqual(forms[("Engine", "play")], "counted")
            # A destination the binding owns: the script's argument is checked, the native gets the binding's value.
            self.assertIn("talvik2d::jsb::Arg<talvik2d::jsb::Scratch<talvik2d::Vec3>> a1;", text)
            self.assertIn("return c.ret(talvik2d::jsb::resultAs<bool>(self->fill(a0.get(), a1.get())));", text)

    def test_fields_are_accessor_properties_named_by_the_field(self):
        text, header, manifest = generated(self, "fields", "a.cpp", "t_auto.hpp", "t.manifest.json")
        doc = json.loads(manifest)
        # Each kind's runtime accessor, under the name its messages carry.
        for verb, kind, field in [("Get", "Float", "x"), ("Set", "Index", "count"), ("Set", "Truth", "shown"),
                                  ("Get", "Text", "name"), ("Set", "Texts", "tags"), ("Get", "Objects", "children"),
                                  ("Set", "ObjectMap", "byName"), ("Set", "Points", "outline")]:
            self.assertIn('talvik2d::jsb::field%s<talvik2d::jsb::%sField>(cx, argc, vp, "js_%s_Record_%s", '
                          'js_t_log_source, &talvik2d::Record::%s);' % (verb, kind, verb.lower(), field, field), text)
        # In table order, a custom one by its native name under its script name, defined after the class.
        self.assertIn('    {"x", js_get_Record_x, js_set_Record_x},\n    {"count", ', text)
        self.assertIn('{"pointList", talvik2d::js_get_Record_points, talvik2d::js_set_Record_points},', text)
        self.assertNotIn("static bool js_get_Record_points", text)
        self.assertLess(text.index("registerClass(cx, ns, spec);"),
                        text.index("defineFields(cx, typeid(talvik2d::Record).name(), js_t_Record_fields);"))
        self.assertIn('#include "scripting/js-bindings/manual/host/jsb_fields.hpp"', text)
        # A native of no script class comes back as a fresh stand-in object.
        self.assertIn("return talvik2d::jsb::retOpaque(c, self->handle());", text)
        self.assertIn('#include "scripting/js-bindings/manual/host/jsb_results.hpp"', text)
        self.assertIn("bool js_set_Record_points(JSContext* cx, unsigned argc, JS::Value* vp);", header)
        self.assertEqual([f["name"] for f in doc["classes"][0]["fields"]], ["x", "count", "shown", "name", "tags", "pointList",
                                                                   "children", "byName", "outline"])
        # A bare method: reports without the binding's name, conversions in order up to the first failure, the
        # most arguments in the count report, and a value its expression makes.
        find = text[text.index("bool js_t_Record_find("):]
        find = find[:find.index("\n}\n")]
        order = ['if (!self) return c.report(__LINE__, "Invalid Native Object");', "if (argc == 1) {",
                 "return talvik2d::jsb::retValue(c, talvik2d::probe(cx, self->find(a0.get(), 0)));", "if (argc == 2) {",
                 "a0.from(cx, args[0]) != talvik2d::jsb::Converted::Ok ||\n            a1.from(cx, args[1])",
                 'JS_ReportErrorUTF8(cx, "wrong number of arguments: %d, was expecting %d", static_cast<int>(argc), 2);']
        positions = [find.index(step) for step in order]
        self.assertEqual(positions, sorted(positions))
        self.assertEqual(find.count('return c.report(__LINE__, "Error processing arguments");'), 2)
        entry = next(m for m in doc["classes"][0]["methods"] if m["name"] == "find")
        self.assertEqual((entry["message"], entry["bare"], entry["length"]), ("custom", True, 2))

    def test_parents_of_another_module_and_the_module_namespace(self):
        with tempfile.TemporaryDirectory() as out:
            result = run("cross_module", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(out, "w.cpp")) as f:
                text = f.read()
            # Classes live in the module's C++ namespace; a parent of the other module in the engine's; the
            # classes get the extend of the other namespace's class system.
            self.assertIn("auto* self = c.self<talvik2d::ui::Panel>(__LINE__);", text)
            self.assertIn('"zqw", "Panel", "Panel", typeid(talvik2d::ui::Panel).name(),', text)
            self.assertIn("typeid(talvik2d::Node).name(),", text)
            self.assertIn("typeid(talvik2d::ui::Panel).name(),", text[text.index("// ---- Knob"):])
            self.assertIn('true, true, "zq"};', text)
            # Callback parameters: enumerations as themselves, a sender with its fallback class.
            self.assertIn("talvik2d::jsb::Fn<void(talvik2d::jsb::Sender<talvik2d::ui::Panel>, "
                          "talvik2d::ui::Panel::Kind)>", text)
            self.assertIn("talvik2d::jsb::Arg<talvik2d::jsb::Point> a0;", text)
            self.assertIn("return c.ret(self->getFile());", text)
            # Constructor arguments reach the native constructor from `new` and from ctor alike; the ctor may
            # report its failed conversions under a name of its own; fixed arguments take no script value.
            bar = text[text.index("// ---- Bar"):text.index("// ---- Mark")]
            self.assertEqual(bar.count("if (!c.convert(__LINE__, a0, a1)) return false;"), 2)
            self.assertIn("return c.construct(talvik2d::jsb::make<talvik2d::ui::Bar>(a0.get(), a1.get()),", bar)
            self.assertIn("return c.adopt(talvik2d::jsb::make<talvik2d::ui::Bar>(a0.get(), a1.get()),", bar)
            self.assertEqual(bar.count('c.reportAs("js_w2_Bar_ctor");'), 1)
            self.assertLess(bar.index("js_w_Bar_ctor("), bar.index('c.reportAs("js_w2_Bar_ctor");'))
            mark = text[text.index("// ---- Mark"):]
            self.assertEqual(mark.count("make<talvik2d::ui::Mark>(talvik2d::ui::Mark::Kind::Plain)"), 2)
            self.assertNotIn("c.convert(", mark)

    def test_number_paths_go_only_where_plain_numbers_pick_the_form(self):
        (text,) = generated(self, "number_paths", "a.cpp")
        # Each binding's counts with a short path, from the binding's definition to the next one's.
        bodies = re.split(r"\nbool (js_t_\w+)\(JSContext\* cx, unsigned argc, JS::Value\* vp\) \{", text)
        paths = {name: [int(n) for n in re.findall(r"NumberCall<[\w:]+, (\d)> quick", body)]
                 for name, body in zip(bodies[1::2], bodies[2::2])}
        expected = {
            "turn": [1], "move": [2],
            # Not numbers a number always converts to: an integer, a point first in its count.
            "setCount": [], "place": [],
            # The first form of each count; a later form of a taken count never.
            "scale": [1, 2],
            # Getters of a number or truth value; not of a text, nor a number from arguments.
            "getSize": [0], "isOn": [0], "getCount": [0], "getName": [], "sum": [],
            # A requirement, a life-cycle function, a static and a class without reference counts keep one path.
            "limited": [], "step": [], "make": [],
        }
        for name, counts in expected.items():
            self.assertEqual(paths.get("js_t_Thing_" + name), counts, name)
        self.assertEqual(paths.get("js_t_Value_setX"), [])
        self.assertEqual(paths.get("js_t_Value_getX"), [])
        # The short path calls the full one, which keeps every report.
        turn = text[text.index("bool js_t_Thing_turn("):text.index("bool js_t_Thing_move(")]
        self.assertIn("return js_t_Thing_turn_full(cx, argc, vp);", turn)
        self.assertIn('talvik2d::jsb::Call c(cx, argc, vp, "js_t_Thing_turn", js_t_log_source);', turn)
        self.assertIn("return quick.ret(talvik2d::jsb::toScript(cx, talvik2d::jsb::resultAs<bool>(self->isOn())));", text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
