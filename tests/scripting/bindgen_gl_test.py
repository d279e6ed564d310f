#!/usr/bin/env python3
"""The entry-point tables of "gl": refusals with their messages, deterministic output with the derived names,
lengths, order and forms, and the declared prototype that makes a line unlike the GL header fail to compile.

Usage: bindgen_gl_test.py <bindgen.py> <fixtures folder>
"""
import json
import os
import re
import shutil
import sys
import tempfile
import unittest

from bindgen_support import expect_refusals, generated, prototype_compiles


class Refusals(unittest.TestCase):
    CASES = [
        ("unknown_type", "a.gl:1: unknown parameter type 'GLdouble'"),
        ("listed_twice", "a.gl:2: clear is listed twice (first at a.gl:1)"),
        ("unknown_flag", "a.gl:1: unknown flag {fast}"),
        ("view_not_by_hand", "a.gl:1: a view parameter needs its size (= bytes(<view>), {holds=<count>} or "
                             "{pixels=...}), else its checks are written by hand: mark the line {hand}"),
        ("pixels_unnamed", "a.gl:1: {pixels=...} needs one view and the width, height, format and type parameters"),
        ("holds_nothing", "a.gl:1: {holds=<count>} names a number parameter of a line with one view"),
        ("array_without_elements", "a.gl:1: an array parameter needs {elements=N}"),
        ("no_entry_point", "a.gl:1: getExtensions names no entry point: only a {hand} line may"),
        ("pointer_outside_objects", "a.gl:1: unknown parameter type 'GLuint*'"),
        ("fixed_text", "a.gl:1: only a number may be fixed"),
        ("text_without_query", "a.gl:1: a written text and {text=<query>:<parameter>} go together, on an {objects} line"),
        ("two_results", "a.gl:1: an {objects} line has one result: a result or one filled parameter"),
    ]

    def test_broken_tables_fail_the_build(self):
        expect_refusals(self, self.CASES)


