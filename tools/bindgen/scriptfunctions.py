"""Script-function tables: plain functions of a script object over values, one line each.

A binding module's folder may hold `*.fns` tables beside its class tables (see FORMAT.md, "Script-function
tables"). Each line names the script function, its parameters and result by kind and the C++ expression that
computes the result; the generator writes the count check, the conversions, the reports and the registration,
into `<stem>_functions.cpp` and `.hpp`.
"""
import os
import re

HEADER_RE = re.compile(r'^@functions((?:\s+\w+=(?:"[^"]*"|\S+))*)\s*$')
OBJECT_RE = re.compile(r'^@object\s+(\w+)((?:\s+\w+=\S+)*)\s*$')
KEY_RE = re.compile(r'(\w+)=("[^"]*"|\S+)')
LINE_RE = re.compile(r'^(\w+)(?:=(\w+))?\(([^)]*)\)\s*(?:->\s*([\w\[\]]+))?\s*((?:\{[^{}]*\}\s*)*)=>\s*(.+)$')
FLAG_RE = re.compile(r'\{([^{}]*)\}')

# Parameter kinds: (C++ type, converter).
PARAMS = {
    "point": ("Vec2", "jsval_to_point"),
    "Vec2": ("Vec2", "jsval_to_Vec2"),
    "float": ("float", "toFloat"),
    "uint": ("uint32_t", "jsval_to_uint32"),
    "Vec3": ("Vec3", "jsval_to_Vec3"),
    "Vec4": ("Vec4", "jsval_to_Vec4"),
    "Mat4": ("Mat4", "jsval_to_Mat4"),
    "Quaternion": ("Quaternion", "jsval_to_Quaternion"),
    "OBB": ("OBB", "jsval_to_OBB"),
    "Ray": ("Ray", "jsval_to_Ray"),
}
# Result kinds: (C++ type of `$r`, the script value made of an expression `%s`).
RESULTS = {
    "point": ("Vec2", "point_to_jsval(cx, %s)"),
    "float": ("float", "floatValue(%s)"),
    "bool": ("bool", "JS::BooleanValue(%s)"),
    "Vec3": ("Vec3", "Vec3_to_jsval(cx, %s)"),
    "Vec4": ("Vec4", "Vec4_to_jsval(cx, %s)"),
    "Mat4": ("Mat4", "Mat4_to_jsval(cx, %s)"),
    "Quaternion": ("Quaternion", "Quaternion_to_jsval(cx, %s)"),
}
LIST_RE = re.compile(r'^(\w+)\[(\d+)\]$')
KNOWN_FLAGS = ("length", "atleast", "global")


