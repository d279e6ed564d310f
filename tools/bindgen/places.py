"""Place tables: where the functions written by hand in manual/<module>/ are defined, one line per function.

A binding module's folder may hold `*.places` tables (see FORMAT.md, "Place tables"). Each `@register` line
names a registration function the module's hand-written registrar (or the module order) calls; its `@on`
lines name the objects it defines functions on (a registered prototype or its constructor, the register's
object or a property path from it), and each function line the script name, the native and the declared
length. The generator writes the registration functions into `<stem>_places.cpp` and declares them, the
natives and a `first=` function in `<stem>_places.hpp`.
"""
import os
import re

from scriptfunctions import table_lines

REGISTER_RE = re.compile(r"^@register\s+(\w+)\((\w+)(?:,\s*(\w+))?\)((?:\s+\S+)*)$")
ON_RE = re.compile(r"^@on\s+(?:(constructor)\s+)?(\S+)\s+([ERP]+)$")
FUNCTION_RE = re.compile(r"^([A-Za-z_$][\w$]*)\s+((?:::)?(?:\w+::)*\w+)\s+(\d+)(?:\s+([ERP]+))?(?:\s+=>\s*(.+))?$")
ATTRIBUTES = {"E": "JSPROP_ENUMERATE", "R": "JSPROP_READONLY", "P": "JSPROP_PERMANENT"}
NAME_RE = re.compile(r"^[A-Za-z_$][\w$]*$")
NATIVE_RE = re.compile(r"^(?:\w+::)*\w+$")
CPP_NAME_RE = re.compile(r"^(?:::)?(?:[A-Za-z_]\w*::)*[A-Za-z_]\w*$")


def attributes(letters):
    return " | ".join(ATTRIBUTES[c] for c in "ERP" if c in letters)


class Target:
    def __init__(self, text, letters, register, where, error, constructor=False):
        self.text, self.letters, self.where, self.constructor = text, letters, where, constructor
        self.functions = []
        steps = text.split(".")
        if constructor and len(steps) > 1:
            raise error("%s: constructor takes a native class, not %r" % (where, text))
        if len(steps) == 1:
            if not NATIVE_RE.match(text):
                raise error("%s: not a class or an object path: %r" % (where, text))
            if text == register.object and not constructor:
                self.path = []
            else:
                self.path = None  # the prototype registered for the native class (or its constructor)
        else:
            if not register.object:
                raise error("%s: the path %s needs an object, and %s takes none" % (where, text, register.name))
            if steps[0] != register.object:
                raise error("%s: the path %s does not start at %s, the object %s takes" %
                            (where, text, register.object, register.name))
            for step in steps[1:]:
                if not NAME_RE.match(step):
                    raise error("%s: not a property name: %r" % (where, step))
            self.path = steps[1:]

    def lookup(self, step, helpers):
        """The object the lookup starts at, and the test that finds the target from it."""
        if self.path is None:
            if self.constructor:
                return "jsb::prototypeOf<%s>()" % self.text, "%s_constructor(cx, &on)" % helpers
            return "jsb::prototypeOf<%s>()" % self.text, "on"
        return self.text.split(".")[0], " && ".join(['%s(cx, &on, "%s")' % (step, s) for s in self.path]) or "on"

    def emit(self, helpers, report):
        start, test = self.lookup(helpers + "_step", helpers)
        out = ["    {", "        JS::RootedObject on(cx, %s);" % start,
               "        static const JSFunctionSpec functions[] = {"]
        for name, native, length, letters in self.functions:
            out.append('            JS_FN("%s", %s, %s, %s),' % (name, native, length, attributes(letters)))
        out.append("            JS_FS_END};")
        define = "JS_DefineFunctions(cx, on, functions)"
        if report:
            out.append("        if (%s && !%s) jsb_report_pending_exception(cx);" % (test, define))
        else:
            out.append("        if (%s) (void)%s;" % (test, define))
        out.append("    }")
        return out

    def emit_each(self, helpers):
        """One block a function: the object is looked up again, and a failure to find or define it reported."""
        start, test = self.lookup(helpers + "_step", helpers)
        test = "!on" if test == "on" else "!(%s)" % test if " && " in test else "!" + test
        out = []
        for name, native, length, letters in self.functions:
            out += ["    {", "        JS::RootedObject on(cx, %s);" % start,
                    '        if (%s || !JS_DefineFunction(cx, on, "%s", %s, %s, %s))' % (test, name, native, length,
                                                                                   attributes(letters)),
                    "            jsb_report_pending_exception(cx);", "    }"]
        return out


