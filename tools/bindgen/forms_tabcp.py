"""After-module tables: functions written by hand that a module defines once its classes exist.

A binding module's folder may hold `*.after` tables (see FORMAT.md, "After-module tables"). Each line says
where one hand-written native goes (a class the namespace holds, the namespace object, a registered
prototype or its constructor), under which name, length and flags; the generator writes the module's
function that defines them, in table order, into `<stem>_after.cpp`.
"""
import os
import re

HEAD_RE = re.compile(r"^@after(?:\s+(.*))?$")
LINE_RE = re.compile(r"^(class|object|prototype|constructor)\s+(\S+)\s+(\w+):(\d+)\s+((?:::)?[\w:]+)"
                     r"(?:\s+\{(\w+)\})?$")
FLAGS = {None: "JSPROP_READONLY | JSPROP_PERMANENT", "enumerable": "JSPROP_ENUMERATE | JSPROP_PERMANENT"}
NAME_RE = re.compile(r"^(?:::)?\w+(?:::\w+)*$|^::$")
TARGET_RE = {"class": re.compile(r"^(\w+)\.(\w+)$"), "object": re.compile(r"^(\w+)$"),
             "prototype": re.compile(r"^(?:::)?\w+(?:::\w+)*$"), "constructor": re.compile(r"^(?:::)?\w+(?:::\w+)*$")}


def qualified(name, natives):
    """The name from the global namespace: as written when it has a namespace, else in `natives`."""
    if "::" in name:
        return name if name.startswith("::") else "::" + name
    return "::%s::%s" % (natives, name) if natives else "::" + name


def parse(path, error):
    source = os.path.basename(path)
    head, includes, lines = None, [], []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = "%s:%d" % (source, number)
            line = raw.strip() if raw.lstrip().startswith("@include") else raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("@include"):
                includes.append(line.split(None, 1)[1])
                continue
            m = HEAD_RE.match(line)
            if m:
                if head is not None:
                    raise error("%s: a second @after line" % where)
                head = {}
                for item in (m.group(1) or "").split():
                    key, _, value = item.partition("=")
                    if key not in ("register", "natives", "first") or not value:
                        raise error("%s: unknown @after key %r" % (where, item))
                    if not NAME_RE.match(value):
                        raise error("%s: %s=%s is no C++ name" % (where, key, value))
                    head[key] = value
                if "register" not in head:
                    raise error("%s: @after without register=" % where)
                continue
            if head is None:
                raise error("%s: a line before the @after line" % where)
            m = LINE_RE.match(line)
            if not m:
                raise error("%s: not a function line: %r" % (where, line))
            kind, target, name, length, native, flag = m.groups()
            if not TARGET_RE[kind].match(target):
                raise error("%s: %s takes %s, not %r" % (where, kind, {
                    "class": "<namespace>.<Class>", "object": "a namespace",
                    "prototype": "a native class", "constructor": "a native class"}[kind], target))
            if flag not in FLAGS:
                raise error("%s: unknown flag {%s}" % (where, flag))
            for other in lines:
                if other["place"] == (kind, target) and other["name"] == name:
                    raise error("%s: %s %s %s is listed twice (first at %s)" % (where, kind, target, name,
                                                                                other["where"]))
            lines.append({"place": (kind, target), "name": name, "length": int(length), "native": native,
                          "flags": FLAGS[flag], "where": where})
    if head is None:
        raise error("%s: no @after line" % source)
    if not lines:
        raise error("%s: no functions" % source)
    return head, includes, lines


def declarations(names, signature):
    """One declaration a name, each in its namespace, in first-use order."""
    out = []
    for name in names:
        space, _, base = name[2:].rpartition("::")
        text = signature % base
        out.append("namespace %s { %s }" % (space, text) if space else text)
    return out