class ScriptFunction:
    def __init__(self, line, where, prefix, error):
        m = LINE_RE.match(line)
        if not m:
            raise error("%s: not a function line: %r" % (where, line))
        self.name, native, params, self.result, flags, self.expr = m.groups()
        self.where = where
        self.native = prefix + (native or self.name)
        self.params = []
        for text in (p.strip() for p in params.split(",") if p.strip()):
            parts = text.split()
            if len(parts) != 2:
                raise error("%s: a parameter is a kind and a name: %r" % (where, text))
            if parts[0] not in PARAMS:
                raise error("%s: unknown parameter kind %r" % (where, parts[0]))
            self.params.append(parts[0])
        self.list = None
        if self.result and LIST_RE.match(self.result):
            kind, count = LIST_RE.match(self.result).groups()
            if kind not in RESULTS or kind in ("float", "bool"):
                raise error("%s: unknown result kind %r" % (where, self.result))
            self.list = (kind, int(count))
        elif self.result and self.result not in RESULTS:
            raise error("%s: unknown result kind %r" % (where, self.result))
        self.length = len(self.params)
        self.at_least = False
        self.is_global = False
        for flag in FLAG_RE.findall(flags or ""):
            key, _, value = (part.strip() for part in flag.partition("="))
            if key not in KNOWN_FLAGS:
                raise error("%s: unknown flag {%s}" % (where, flag))
            if key == "length":
                if not value.isdigit():
                    raise error("%s: {length} takes a number" % where)
                self.length = int(value)
            elif key == "atleast":
                self.at_least = True
            else:
                self.is_global = True
        for ref in re.findall(r"\$(\d+)", self.expr):
            if int(ref) >= len(self.params):
                raise error("%s: the expression names $%s of %d parameters" % (where, ref, len(self.params)))
        self.fills = "$r" in self.expr
        if self.fills and not self.result:
            raise error("%s: $r names the result of a function without one" % where)
        if self.list and not self.fills:
            raise error("%s: a list result is filled through $r" % where)

    def body(self):
        expr = re.sub(r"\$(\d+)", lambda m: "a%s" % m.group(1), self.expr.strip()).replace("$r", "r")
        out = ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % self.native,
               '    const char* name = "%s";' % self.native,
               "    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);",
               "    if (!checkCount(cx, argc, %d, %s, name)) return false;"
               % (len(self.params), "true" if self.at_least else "false")]
        for i, kind in enumerate(self.params):
            out.append("    %s a%d{};" % (PARAMS[kind][0], i))
        out.append("    bool ok = true;")
        for i, kind in enumerate(self.params):
            out.append("    convert(cx, &%s, args[%d], &a%d, &ok);" % (PARAMS[kind][1], i, i))
        out.append("    if (!ok) return failed(cx, __LINE__, name);")
        if self.list:
            kind, count = self.list
            out += ["    %s r[%d];" % (RESULTS[kind][0], count),
                    "    %s;" % expr,
                    "    JS::RootedObject array(cx, JS::NewArrayObject(cx, %d));" % count,
                    "    if (!array) return false;",
                    "    JS::RootedValue element(cx);",
                    "    for (uint32_t i = 0; i < %d; ++i) {" % count,
                    "        element = %s;" % (RESULTS[kind][1] % "r[i]"),
                    "        if (!JS_SetElement(cx, array, i, element)) return failed(cx, __LINE__, name);",
                    "    }",
                    "    args.rval().setObject(*array);",
                    "    return true;", "}"]
            return "\n".join(out)
        if not self.result:
            out += ["    %s;" % expr, "    const JS::Value value = JS::UndefinedValue();"]
        elif self.fills:
            out += ["    %s r;" % RESULTS[self.result][0], "    %s;" % expr,
                    "    const JS::Value value = %s;" % (RESULTS[self.result][1] % "r")]
        else:
            out.append("    const JS::Value value = %s;" % (RESULTS[self.result][1] % expr))
        out += ["    // Only a failed allocation of the result leaves an exception here.",
                "    if (JS_IsExceptionPending(cx)) return false;",
                "    args.rval().set(value);",
                "    return true;", "}"]
        return "\n".join(out)


class ScriptObject:
    def __init__(self, name, keys, where, error):
        self.name = name
        self.register = keys.get("register")
        self.globals = keys.get("globals")
        if not self.register:
            raise error("%s: @object %s has no register=" % (where, name))
        self.functions = []


def table_lines(path, includes):
    """The table's lines but comments and blank ones, each with its place; `@include` texts go to `includes`."""
    name = os.path.basename(path)
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip() if raw.lstrip().startswith("@include") else raw.split("#", 1)[0].strip()
            if line.startswith("@include"):
                includes.append(line.split(None, 1)[1])
            elif line:
                yield "%s:%d" % (name, number), line


def parse(path, error):
    name = os.path.basename(path)
    info, includes, objects = {}, [], []
    seen = {}
    for where, line in table_lines(path, includes):
        if line.startswith("@functions"):
            m = HEADER_RE.match(line)
            if not m:
                raise error("%s: not a @functions line" % where)
            info = {k: v.strip('"') for k, v in KEY_RE.findall(m.group(1))}
            for key in ("prefix", "source"):
                if key not in info:
                    raise error("%s: @functions has no %s=" % (where, key))
        elif line.startswith("@object"):
            m = OBJECT_RE.match(line)
            if not m:
                raise error("%s: not an @object line" % where)
            objects.append(ScriptObject(m.group(1), dict(KEY_RE.findall(m.group(2))), where, error))
        else:
            if not info:
                raise error("%s: a function before the @functions line" % where)
            if not objects:
                raise error("%s: a function before any @object line" % where)
            fn = ScriptFunction(line, where, info["prefix"], error)
            if fn.is_global and not objects[-1].globals:
                raise error("%s: {global} on an object without globals=" % where)
            key = (objects[-1].name, fn.name)
            if key in seen:
                raise error("%s: %s is listed twice (first at %s)" % (where, fn.name, seen[key]))
            seen[key] = where
            objects[-1].functions.append(fn)
    if not info:
        raise error("%s: no @functions line" % name)
    return info, includes, objects