class Register:
    def __init__(self, m, where, error):
        self.name, self.cx, self.object, options = m.groups()
        self.where = where
        self.report = self.each = False
        self.first = None
        for option in options.split():
            key, _, value = option.partition("=")
            if option in ("report", "each"):
                setattr(self, option, True)
            elif key == "first" and value:
                if self.first:
                    raise error("%s: first= is given twice" % where)
                if not CPP_NAME_RE.match(value):
                    raise error("%s: first=%s is no C++ name" % (where, value))
                self.first = value
            else:
                raise error("%s: unknown option %r" % (where, option))
        self.targets = []

    def signature(self):
        params = "JSContext* %s" % self.cx
        if self.object:
            params += ", JS::HandleObject %s" % self.object
        return "void %s(%s)" % (self.name, params)

    def emit(self, helpers):
        out = [self.signature() + " {"]
        if self.object and all(t.path is None for t in self.targets):
            out.append("    (void)%s;" % self.object)
        if self.first:
            out.append("    %s(cx);" % self.first)
        for target in self.targets:
            out += target.emit_each(helpers) if self.each else target.emit(helpers, self.report)
        out.append("}")
        return out


def parse(path, error):
    name = os.path.basename(path)
    includes, registers = [], []
    register = target = None
    seen_registers, seen_natives, bodies = {}, {}, {}
    for where, line in table_lines(path, includes):
        if line.startswith("@register"):
            m = REGISTER_RE.match(line)
            if not m:
                raise error("%s: not a register line: %r" % (where, line))
            register = Register(m, where, error)
            if register.name in seen_registers:
                raise error("%s: %s is listed twice (first at %s)" %
                            (where, register.name, seen_registers[register.name]))
            seen_registers[register.name] = where
            registers.append(register)
            target = None
            continue
        if line.startswith("@on"):
            if not register:
                raise error("%s: an @on line before any @register line" % where)
            m = ON_RE.match(line)
            if not m:
                raise error("%s: not an @on line: %r" % (where, line))
            target = Target(m.group(2), m.group(3), register, where, error, constructor=bool(m.group(1)))
            for other in register.targets:
                if (other.text, other.constructor) == (target.text, target.constructor):
                    raise error("%s: %s is listed twice in %s (first at %s)" %
                                (where, target.text, register.name, other.where))
            register.targets.append(target)
            continue
        if not target:
            raise error("%s: a function before any @on line" % where)
        m = FUNCTION_RE.match(line)
        if not m:
            raise error("%s: not a function line: %r" % (where, line))
        script, native, length, letters, call = m.groups()
        if any(f[0] == script for f in target.functions):
            raise error("%s: %s is defined twice on %s" % (where, script, target.text))
        target.functions.append((script, native, length, letters or target.letters))
        seen_natives.setdefault(native, where)
        if call:
            if not native.lstrip(":").rpartition("::")[0]:
                raise error("%s: %s has a body but no namespace to write it in" % (where, native))
            if native in bodies:
                raise error("%s: %s has a body already (at %s)" % (where, native, bodies[native][1]))
            bodies[native] = (call, where)
    if not registers:
        raise error("%s: no @register lines" % name)
    for register in registers:
        if not register.targets:
            raise error("%s: %s defines nothing" % (register.where, register.name))
        for target in register.targets:
            if not target.functions:
                raise error("%s: no functions on %s" % (target.where, target.text))
    return includes, registers, list(seen_natives), bodies


def emit_bodies(source, bodies):
    """The natives a line gives a body, by namespace: each manual file defines the section of its namespace
    by defining JSB_PLACES_<NAMESPACE> and including this file after the helpers the bodies call."""
    out = ["// Generated by tools/bindgen from %s; never edited." % source]
    spaces = {}
    for native, (call, _) in bodies.items():
        space, plain = native.lstrip(":").rsplit("::", 1)
        spaces.setdefault(space, []).append((plain, call.replace("$name", '"%s"' % plain)))
    for space, natives in spaces.items():
        macro = "JSB_PLACES_" + space.replace("::", "_").upper()
        out += ["", "#ifdef " + macro, "#undef " + macro]
        for plain, call in natives:
            out += ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % plain, "    return %s;" % call, "}"]
        out.append("#endif")
    return "\n".join(out) + "\n"


