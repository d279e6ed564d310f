#!/usr/bin/env python3
"""The plain-function tables: refusals with their messages, deterministic output with the derived names,
lengths, checks and order, and the declared prototype that makes a table line unlike the library's header
fail to compile.

Usage: bindgen_functions_test.py <bindgen.py> <fixtures folder>
"""
import json
import re
import os
import shutil
import sys
import tempfile
import unittest

from bindgen_support import expect_refusals, generated, prototype_compiles


class Refusals(unittest.TestCase):
    CASES = [
        ("unknown_type", "a.fn:1: unknown result type 'cpWidget*'"),
        ("listed_twice", "a.fn:2: cpBodyGetMass is listed twice (first at a.fn:1)"),
        ("unknown_flag", "a.fn:1: unknown flag {fast}"),
        ("through_with_result", "a.fn:1: {through} is for a plain call without a result"),
        ("frees_nothing", "a.fn:1: cpThingFree frees no library object"),
        ("check_out_of_range", "a.fn:1: {check} names $2 of 2 parameters"),
        ("classes_before_parent", "CLASSES:1: Body comes before its parent Base"),
        ("classes_unknown_method", "CLASSES:2: Body.getWeight: no cpBodyGetWeight in the function tables"),
        ("method_of_no_class", "a.fn:1: cpSpaceEachBody is a {method} of no class"),
        ("iterator_without_data", "a.fn:1: an iterator's callback is followed by its data pointer"),
        ("unknown_method_flag", "CLASSES:1: removeBody: unknown method flag {fast}"),
        ("hand_unknown_word", "HAND:1: JSB_cpAreaForPoly: unknown word 'fast'"),
        ("hand_listed_twice", "HAND:2: JSB_cpAreaForPoly is listed twice (first at HAND:1)"),
        ("hand_no_class", "HAND:1: JSB_cpThing_go: no class 'Thing'"),
        ("hand_node_without_call", "HAND:1: js_Thing_isDirty: node= reads `this` through call="),
        ("hand_bad_list", "HAND:1: js_Thing_getSize: list= takes k<List>.<name>:<length>"),
        ("hand_class_unknown_word", "HAND:2: Thing: unknown word 'final'"),
        ("hand_class_constructor", "HAND:2: Thing: the constructor js_Thing_new is no line of the table"),
        ("hand_class_list", "HAND:2: Thing: no line is in the list kThingMethods"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES)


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
        # A call made through the runtime: its reason fails the call once what follows the call ran.
        sleep = text[text.index("JSB_cpBodySleepWithGroup(JSContext"):]
        sleep = sleep[:sleep.index("\n}\n")]
        order = ["const char* outcome = sleptChecked(library, a0.value, a1.value);", "drainReleased();",
                 "if (outcome) return call.fail(__LINE__, outcome);"]
        positions = [sleep.index(step) for step in order]
        self.assertEqual(positions, sorted(positions))
        self.assertNotIn("    library(", sleep)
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


class Members(unittest.TestCase):
    """Walks, filled records, filled pairs, defaults, strict `this` and membership in the class form."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as out:
            cls.text = generated("members", out)
            with open(os.path.join(out, "t.manifest.json")) as f:
                cls.manifest = json.load(f)

    def body(self, native):
        body = self.text[self.text.index("bool %s(JSContext" % native):]
        return body[:body.index("\n}\n")]

    def methods(self, name):
        return {m["name"]: m for m in next(c for c in self.manifest["classes"] if c["name"] == name)["methods"]}

    def in_order(self, body, steps):
        positions = [body.index(step) for step in steps]
        self.assertEqual(positions, sorted(positions), body)

    def test_method_only_functions_are_no_plain_functions(self):
        self.assertEqual([f["name"] for f in self.manifest["functions"]], ["spaceAddBody", "spaceRemoveBody"])
        self.assertNotIn("static bool JSB_cpSpaceEachBody", self.text)

    def test_a_walk_lists_first_and_calls_the_script_function_after(self):
        body = self.body("JSB_cpSpace_eachBody")
        self.in_order(body, ["call.count(1,", "a0.read(call, kSpace, __LINE__)", "library(a0.value, collect, &found)",
                             "call.each(args[0], found, kBody)"])
        # The callback and its data are two parameters of the library's and one function of the script's.
        self.assertEqual((self.methods("Space")["eachBody"]["length"], self.methods("Space")["eachBody"]["arguments"]),
                         (2, [1, 1]))

    def test_strict_members_check_this_at_once_and_take_no_null_object(self):
        body = self.body("JSB_cpSpace_addBody")
        self.in_order(body, ["call.count(1,", "Self<cpSpace*> a0;", "Strict<cpBody*> a1;", "a0.read(call, kSpace,",
                             "a1.read(cx, args[0])", "a1.live(kBody, false, false)", "addableBody(a0.value, a1.value)",
                             "library(a0.value, a1.value);", 'rootObjects(a1.value, "cpBody");', "call.doneArgument(0)"])
        self.assertNotIn("Invalid jsthis object", body)
        self.assertIn("unrootObjects(a1.value);", self.body("JSB_cpSpace_removeBody"))
        self.assertEqual(self.methods("Space")["addBody"]["this"], "strict")

    def test_a_query_fills_its_record_and_answers_null_when_nothing_was_found(self):
        first = self.body("JSB_cpSpace_segmentQueryFirst")
        self.assertNotIn("call.count(", first)
        self.in_order(first, ["cpSegmentQueryInfo a5{};", "a1.read(cx, args.get(0))", "a4.read(cx, args.get(3))",
                              "!usable(a3.value, false)", "if (!library(a0.value, a1.value, a2.value, a3.value, a4.value, &a5)) "
                              "return call.doneNull();", "call.doneRecord(a5)"])
        segment = self.body("JSB_cpShape_segmentQuery")
        self.in_order(segment, ["call.count(2, 3,", "a3.value = 10;", "(args.length() <= 2 || a3.read(cx, args.get(2)))",
                                "library(a0.value, a1.value, a2.value, a3.value, &a4);", "call.doneRecord(a4)"])
        self.assertEqual((self.methods("Space")["segmentQueryFirst"]["length"],
                          self.methods("Space")["segmentQueryFirst"]["counted"]), (4, False))
        self.assertEqual(self.methods("Shape")["segmentQuery"]["arguments"], [2, 3])

    def test_filled_objects_come_back_as_a_list_of_script_objects(self):
        body = self.body("JSB_cpArbiter_getBodies")
        self.in_order(body, ["call.count(0,", "cpBody* a1 = nullptr;", "library(a0.value, &a1, &a2);",
                             "call.doneList(kBodyClass, a1, a2)"])


class DeclaredPrototype(unittest.TestCase):
    def compiles(self, case, function):
        return prototype_compiles(case, "JSB_" + function, "chipmunk/chipmunk.h", "library")

    def test_a_line_that_matches_the_header_compiles_and_one_that_does_not_fails(self):
        self.assertTrue(self.compiles("good", "cpBodySetMass"))
        self.assertFalse(self.compiles("wrong_arity", "cpBodySetMass"))


def hand_output():
    """The HAND fixture's generated source and header."""
    with tempfile.TemporaryDirectory() as out:
        text = generated("hand", out)
        with open(os.path.join(out, "t_functions.hpp")) as f:
            return text, f.read()


class HandPrologues(unittest.TestCase):
    """A HAND line's prologue runs its checks in order before the hand-written body; its place is defined."""

    # The native: its statements in this order.
    BODIES = [
        ("JSB_cpAreaForPoly", ['"JSB_cpAreaForPoly";', "args.length() != 1 && args.length() != 2",
                               '"Invalid number of arguments"', "return hand::JSB_cpAreaForPoly(cx, args, name);"]),
        ("JSB_cpBase_getHandle", ['"Invalid jsthis object"', "args.length() != 0", '"Invalid number of arguments"',
                                  "hand::JSB_cpBase_getHandle(cx, args, name)"]),
        ("JSB_cpBase_constructor", ["args.length() != 1", '"Invalid arguments. Expecting 1"']),
        ("JSB_cpBody_eachShape", ['"Invalid jsthis object"', "args.length() != 2", "recordOf(&args.thisv().toObject())",
                                  '"Invalid private object"', "lookup(record->handle, kBody)", '"Invalid handle"',
                                  "hand::JSB_cpBody_eachShape(cx, args, name, static_cast<cpBody*>(record->handle))"]),
        ("JSB_cpBodyGetUserData", ["args.length() != 1", "if (!jsval_to_opaque(cx, args[0], &pointer)) return false;",
                                   "lookup(pointer, kBody)", '"Invalid handle"',
                                   "static_cast<cpBody*>(pointer)"]),
        ("JSB_cpShape_getVerts", ['"Invalid jsthis object"', '"Invalid private object"', "lookup(record->handle, kAnyShape)"]),
        # A body given in the table gets the handle or `this` as the hand-written half would, named alike.
        ("JSB_cpArbiter_firstBody", ["if (!jsval_to_opaque(cx, args[0], &pointer)) return false;",
                                     "lookup(pointer, kArbiter)", "auto* handle = static_cast<cpArbiter*>(pointer);",
                                     "return Call{cx, args, name}.done(cpArbiterGetBodyA(handle));"]),
        ("JSB_cpShape_area", ["recordOf(&args.thisv().toObject())", "lookup(record->handle, kAnyShape)",
                              "auto* self = static_cast<cpShape*>(record->handle);",
                              "return Call{cx, args, name}.done(cpShapeArea(self));"]),
        # An engine object's method: the call names the reports and holds `this` before the count is checked.
        ("js_Thing_isDirty", ['const char* name = "js_t_Thing_isDirty";',
                              "talvik2d::jsb::Call c(cx, argc, vp, name, kChipmunkManualSource);",
                              "talvik2d::extension::Thing* self = c.self<talvik2d::extension::Thing>(__LINE__);",
                              "if (!self) return false;", "args.length() != 0",
                              "return hand::js_Thing_isDirty(cx, c, args, name, self);"]),
        ("js_Thing_make", ["talvik2d::jsb::Call c(cx, argc, vp, name, kChipmunkManualSource);",
                           "return hand::js_Thing_make(cx, c, args, name);"]),
        # A body given in the table runs in place of a hand-written one, after the same prologue.
        ("js_Thing_getSize", ['const char* name = "js_t_Thing_getSize";',
                              "talvik2d::jsb::Call c(cx, argc, vp, name, kChipmunkManualSource);",
                              "talvik2d::extension::Thing* self = c.self<talvik2d::extension::Thing>(__LINE__);",
                              "if (!self) return false;", "return c.ret(self->size());"]),
    ]

    def test_prologue_checks_then_the_body(self):
        with tempfile.TemporaryDirectory() as out:
            text = generated("hand", out)
        for native, steps in self.BODIES:
            with self.subTest(native=native):
                start = text.index("bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % native)
                body = text[start:text.index("\n}\n", start)]
                at = [body.find(step) for step in steps]
                self.assertNotIn(-1, at, dict(zip(steps, at)))
                self.assertEqual(at, sorted(at))
        # No count check without a count; `self` checks `this` once for a line without `object`.
        start = text.index("bool JSB_cpShape_getVerts(JSContext* cx, unsigned argc, JS::Value* vp) {")
        verts = text[start:text.index("\n}\n", start)]
        self.assertNotIn("args.length()", verts)
        self.assertEqual(verts.count('"Invalid jsthis object"'), 1)
        self.assertIn("bool JSB_cpBody_eachShape(JSContext* cx, JS::CallArgs& args, const char* name, cpBody* self);", text)
        # A line with its body has no hand-written half to call or declare.
        self.assertNotIn("hand::js_Thing_getSize", text)
        self.assertNotIn("bool js_Thing_getSize(JSContext* cx, talvik2d::jsb::Call& c", text)

    def test_functions_and_prototype_methods_are_defined_where_listed(self):
        text, header = hand_output()
        flags = "JSPROP_ENUMERATE | JSPROP_PERMANENT"
        functions = text[text.index("kHandFunctions[] = {"):]
        functions = functions[:functions.index("};")]
        self.assertEqual(functions.count("JS_FN("), 2)
        # Every function of the table is declared for the lists written by hand.
        for native in ("JSB_cpAreaForPoly", "js_Thing_isDirty", "js_Thing_make"):
            self.assertIn("bool %s(JSContext* cx, unsigned argc, JS::Value* vp);" % native, header)
        for line in ('JS_FN("areaForPoly", JSB_cpAreaForPoly, 1, %s)' % flags,
                     'JS_FN("bodyGetUserData", JSB_cpBodyGetUserData, 1, %s)' % flags):
            self.assertIn(line, functions)
        self.assertIn('kBodyHandMethods[] = {\n    JS_FN("eachShape", JSB_cpBody_eachShape, 2, %s),' % flags, text)
        self.assertIn('kShapeHandMethods[] = {\n    JS_FN("getVerts", JSB_cpShape_getVerts, 0, %s),' % flags, text)
        define = text[text.index("bool defineHandFunctions("):]
        self.assertLess(define.index("kHandFunctions"), define.index("prototypeOf(kBodyClass)"))
        self.assertIn("bool defineHandFunctions(JSContext* cx, JS::HandleObject ns);", header)

    def test_listed_functions_make_named_lists_in_table_order(self):
        text, header = hand_output()
        flags = "JSPROP_ENUMERATE | JSPROP_PERMANENT"
        lists = {}
        for name, body in re.findall(r"^const JSFunctionSpec (k\w+)\[\] = \{\n(.*?)\n\};", text, re.M | re.S):
            lists[name] = re.findall(r'JS_FN\("(\w+)", (\w+), (\d+), ([A-Z_ |]+)\)', body)
        self.assertEqual(lists["kThingMethods"], [("getSize", "js_Thing_getSize", "0", flags),
                                                  ("setSize", "js_Thing_setSize", "1", flags),
                                                  ("_reset", "js_Thing_reset", "0", flags)])
        self.assertEqual(lists["kThingStatics"], [("create", "js_Thing_create", "2", flags)])
        # Outside the file's own namespace, for the class records written by hand.
        for name in ("kThingMethods", "kThingStatics"):
            self.assertIn("extern const JSFunctionSpec %s[];" % name, header)
            self.assertGreater(text.index("const JSFunctionSpec %s[]" % name), text.index("} // namespace\n"))

    def test_class_lines_register_engine_classes_with_their_lists(self):
        text, header = hand_output()
        body = text[text.index("void defineNodeClasses(JSContext* cx, JS::HandleObject global) {"):]
        body = body[:body.index("\n}\n")]
        steps = ['jsb_get_or_create_object(cx, global, "zq", &ns0)) return;',
                 '"zq", "Thing", "Thing", typeid(talvik2d::extension::Thing).name(), typeid(talvik2d::Node).name(), '
                 'js_Thing_make, kThingMethods, kThingStatics,', 'true, true, "zq"};',
                 "talvik2d::jsb::registerClass(cx, ns0, kThing);"]
        at = [body.find(step) for step in steps]
        self.assertNotIn(-1, at, dict(zip(steps, at)))
        self.assertEqual(at, sorted(at))
        self.assertIn("void defineNodeClasses(JSContext* cx, JS::HandleObject global);", header)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
