"""Entry-point tables: the script object "gl", one line per OpenGL ES entry point.

A folder with a GLAPI file holds them (see FORMAT.md, "Entry-point tables"). Each line gives the script name,
the entry point with its parameter types and result as the GL header declares them, and the form of its
wrapper; the generator derives the conversions, the declared length, the checks and the definition order,
and the generated code names every entry point through its declared prototype, so a line unlike the header
fails the build.
"""
import json
import os
import re

from cfunctions import parse_header, table_lines

LINE_RE = re.compile(r'^(\w+)\s*(?:=\s*(gl\w+))?\s*\((.*)\)\s*(?:->\s*(\w+))?\s*((?:\{[^{}]*\}\s*)*)$')
FLAG_RE = re.compile(r'\{([^{}]*)\}')

# The parameter types a script passes, each read by the JSBGLArguments holder of its type.
NUMBERS = ("GLenum", "GLuint", "GLbitfield", "GLint", "GLsizei", "GLintptr", "GLsizeiptr", "GLboolean", "GLfloat",
           "GLclampf")
TEXTS = ("const GLchar*",)
ARRAYS = ("const GLfloat*", "const GLint*")
VIEWS = ("const void*", "void*")
RESULTS = ("GLenum", "GLuint", "GLint", "GLboolean")
# The object form's pointers: a name or value GL fills (the result), one name passed by its address, one text
# passed by its address.
FILLED = ("GLuint*", "GLint*")
NAME_IN = ("const GLuint*",)
TEXT_IN = ("const GLchar* const*",)
# A text GL writes, of the length a query of the object gives: the result.
TEXT_OUT = ("GLchar*",)
FLAGS = ("cached", "elements", "hand", "objects", "holds", "text", "pixels")
# A fixed size that is the view parameter's own byte length.
BYTES_RE = re.compile(r"^bytes\((\w+)\)$")


class Param:
    def __init__(self, text, hand, objects, error):
        text = " ".join(text.split())
        self.fixed = None
        if "=" in text:
            text, self.fixed = (part.strip() for part in text.split("=", 1))
        m = re.match(r"^(.*?)(\w+)$", text)
        if not m or not m.group(1).strip():
            raise error("parameter without a type and a name: %r" % text)
        self.ctype = m.group(1).strip().replace(" *", "*")
        self.name = m.group(2)
        known = NUMBERS + TEXTS + ARRAYS + VIEWS + ((FILLED + NAME_IN + TEXT_IN + TEXT_OUT) if objects else ())
        pointer_fixed = objects and self.fixed == "nullptr" and self.ctype.endswith("*") and self.ctype not in FILLED
        if not hand and self.ctype not in known and not pointer_fixed:
            raise error("unknown parameter type %r" % self.ctype)
        if objects and self.fixed == "length" and self.ctype != "GLsizei":
            raise error("only a GLsizei takes the queried length: %r" % text)
        if self.fixed is not None and self.ctype not in NUMBERS and not pointer_fixed:
            raise error("only a number may be fixed: %r" % text)