def declare(names, signature):
    """Each name declared in its namespace: from talvik2d, or from the global one when it starts with ::."""
    inside, outside = [], []
    for name in names:
        *spaces, plain = name.lstrip(":").split("::")
        declaration = signature % plain
        for space in reversed(spaces):
            declaration = "namespace %s { %s }" % (space, declaration)
        (outside if name.startswith("::") else inside).append(declaration)
    return inside, outside


def generate(path, out_dir, write, error):
    includes, registers, natives, bodies = parse(path, error)
    stem = os.path.basename(path)[:-len(".places")]
    source = os.path.basename(path)
    # The helpers are file-local; unity batches share a file's static names, so they carry the module.
    helpers = "places_%s_%s" % (re.sub(r"\W", "_", os.path.basename(os.path.dirname(os.path.abspath(path)))), stem)
    inside, outside = declare(natives, "bool %s(JSContext* cx, unsigned argc, JS::Value* vp);")
    first_inside, first_outside = declare([r.first for r in registers if r.first], "void %s(JSContext* cx);")
    header = ["// Generated by tools/bindgen from %s; never edited." % source, "#pragma once", "",
              "#include <jsapi.h>", ""]
    if outside or first_outside:
        header += ["// Written by hand in manual/, in the global namespace."] + outside + first_outside + [""]
    header += ["namespace talvik2d {", "", "// Written by hand in manual/; defined where the table says."]
    header += inside + first_inside + [""]
    header.append("// Each defines its functions in table order; an object that is not there gets nothing.")
    header += [r.signature() + ";" for r in registers]
    header += ["", "} // namespace talvik2d", ""]
    lines = ["// Generated by tools/bindgen from %s; never edited." % source, '#include "%s_places.hpp"' % stem, ""]
    lines += ["#include %s" % inc for inc in includes]
    lines += ['#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"',
              '#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"', "", "namespace talvik2d {", ""]
    targets = [t for r in registers for t in r.targets]
    if any(t.path for t in targets):
        lines += ["// One step along an object path: false when the property is missing or no object.",
                  "static bool %s_step(JSContext* cx, JS::MutableHandleObject on, const char* name) {" % helpers,
                  "    JS::RootedValue value(cx);",
                  "    if (!JS_GetProperty(cx, on, name, &value) || !value.isObject()) return false;",
                  "    on.set(&value.toObject());", "    return true;", "}", ""]
    if any(t.constructor for t in targets):
        lines += ["// A prototype's constructor: false when there is none; a failed lookup is no report.",
                  "static bool %s_constructor(JSContext* cx, JS::MutableHandleObject on) {" % helpers,
                  "    if (!on) return false;", "    JS::RootedValue value(cx);",
                  '    if (!JS_GetProperty(cx, on, "constructor", &value) || !value.isObject()) {',
                  "        JS_ClearPendingException(cx);", "        return false;", "    }",
                  "    on.set(&value.toObject());", "    return true;", "}", ""]
    for register in registers:
        lines += register.emit(helpers) + [""]
    lines += ["} // namespace talvik2d", ""]
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "%s_places.cpp" % stem), "\n".join(lines))
    write(os.path.join(out_dir, "%s_places.hpp" % stem), "\n".join(header))
    write(os.path.join(out_dir, "%s_places.inc" % stem), emit_bodies(source, bodies))
    return "%s_places.cpp" % stem


# ---- record tables (*.records) ----
#
# Number records as plain script objects: `@keys` names a key set (one array, so records a writer made are
# read back through the same layout), `read` lines make jsval_to_<name>, `write` lines <name>_to_jsval.

KEYS_RE = re.compile(r"^@keys\s+(\w+)((?:\s+\w+)+)$")
READ_RE = re.compile(r"^read\s+(\w+)\s+(\w+)\s+(\w+)\s+(accept|reject)\s*=>\s*(.+)$")
WRITE_RE = re.compile(r"^write\s+(\w+)\s+(\w+)\s+(\w+)\s+(numbers|integers)\s*=>\s*(.+)$")