class Output(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as out:
            cls.text = generated("good", out)
            cls.files = sorted(os.listdir(out))
            with open(os.path.join(out, "t.manifest.json")) as f:
                cls.manifest = json.load(f)
            with open(os.path.join(out, "t_functions.hpp")) as f:
                cls.header = f.read()

    def body(self, native):
        body = self.text[self.text.index("bool %s(JSContext" % native):]
        return body[:body.index("\n}\n")]

    def in_order(self, body, steps):
        positions = [body.index(step) for step in steps]
        self.assertEqual(positions, sorted(positions), body)

    def test_the_same_tables_give_the_same_output(self):
        with tempfile.TemporaryDirectory() as out:
            self.assertEqual(generated("good", out), self.text)
        self.assertEqual(self.files, ["t.manifest.json", "t_functions.cpp", "t_functions.hpp"])

    def test_order_names_lengths_and_rows_are_derived(self):
        functions = self.manifest["functions"]
        # The function that serves no entry point first, then the byte order of the entry points.
        self.assertEqual([f["name"] for f in functions],
                         ["getSupportedExtensions", "bufferSubData", "compressedTexImage2D", "_createProgram", "_deleteTexture", "enable",
                          "_getShaderSource", "_getShaderParameter", "readPixels", "_shaderSource", "uniform2iv", "uniformMatrix3fv",
                          "vertexAttrib4fv", "viewport"])
        lengths = {f["name"]: f["length"] for f in functions}
        # The entry point's parameter count, fixed parameters included.
        self.assertEqual((lengths["getSupportedExtensions"], lengths["uniformMatrix3fv"], lengths["_deleteTexture"],
                          lengths["_shaderSource"]), (0, 4, 2, 4))
        self.assertIn('JS_FN("uniformMatrix3fv", JSB_glUniformMatrix3fv, 4, JSPROP_ENUMERATE | JSPROP_READONLY | '
                      'JSPROP_PERMANENT),', self.text)
        rows = re.findall(r'JS_FN\("(\w+)"', self.text)
        self.assertEqual(rows, [f["name"] for f in functions])

    def test_hand_written_functions_are_declared_and_held_to_their_prototypes(self):
        self.assertIn("bool JSB_glGetSupportedExtensions(JSContext* cx, unsigned argc, JS::Value* vp);", self.header)
        self.assertNotIn("JSB_glViewport", self.header)
        self.assertNotIn("bool JSB_glGetSupportedExtensions(JSContext", self.text)

    def test_plain_and_cached_calls(self):
        viewport = self.body("JSB_glViewport")
        self.in_order(viewport, ["using Prototype = void (*)(GLint, GLint, GLsizei, GLsizei);",
                                 "JSBGLArguments<GLint, GLint, GLsizei, GLsizei> arguments(cx);",
                                 'arguments.read(cx, args, gl::kSource, "JSB_glViewport")', "arguments.apply(entry);",
                                 "args.rval().setUndefined();"])
        self.assertNotIn("ForgetCachedState", viewport)
        # The cache is forgotten on every way out, a refused call's included: the guard comes first.
        self.in_order(self.body("JSB_glEnable"), ["const gl::ForgetCachedState forget;", "arguments.read("])
        self.assertIn("args.rval().set(gl::resultValue(cx, result));", self.body("JSB_glCreateProgram"))

    def test_array_forms_check_their_elements_between_the_conversions_and_the_call(self):
        self.in_order(self.body("JSB_glUniform2iv"), [
            "arguments.read(", 'gl::enoughElements(cx, gl::kSource, "JSB_glUniform2iv", arguments.at<2>().count(), '
            "arguments.at<1>().value, 2)", "arguments.apply(entry);"])
        matrix = self.body("JSB_glUniformMatrix3fv")
        # The fixed count is no script argument: one matrix, passed as the constant.
        self.in_order(matrix, ["JSBGLArguments<GLint, GLboolean, const GLfloat*> arguments(cx);",
                               "arguments.at<2>().count(), 1, 9)",
                               "[](GLint a0, GLboolean a2, const GLfloat* a3) { return entry(a0, 1, a2, a3); }"])
        self.assertIn("arguments.at<1>().count(), 1, 4)", self.body("JSB_glVertexAttrib4fv"))

    def test_view_sizes_are_the_views_own_or_checked_against_them(self):
        # The size is the view's own length, taken before the call; the script does not pass it.
        self.in_order(self.body("JSB_glBufferSubData"), [
            "JSBGLArguments<GLenum, GLintptr, const void*> arguments(cx);", "arguments.read(",
            "const auto v2 = static_cast<GLsizeiptr>(arguments.at<2>().byteLength());",
            "[v2](GLenum a0, GLintptr a1, const void* a3) { return entry(a0, a1, v2, a3); }"])
        self.in_order(self.body("JSB_glCompressedTexImage2D"), [
            "arguments.read(", 'gl::viewHolds(cx, gl::kSource, "JSB_glCompressedTexImage2D", '
            "arguments.at<7>().byteLength(), arguments.at<6>().value)", "arguments.apply(entry);"])
        self.assertEqual({f["name"]: f["form"] for f in self.manifest["functions"]}["bufferSubData"], "view")
        # A pixel rectangle: its parameters by name, GL's pack state for a call GL writes by.
        self.in_order(self.body("JSB_glReadPixels"), [
            "arguments.read(", 'gl::pixelsFit(cx, gl::kSource, "JSB_glReadPixels", arguments.at<2>().value, '
            "arguments.at<3>().value, arguments.at<4>().value, arguments.at<5>().value, true, "
            "arguments.at<6>().byteLength())", "arguments.apply(entry);"])

    def test_the_object_form_reads_signed_numbers_and_passes_pointers(self):
        delete = self.body("JSB_glDeleteTextures")
        self.in_order(delete, ["JSBGLArguments<GLint> arguments(cx);", 'arguments.read(cx, args, gl::kObjectSource,',
                               "const GLuint v1 = static_cast<GLuint>(a1); return entry(1, &v1);"])
        query = self.body("JSB_glGetShaderiv")
        self.in_order(query, ["JSBGLArguments<GLint, GLint> arguments(cx);", "GLint filled = 0;",
                              "entry(static_cast<GLuint>(a0), static_cast<GLenum>(a1), &filled)",
                              "args.rval().setInt32(static_cast<int32_t>(filled));"])
        self.assertIn("const GLchar* const v2 = a2; return entry(static_cast<GLuint>(a0), 1, &v2, nullptr);",
                      self.body("JSB_glShaderSource"))
        self.assertIn('const char* const kObjectSource = "t/objects";', self.text)

    def test_a_written_text_is_sized_by_a_query_of_its_object_first(self):
        self.in_order(self.body("JSB_glGetShaderSource"), [
            "JSBGLArguments<GLint> arguments(cx);", "arguments.read(", "GLint length = 0;",
            "glGetShaderiv(static_cast<GLuint>(arguments.at<0>().value), GL_SHADER_SOURCE_LENGTH, &length);",
            "gl::textResult(cx, args, length, [&](GLchar* text) {",
            "entry(static_cast<GLuint>(a0), length, nullptr, text)"])


@unittest.skipIf(shutil.which("c++") is None, "no compiler")
class DeclaredPrototype(unittest.TestCase):
    def compiles(self, case, native):
        return prototype_compiles(case, native, "GLES2/gl2.h", "entry")

    def test_a_line_unlike_the_header_fails_to_compile(self):
        self.assertTrue(self.compiles("good", "JSB_glViewport"))
        self.assertFalse(self.compiles("wrong_arity", "JSB_glClear"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