class Entry:
    def __init__(self, line, where, error):
        m = LINE_RE.match(line)
        if not m:
            raise error("%s: not an entry-point line: %r" % (where, line))
        self.name, self.entry = m.group(1), m.group(2)
        self.where = where
        self.result = m.group(4)
        self.cached = self.hand = self.objects = False
        self.elements = self.holds = self.text = self.pixels = None
        for flag in FLAG_RE.findall(m.group(5) or ""):
            key, _, value = (part.strip() for part in flag.partition("="))
            if key not in FLAGS:
                raise error("%s: unknown flag {%s}" % (where, flag))
            if key == "elements":
                if not value.isdigit() or int(value) < 1:
                    raise error("%s: {elements=N} takes a count of at least 1" % where)
                self.elements = int(value)
            elif key == "holds":
                self.holds = value
            elif key == "pixels":
                if value not in ("pack", "unpack"):
                    raise error("%s: {pixels=pack} or {pixels=unpack}: the pixel store state GL reads or writes by" % where)
                self.pixels = value
            elif key == "text":
                query, _, pname = value.partition(":")
                if not re.match(r"^gl\w+$", query) or not pname:
                    raise error("%s: {text=<query>:<parameter>} names the entry point asked for the length" % where)
                self.text = (query, pname)
            else:
                setattr(self, key, True)
        fail = lambda msg: error("%s: %s" % (where, msg))
        params = m.group(3).strip()
        self.params = [Param(p, self.hand, self.objects, fail) for p in params.split(",")] if params else []
        if not self.entry and not self.hand:
            raise fail("%s names no entry point: only a {hand} line may" % self.name)
        if self.hand and (self.cached or self.elements or self.objects or self.holds or self.pixels):
            raise fail("a {hand} line takes no other form")
        if self.objects and (self.cached or self.elements or self.holds or self.pixels):
            raise fail("an {objects} line takes no other form")
        written = [p for p in self.params if p.ctype in TEXT_OUT and not self.hand]
        if (self.text is not None) != bool(written) or (self.text and not self.objects):
            raise fail("a written text and {text=<query>:<parameter>} go together, on an {objects} line")
        if not self.text and any(p.fixed == "length" for p in self.params):
            raise fail("`= length` passes the length a {text} line asks")
        if self.text and (self.params[0].fixed is not None or self.params[0].ctype not in NUMBERS):
            raise fail("a {text} line asks the length of its first parameter, an object")
        if self.text and self.result:
            raise fail("an {objects} line has one result: a result or one filled parameter")
        self.filled = [p for p in self.params if self.objects and p.ctype in FILLED]
        if len(self.filled) > 1 or (self.filled and self.result):
            raise fail("an {objects} line has one result: a result or one filled parameter")
        if self.result and self.result not in RESULTS:
            raise fail("unknown result type %r" % self.result)
        if not self.hand:
            arrays = [p for p in self.params if p.ctype in ARRAYS]
            views = [p for p in self.params if p.ctype in VIEWS and p.fixed is None]
            sized = [p for p in self.params if p.fixed and BYTES_RE.match(p.fixed)]
            for p in sized:
                if BYTES_RE.match(p.fixed).group(1) not in [v.name for v in views]:
                    raise fail("%s = %s names no view parameter" % (p.name, p.fixed))
            if self.holds is not None:
                counts = [p for p in self.params if p.name == self.holds and p.fixed is None and p.ctype in NUMBERS]
                if not counts or len(views) != 1:
                    raise fail("{holds=<count>} names a number parameter of a line with one view")
                self.holds = counts[0]
            if self.pixels is not None:
                named = [p.name for p in self.params if p.fixed is None]
                if len(views) != 1 or any(n not in named for n in ("width", "height", "format", "type")):
                    raise fail("{pixels=...} needs one view and the width, height, format and type parameters")
            if views and not sized and self.holds is None and self.pixels is None:
                raise fail("a view parameter needs its size (= bytes(<view>), {holds=<count>} or {pixels=...}), "
                           "else its checks are written by hand: mark the line {hand}")
            arrays = [p for p in arrays if p.fixed is None]
            if arrays and self.elements is None:
                raise fail("an array parameter needs {elements=N}")
            if self.elements is not None and len(arrays) != 1:
                raise fail("{elements=N} needs one array parameter")
            counts = [p for p in self.params if p.ctype == "GLsizei" and p.name == "count"]
            self.count = counts[0] if self.elements is not None and counts else None
        self.native = "JSB_gl" + (self.entry[2:] if self.entry else self.name[0].upper() + self.name[1:])
        self.length = len(self.params)

    def form(self):
        if self.hand:
            return "hand"
        if self.objects:
            return "objects"
        if self.elements is not None:
            return "elements"
        if self.pixels is not None:
            return "pixels"
        if self.holds is not None or any(p.fixed and BYTES_RE.match(p.fixed) for p in self.params):
            return "view"
        return "cached" if self.cached else "plain"

    def prototype(self):
        return "%s (*)(%s)" % (self.result or "void", ", ".join(p.ctype for p in self.params))

    def manifest(self):
        return {"name": self.name, "native": self.native, "entry": self.entry, "length": self.length,
                "form": self.form(), "params": [p.ctype for p in self.params], "result": self.result or "void"}


def parse_tables(table_dir, error):
    entries, names, natives = [], {}, {}
    for line, where in table_lines(table_dir, "gl"):
        entry = Entry(line, where, error)
        for key, seen in ((entry.name, names), (entry.native, natives)):
            if key in seen:
                raise error("%s: %s is listed twice (first at %s)" % (where, key, seen[key]))
            seen[key] = where
        entries.append(entry)
    if not entries:
        raise error("no entry-point tables (*.gl) in %s" % table_dir)
    # Defined in the byte order of the entry points, the functions that serve none first.
    entries.sort(key=lambda e: (e.entry is not None, e.entry or e.name))
    return entries