def parse_records(path, error):
    includes, keys, reads, writes = [], {}, [], []
    seen = {}
    for where, line in table_lines(path, includes):
        m = KEYS_RE.match(line)
        if m:
            if m.group(1) in keys:
                raise error("%s: the key set %s is listed twice" % (where, m.group(1)))
            keys[m.group(1)] = m.group(2).split()
            continue
        m = READ_RE.match(line) or WRITE_RE.match(line)
        if not m:
            raise error("%s: not a keys, read or write line: %r" % (where, line))
        kind = line.split()[0]
        name, cpp, keyset, rule, expression = m.groups()
        if keyset not in keys:
            raise error("%s: no key set %s" % (where, keyset))
        if (kind, name) in seen:
            raise error("%s: %s %s is listed twice (first at %s)" % (where, kind, name, seen[(kind, name)]))
        seen[(kind, name)] = where
        count = len(keys[keyset])
        if kind == "read":
            used = [int(n) for n in re.findall(r"\$(\d+)", expression)]
            if any(n >= count for n in used):
                raise error("%s: the expression names $%d of %d keys" % (where, max(used), count))
            reads.append((name, cpp, keyset, rule, re.sub(r"\$(\d+)", r"n[\1]", expression)))
        else:
            # A value may hold commas inside parentheses: split at the top-level ones.
            depth, parts, current = 0, [], ""
            for ch in expression:
                depth += ch == "("
                depth -= ch == ")"
                if ch == "," and depth == 0:
                    parts.append(current.strip())
                    current = ""
                else:
                    current += ch
            parts.append(current.strip())
            values = parts
            if len(values) != count:
                raise error("%s: %d values for the %d keys of %s" % (where, len(values), count, keyset))
            writes.append((name, cpp, keyset, rule, values))
    if not reads and not writes:
        raise error("%s: no read or write lines" % os.path.basename(path))
    return includes, keys, reads, writes


def generate_records(path, out_dir, write, error):
    includes, keys, reads, writes = parse_records(path, error)
    stem = os.path.basename(path)[:-len(".records")]
    lines = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(path), ""]
    lines += ["#include %s" % inc for inc in includes]
    lines += ["", "namespace talvik2d {", "", "namespace {", ""]
    used = {r[2] for r in reads} | {w[2] for w in writes}
    for name, names in keys.items():
        if name in used:
            lines.append("const JSBKey records_%s_%s[] = {%s};" % (stem, name, ", ".join("JSBKey::" + k for k in names)))
    lines += ["", "} // namespace", ""]
    for name, cpp, keyset, rule, statement in reads:
        lines += ["bool jsval_to_%s(JSContext* cx, JS::HandleValue v, %s* out) {" % (name, cpp),
                  "    return jsbrecords::readRecord(cx, v, records_%s_%s, jsbrecords::NaNRule::%s, [out](const double* n) {"
                  % (stem, keyset, rule.title()),
                  "        using namespace jsbrecords;", "        %s;" % statement, "    });", "}", ""]
    for name, cpp, keyset, rule, values in writes:
        lines += ["JS::Value %s_to_jsval(JSContext* cx, const %s& v) {" % (name, cpp),
                  "    const double n[] = {%s};" % ", ".join(values),
                  "    return jsbrecords::numbersObject(cx, records_%s_%s, n, %s);" % (stem, keyset,
                                                                          "true" if rule == "integers" else "false"),
                  "}", ""]
    lines += ["} // namespace talvik2d", ""]
    # The declarations, in table order; the header that names the record types includes them.
    header = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(path), "#pragma once", "",
              "namespace talvik2d {", ""]
    header += ["bool jsval_to_%s(JSContext* cx, JS::HandleValue v, %s* out);" % r[:2] for r in reads]
    header += ["JS::Value %s_to_jsval(JSContext* cx, const %s& v);" % w[:2] for w in writes]
    header += ["", "} // namespace talvik2d", ""]
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "%s_records.cpp" % stem), "\n".join(lines))
    write(os.path.join(out_dir, "%s_records.hpp" % stem), "\n".join(header))
    return "%s_records.cpp" % stem