PRELUDE = """constexpr unsigned kReadOnlyPermanent = JSPROP_READONLY | JSPROP_PERMANENT;

template <typename T> using Converter = bool (*)(JSContext*, JS::HandleValue, T*);

// Any number, NaN included, used as a 32-bit float.
bool toFloat(JSContext* cx, JS::HandleValue v, float* out) {
    double d;
    if (!JS::ToNumber(cx, v, &d)) return false;
    *out = static_cast<float>(d);
    return true;
}

JS::Value floatValue(float value) { return JS::CanonicalizedDoubleValue(static_cast<double>(value)); }

bool checkCount(JSContext* cx, unsigned argc, unsigned expected, bool atLeast, const char* name) {
    if (argc == expected || (atLeast && argc > expected)) return true;
    return jsb_report_binding_error(cx, kSource, __LINE__, name, "wrong number of arguments: %d, was expecting %d",
                                    static_cast<int>(argc), static_cast<int>(expected));
}

bool failed(JSContext* cx, int line, const char* name) {
    return jsb_report_binding_error(cx, kSource, line, name, "%s", "Error processing arguments");
}

// Every conversion runs (unless an earlier one left an exception pending); any failure fails the call.
template <typename T> void convert(JSContext* cx, Converter<T> converter, JS::HandleValue v, T* out, bool* ok) {
    if (JS_IsExceptionPending(cx) || !converter(cx, v, out)) *ok = false;
}
"""


def generate(path, out_dir, write, error):
    info, includes, objects = parse(path, error)
    stem = os.path.basename(path)[:-4]
    lines = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(path),
             '#include "%s_functions.hpp"' % stem, "",
             "#include <js/Array.h>", "#include <js/Conversions.h>", "",
             '#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"',
             '#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"']
    lines += ["#include %s" % inc for inc in includes]
    lines += ["", "namespace talvik2d {", "", "namespace {", "",
              'const char* const kSource = "%s";' % info["source"], "", PRELUDE, "} // namespace", ""]
    header = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(path), "#pragma once", "",
              "#include <jsapi.h>", "", "namespace talvik2d {", ""]
    for obj in objects:
        for fn in obj.functions:
            lines += [fn.body(), ""]
            header.append("bool %s(JSContext* cx, unsigned argc, JS::Value* vp);" % fn.native)
    header.append("")
    for obj in objects:
        lines += ["void %s(JSContext* cx, JS::HandleObject target) {" % obj.register,
                  "    static const JSFunctionSpec functions[] = {"]
        lines += ['        JS_FN("%s", %s, %d, kReadOnlyPermanent),' % (fn.name, fn.native, fn.length)
                  for fn in obj.functions]
        lines += ["        JS_FS_END,", "    };", "    JS_DefineFunctions(cx, target, functions);", "}", ""]
        header += ["// The functions of %s, read-only and permanent." % obj.name,
                   "void %s(JSContext* cx, JS::HandleObject target);" % obj.register]
        if obj.globals:
            names = ", ".join('"%s"' % fn.name for fn in obj.functions if fn.is_global)
            lines += ["void %s(JSContext* cx, JS::HandleObject global, JS::HandleObject %s) {" % (obj.globals, obj.name),
                      "    // Scripts call these as globals too: the same function objects as %s's." % obj.name,
                      "    for (const char* name : {%s}) {" % names,
                      "        JS::RootedValue function(cx);",
                      "        if (!JS_GetProperty(cx, %s, name, &function) || !function.isObject()) continue;" % obj.name,
                      "        JS_DefineProperty(cx, global, name, function, kReadOnlyPermanent);",
                      "    }", "}", ""]
            header += ["// Some of %s's functions on the global object as well, the same function objects." % obj.name,
                       "void %s(JSContext* cx, JS::HandleObject global, JS::HandleObject %s);" % (obj.globals, obj.name)]
    lines += ["} // namespace talvik2d", ""]
    header += ["", "} // namespace talvik2d", ""]
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "%s_functions.cpp" % stem), "\n".join(lines))
    write(os.path.join(out_dir, "%s_functions.hpp" % stem), "\n".join(header))
    return "%s_functions.cpp" % stem