def emit_objects(e, out):
    """The object form: numbers read by the signed 32-bit rule and cast to their GL types, pointers to one
    name or text made from the script's value, a filled value the result."""
    scripted = [i for i, p in enumerate(e.params) if p.fixed is None and p.ctype not in FILLED + TEXT_OUT]
    holder = lambda p: "const GLchar*" if p.ctype in TEXTS + TEXT_IN else "GLint"
    out.append("    JSBGLArguments<%s> arguments(cx);" % ", ".join(holder(e.params[i]) for i in scripted))
    out.append('    if (!arguments.read(cx, args, gl::kObjectSource, "%s")) return false;' % e.native)
    body, values = [], []
    for i, p in enumerate(e.params):
        if p.fixed is not None:
            values.append(p.fixed)
        elif p.ctype in FILLED:
            values.append("&filled")
        elif p.ctype in TEXT_OUT:
            values.append("text")
        elif p.ctype in NAME_IN + TEXT_IN:
            body.append("%s v%d = %s;" % (p.ctype[:-1], i, "a%d" % i if p.ctype in TEXT_IN else "static_cast<GLuint>(a%d)" % i))
            values.append("&v%d" % i)
        elif p.ctype in TEXTS:
            values.append("a%d" % i)
        else:
            values.append("static_cast<%s>(a%d)" % (p.ctype, i))
    params = ", ".join("%s a%d" % (holder(e.params[i]), i) for i in scripted)
    call = " ".join(body + ["return entry(%s);" % ", ".join(values)])
    if e.text:
        out.append("    // The text's length, its terminating NUL counted, asked of GL first.")
        out.append("    GLint length = 0;")
        out.append("    %s(static_cast<GLuint>(arguments.at<0>().value), %s, &length);" % e.text)
        out.append("    return gl::textResult(cx, args, length, [&](GLchar* text) {")
        out.append("        arguments.apply([&](%s) { %s });" % (params, call))
        out.append("    });")
        out.append("}")
        return "\n".join(out)
    if e.filled:
        out.append("    %s filled = 0;" % e.filled[0].ctype[:-1])
        out.append("    arguments.apply([&filled](%s) { %s });" % (params, call))
        out.append("    args.rval().setInt32(static_cast<int32_t>(filled));")
    elif e.result:
        out.append("    const %s result = arguments.apply([](%s) { %s });" % (e.result, params, call))
        out.append("    args.rval().set(gl::resultValue(cx, result));")
    else:
        out.append("    arguments.apply([](%s) { %s });" % (params, call))
        out.append("    args.rval().setUndefined();")
    out.append("    return true;")
    out.append("}")
    return "\n".join(out)