def target(kind, where):
    if kind == "class":
        ns, cls = where.split(".")
        return 'onClass(cx, global, "%s", "%s")' % (ns, cls)
    if kind == "object":
        return 'onNamespace(cx, global, "%s")' % where
    prototype = "talvik2d::jsb::prototypeOf<%s>()" % (where if "::" in where else "talvik2d::" + where)
    return prototype if kind == "prototype" else "constructorOf(cx, %s)" % prototype


HELPERS = """// The object a line's functions go on; null when there is none.
JSObject* onNamespace(JSContext* cx, JS::HandleObject global, const char* ns) {
    JS::RootedObject object(cx);
    return talvik2d::jsb::namespaceObject(cx, global, ns, &object) ? object.get() : nullptr;
}

JSObject* onClass(JSContext* cx, JS::HandleObject global, const char* ns, const char* name) {
    JS::RootedObject holder(cx, onNamespace(cx, global, ns));
    JS::RootedValue value(cx);
    if (!holder || !JS_GetProperty(cx, holder, name, &value) || !value.isObject()) return nullptr;
    return &value.toObject();
}

JSObject* constructorOf(JSContext* cx, JSObject* proto) {
    if (!proto) return nullptr;
    JS::RootedObject p(cx, proto);
    JS::RootedValue ctor(cx);
    if (!JS_GetProperty(cx, p, "constructor", &ctor) || !ctor.isObject()) {
        JS_ClearPendingException(cx);
        return nullptr;
    }
    return &ctor.toObject();
}

// One function on its object; a missing object is skipped, a failure to find or define reported (nothing is
// left pending for the next registrar), and the next line goes on.
void define(JSContext* cx, JSObject* on, const char* name, JSNative native, unsigned length, unsigned flags) {
    JS::RootedObject object(cx, on);
    if (!object || !JS_DefineFunction(cx, object, name, native, length, flags))
        talvik2d::jsb_report_pending_exception(cx);
}"""


def generate(path, out_dir, write, error):
    head, includes, lines = parse(path, error)
    stem = os.path.basename(path)[:-6]
    folder = os.path.basename(os.path.dirname(os.path.abspath(path)))
    helpers = re.sub(r"\W", "_", "after_%s_%s" % (folder, stem))
    natives = head.get("natives", "talvik2d")
    natives = "" if natives == "::" else natives.lstrip(":")
    used = []
    for line in lines:
        line["native"] = qualified(line["native"], natives)
        if line["native"] not in used:
            used.append(line["native"])
    register = qualified(head["register"], "talvik2d")
    out = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(path), "#include <jsapi.h>", "",
           '#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"',
           '#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"']
    out += ["#include %s" % inc for inc in includes]
    out += [""] + declarations(used, "bool %s(JSContext* cx, unsigned argc, JS::Value* vp);")
    if "first" in head:
        out += declarations([qualified(head["first"], natives)], "void %s(JSContext* cx);")
    out += declarations([register], "void %s(JSContext* cx, JS::HandleObject global);")
    out += ["", "// Named for the module: the scripting sources are compiled in unity batches.",
            "namespace %s {" % helpers, "", HELPERS, "", "} // namespace %s" % helpers, "",
            "// The functions of %s, in its order, once the module's classes exist." % os.path.basename(path),
            "void %s(JSContext* cx, JS::HandleObject global) {" % register[2:],
            "    using namespace %s;" % helpers]
    if all(line["place"][0] in ("prototype", "constructor") for line in lines):
        out.append("    (void)global;")
    if "first" in head:
        out.append("    %s(cx);" % qualified(head["first"], natives))
    for line in lines:
        out.append('    define(cx, %s, "%s", %s, %d, %s);' % (target(*line["place"]), line["name"], line["native"],
                                                            line["length"], line["flags"]))
    out += ["}", ""]
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "%s_after.cpp" % stem), "\n".join(out))
    return "%s_after.cpp" % stem


def generate_all(table_dir, out_dir, write, error):
    """Every `*.after` table of a module's folder, in name order."""
    return [generate(os.path.join(table_dir, n), out_dir, write, error)
            for n in sorted(os.listdir(table_dir)) if n.endswith(".after")]