def emit_wrapper(e):
    out = ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % e.native]
    if e.cached:
        out.append("    // The renderer's cached depth and cull state is asked of GL again, whatever the call did.")
        out.append("    const gl::ForgetCachedState forget;")
    out.append("    // The declared prototype: a table line unlike the GL header fails here.")
    out.append("    using Prototype = %s;" % e.prototype())
    out.append("    constexpr Prototype entry = &%s;" % e.entry)
    out.append("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
    if e.objects:
        return emit_objects(e, out)
    scripted = [i for i, p in enumerate(e.params) if p.fixed is None]
    position = {i: k for k, i in enumerate(scripted)}
    out.append("    JSBGLArguments<%s> arguments(cx);" % ", ".join(e.params[i].ctype for i in scripted))
    out.append('    if (!arguments.read(cx, args, gl::kSource, "%s")) return false;' % e.native)
    if e.elements is not None:
        array = [i for i, p in enumerate(e.params) if p.ctype in ARRAYS][0]
        if e.count is None:
            count = "1"
        elif e.count.fixed is not None:
            count = e.count.fixed
        else:
            count = "arguments.at<%d>().value" % position[e.params.index(e.count)]
        out.append("    if (!gl::enoughElements(cx, gl::kSource, \"%s\", arguments.at<%d>().count(), %s, %d)) return false;"
                   % (e.native, position[array], count, e.elements))
    names = {p.name: i for i, p in enumerate(e.params)}
    if e.holds is not None:
        view = [i for i in scripted if e.params[i].ctype in VIEWS][0]
        out.append('    if (!gl::viewHolds(cx, gl::kSource, "%s", arguments.at<%d>().byteLength(), arguments.at<%d>().value))'
                   % (e.native, position[view], position[e.params.index(e.holds)]))
        out.append("        return false;")
    if e.pixels is not None:
        view = [i for i in scripted if e.params[i].ctype in VIEWS][0]
        at = ", ".join("arguments.at<%d>().value" % position[names[n]] for n in ("width", "height", "format", "type"))
        out.append('    if (!gl::pixelsFit(cx, gl::kSource, "%s", %s, %s, arguments.at<%d>().byteLength()))'
                   % (e.native, at, "true" if e.pixels == "pack" else "false", position[view]))
        out.append("        return false;")
    # Sizes the view's own: taken before the call, so GL never reads past the view.
    captures, values = [], []
    for i, p in enumerate(e.params):
        sized = BYTES_RE.match(p.fixed) if p.fixed else None
        if sized:
            out.append("    const auto v%d = static_cast<%s>(arguments.at<%d>().byteLength());"
                       % (i, p.ctype, position[names[sized.group(1)]]))
            captures.append("v%d" % i)
        values.append("v%d" % i if sized else p.fixed if p.fixed is not None else "a%d" % i)
    call = "entry"
    if len(scripted) != len(e.params):
        params = ", ".join("%s a%d" % (e.params[i].ctype, i) for i in scripted)
        call = "[%s](%s) { return entry(%s); }" % (", ".join(captures), params, ", ".join(values))
    if e.result:
        out.append("    const %s result = arguments.apply(%s);" % (e.result, call))
        out.append("    args.rval().set(gl::resultValue(cx, result));")
    else:
        out.append("    arguments.apply(%s);" % call)
        out.append("    args.rval().setUndefined();")
    out.append("    return true;")
    out.append("}")
    return "\n".join(out)


def generate(table_dir, out_dir, write, error):
    info = parse_header(os.path.join(table_dir, "GLAPI"), error, "glapi",
                        ("module", "register", "source", "objectsource"))
    entries = parse_tables(table_dir, error)
    module = info["module"]
    hand = [e for e in entries if e.hand]
    lines = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(table_dir),
             '#include "%s_functions.hpp"' % module, "", "#include <GLES2/gl2.h>", "", "#include <type_traits>", ""]
    lines += ["#include %s" % inc for inc in info["includes"]]
    lines += ["", "namespace talvik2d {", "", "namespace gl {",
              'const char* const kSource = "%s";' % info["source"],
              "// The reports of the object form.",
              'const char* const kObjectSource = "%s";' % info["objectsource"], "} // namespace gl", ""]
    lines.append("// The hand-written functions, against the prototypes their lines give.")
    for e in hand:
        if e.entry:
            lines.append('static_assert(std::is_same_v<decltype(&%s), %s>, "%s");' % (e.entry, e.prototype(), e.where))
    lines += ["", "namespace {", ""]
    for e in entries:
        if not e.hand:
            lines.append(emit_wrapper(e))
            lines.append("")
    attributes = "JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT"
    lines.append("const JSFunctionSpec kFunctions[] = {")
    for e in entries:
        lines.append('    JS_FN("%s", %s, %d, %s),' % (e.name, e.native, e.length, attributes))
    lines += ["    JS_FS_END,", "};", "", "} // namespace", "",
              "bool %s(JSContext* cx, JS::HandleObject object) { return JS_DefineFunctions(cx, object, kFunctions); }"
              % info["register"], "", "} // namespace talvik2d", ""]
    header = ["// Generated by tools/bindgen; never edited.", "#pragma once", "", "#include <jsapi.h>", "",
              "namespace talvik2d {", "",
              "// Defines every function of the tables on the object, in their order; false when the engine fails.",
              "bool %s(JSContext* cx, JS::HandleObject object);" % info["register"], "",
              "// The functions written by hand (manual/%s)." % module]
    header += ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp);" % e.native for e in hand]
    header += ["", "} // namespace talvik2d", ""]
    manifest = {"module": module, "functions": [e.manifest() for e in entries]}
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "%s_functions.cpp" % module), "\n".join(lines))
    write(os.path.join(out_dir, "%s_functions.hpp" % module), "\n".join(header))
    write(os.path.join(out_dir, "%s.manifest.json" % module), json.dumps(manifest, indent=1, sort_keys=True) + "\n")
