#!/usr/bin/env python3
"""Turns the binding tables of one module into C++ for the script host.

Usage: bindgen.py <table folder> <output folder>

The folder holds an ORDER file (the module line, then one class per line in registration order; lines
starting with '#' are classes not bound yet or comments) and any number of .bind tables. Output: one .cpp per
table, <module>_register.cpp, <module>_auto.hpp and <module>.manifest.json. Every behaviour lives in the
runtime header (jsb_runtime.hpp); the output only names functions, conversions and calls.

Exit status 1 with a "file:line: message" on anything not understood.
"""

import json
import os
import re
import sys

SCALARS = {
    "bool": "bool",
    "int": "int",
    "uint": "unsigned int",
    "u16": "uint16_t",
    "ssize": "ssize_t",
    "long": "long",
    "float": "float",
    "double": "double",
    "string": "std::string",
    "ulong": "unsigned long",
}
STRUCTS = {
    "Vec2": "talvik2d::Vec2",
    "Vec3": "talvik2d::Vec3",
    "Vec4": "talvik2d::Vec4",
    "Size": "talvik2d::Size",
    "Rect": "talvik2d::Rect",
    "Color3B": "talvik2d::Rgb8Color",
    "Color4B": "talvik2d::Rgba8Color",
    "Color4F": "talvik2d::RgbaFloatColor",
    "Mat4": "talvik2d::Mat4",
    "Quaternion": "talvik2d::Quaternion",
    "AffineTransform": "talvik2d::AffineTransform",
    "BlendFunc": "talvik2d::BlendFunc",
    "Acceleration": "talvik2d::Acceleration",
    "FontDefinition": "talvik2d::FontDefinition",
    "Value": "talvik2d::Value",
    "ValueMap": "talvik2d::ValueMap",
    "ValueVector": "talvik2d::ValueVector",
    "ValueMapIntKey": "talvik2d::IntKeyValueMap",
    "strings": "std::vector<std::string>",
    "ints": "std::vector<int>",
    "Vec2s": "std::vector<talvik2d::Vec2>",
    "FontDefinition": "talvik2d::FontDefinition",
    "ResourceData": "talvik2d::ui::ResourceData",
}
# Arguments that a number other than NaN converts to without running script code or failing.
NUMBER_KINDS = ("float", "double")
# Results a getter of no arguments hands back as a plain value, without failing.
NUMBER_RESULTS = ("bool", "int", "uint", "float", "double")
# A point whose coordinates may be NaN (both directions); the point conversion of Vec2 refuses NaN.
POINT = {"Point": "talvik2d::jsb::Point"}
# Native C strings (null crosses as null) and a long given to scripts as its decimal text.
TEXT_KINDS = {"cstring": "talvik2d::jsb::CString", "decimal": "talvik2d::jsb::Decimal"}
# Results only: a native object of no script class, which scripts see as a fresh empty object (null for none),
# and a script value the expression makes itself.
OPAQUE = "opaque"
VALUE = "value"
RESULT_ONLY = ("decimal", OPAQUE, VALUE)
# Destinations a native fills through a pointer: the binding owns the value, the script gets the result only.
SCRATCH = {
    "Vec3": "talvik2d::jsb::Scratch<talvik2d::Vec3>",
    "Vec4": "talvik2d::jsb::Scratch<talvik2d::Vec4>",
    "Mat4": "talvik2d::jsb::Scratch<talvik2d::Mat4>",
    "Quaternion": "talvik2d::jsb::Scratch<talvik2d::Quaternion>",
    "Vec2[]": "talvik2d::jsb::ScratchPoints",
}
VARIANTS = ("extendable", "constructible", "refusing", "unavailable")
CLASS_OPTIONS = ("nonref", "+extend", "-extend")
FLAG_KEYS = ("len", "counted", "uncounted", "result", "custom", "owner", "static", "lifecycle", "require", "bare")
LIFECYCLE = ("NodeOnEnter", "NodeOnExit", "NodeOnEnterTransitionDidFinish", "NodeOnExitTransitionDidStart",
             "NodeCleanup", "ActionUpdate")
IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
# Fields of plain records as accessor properties: the runtime template each kind reads and assigns with.
FIELD_KINDS = {"float": "FloatField", "int": "IndexField", "bool": "TruthField", "string": "TextField",
               "strings": "TextsField", "objects": "ObjectsField", "objectmap": "ObjectMapField",
               "points": "PointsField"}


class TableError(Exception):
    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message))


class Param:
    def __init__(self, kind, name, default):
        self.kind = kind
        self.name = name
        self.default = default


class Form:
    def __init__(self, params, result, expr, where):
        self.params = params
        self.result = result
        self.expr = expr
        self.where = where
        self.require = None

    def counts(self):
        required = sum(1 for p in self.params if p.default is None)
        return range(required, len(self.params) + 1)


class Function:
    def __init__(self, script, native, static, where):
        self.script = script
        self.native = native
        self.static = static
        self.forms = []
        self.flags = {}
        self.where = where


class BoundClass:
    def __init__(self, native, script, parent, where, table):
        # A class outside the engine's namespace is named with its own ("Audio::Engine"); ORDER, the
        # binding names and "_className" use the last part.
        self.cpp = "::" + native if "::" in native else "talvik2d::" + native
        native = native.split("::")[-1]
        self.native = native
        self.script = script
        self.parent = parent
        self.where = where
        self.table = table
        self.variant = None
        self.options = set()
        self.construct = []
        # Fixed C++ arguments of the native constructor (construct(=> ...)), and the name the ctor's
        # "Error processing arguments" carries when it differs from the binding's.
        self.construct_fixed = None
        self.construct_expr = None
        self.ctor_report = None
        self.construct_forms = []
        self.functions = []
        # (script property, native field, kind) in definition order; kind "custom" is written by hand.
        self.fields = []


def split_top(text, sep):
    """Splits at sep outside brackets and quotes."""
    parts, depth, quote, current = [], 0, None, ""
    for ch in text:
        if quote:
            current += ch
            if ch == quote:
                quote = None
            continue
        if ch in "\"'":
            quote = ch
        elif ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current)
    return [p.strip() for p in parts]


def check_kind(kind, where):
    """Validates a type token; returns it normalised."""
    kind = kind.strip()
    if kind in SCALARS or kind in STRUCTS or kind in TEXT_KINDS or kind in POINT or kind in ("noscript", OPAQUE, VALUE):
        return kind
    if re.fullmatch(r"scratch<(%s)>" % "|".join(re.escape(k) for k in SCRATCH), kind):
        return kind
    m = re.fullmatch(r"int\[(-?\d+)\.\.(-?\d+)\]", kind)
    if m:
        return kind
    m = re.fullmatch(r"enum<(%s(?:::%s)*)>" % (IDENT, IDENT), kind)
    if m:
        return kind
    # A leading "::" names a class outside the engine's namespace.
    m = re.fullmatch(r"((?:::)?%s(?:::%s)*)\*(!?)" % (IDENT, IDENT), kind)
    if m:
        return kind
    m = re.fullmatch(r"Vector<((?:::)?%s(?:::%s)*)\*>" % (IDENT, IDENT), kind)
    if m:
        return kind
    m = re.fullmatch(r"Items<((?:::)?%s(?:::%s)*)\*>" % (IDENT, IDENT), kind)
    if m:
        return kind
    m = re.fullmatch(r"unbound<((?:::)?%s(?:::%s)*)>" % (IDENT, IDENT), kind)
    if m:
        return kind
    # A plain record read by a hand-written fromScript(cx, value, T*) of the engine's namespace.
    m = re.fullmatch(r"record<((?:::)?%s(?:::%s)*)>" % (IDENT, IDENT), kind)
    if m:
        return kind
    # An object that implements an interface (a class of no script binding of its own).
    m = re.fullmatch(r"iface<((?:::)?%s(?:::%s)*)>" % (IDENT, IDENT), kind)
    if m:
        return kind
    m = re.fullmatch(r"fn!?<(void|bool)\((.*)\)>", kind)
    if m:
        for a in split_top(m.group(2), ","):
            if not re.fullmatch(r"sender<(%s(?:::%s)*)>" % (IDENT, IDENT), a.strip()):
                check_kind(a, where)
        return kind
    raise TableError(where, "unknown type '%s'" % kind)


def parse_params(text, where):
    params = []
    for piece in split_top(text, ","):
        default = None
        if "=" in piece:
            piece, default = [s.strip() for s in piece.split("=", 1)]
            if not default:
                raise TableError(where, "empty default value")
        m = re.fullmatch(r"(.+?)\s+(%s)" % IDENT, piece)
        if not m:
            raise TableError(where, "parameter '%s' needs a type and a name" % piece)
        if default is None and params and params[-1].default is not None:
            raise TableError(where, "parameter '%s' without a default after one with a default" % m.group(2))
        kind = check_kind(m.group(1), where)
        if kind in RESULT_ONLY:
            raise TableError(where, "%s is a result kind" % kind)
        params.append(Param(kind, m.group(2), default))
    return params


def parse_flags(text, where):
    flags = {}
    for item in split_top(text, ","):
        key, _, value = item.partition("=")
        key = key.strip()
        if key not in FLAG_KEYS:
            raise TableError(where, "unknown flag '%s'" % key)
        flags[key] = value.strip() or True
    if "result" in flags and flags["result"] not in ("new", "getornew", "owned"):
        raise TableError(where, "result must be new, getornew or owned")
    if "owner" in flags and flags["owner"] != "result":
        raise TableError(where, "owner must be result")
    if "lifecycle" in flags and flags["lifecycle"] not in LIFECYCLE:
        raise TableError(where, "lifecycle must be one of %s" % ", ".join(LIFECYCLE))
    if "len" in flags and not str(flags["len"]).isdigit():
        raise TableError(where, "len must be a number")
    return flags


FORM_RE = re.compile(r"\((?P<params>.*?)\)\s*(?:->\s*(?P<result>[^{=]+?))?\s*(?:\{(?P<flags>[^}]*)\})?\s*(?:=>\s*(?P<expr>.+))?$")


def parse_form(text, where):
    m = FORM_RE.fullmatch(text.strip())
    if not m:
        raise TableError(where, "cannot read '%s'" % text)
    result = m.group("result")
    if result is not None:
        result = check_kind(result, where)
        if result.startswith("record<"):
            raise TableError(where, "%s is an argument kind" % result)
    form = Form(parse_params(m.group("params"), where), result, m.group("expr"), where)
    return form, parse_flags(m.group("flags") or "", where)


def parse_table(path):
    classes, includes = [], []
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        line = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("@include") else raw.rstrip()
        if not line.strip():
            continue
        text = line.strip()
        if text.startswith("@include"):
            m = re.fullmatch(r'@include\s+"([^"]+)"', text)
            if not m:
                raise TableError(where, "bad include")
            includes.append(m.group(1))
            continue
        m = re.fullmatch(r"class\s+(%s(?:::%s)*)(?:\s+as\s+(%s))?(?:\s*:\s*(%s))?" % (IDENT, IDENT, IDENT, IDENT),
                         text)
        if m:
            current = BoundClass(m.group(1), m.group(2) or m.group(1).split("::")[-1], m.group(3), where, path)
            classes.append(current)
            continue
        if current is None:
            raise TableError(where, "'%s' outside a class" % text)
        if not raw.startswith("  "):
            raise TableError(where, "class members are indented")
        if text.startswith("variant "):
            words = text.split()[1:]
            if not words or words[0] not in VARIANTS:
                raise TableError(where, "variant must be one of %s" % ", ".join(VARIANTS))
            current.variant = words[0]
            for w in words[1:]:
                if w not in CLASS_OPTIONS:
                    raise TableError(where, "unknown class option '%s'" % w)
                current.options.add(w)
            continue
        if text.startswith("construct"):
            m = re.fullmatch(r"construct\s*\((.*?)\)\s*(?:\{([^}]*)\})?\s*(?:=>\s*(.+))?", text)
            if not m:
                raise TableError(where, "bad construct line")
            inner = m.group(1).strip()
            if inner.startswith("=>"):
                # Fixed C++ arguments of the native constructor: scripts give none.
                current.construct_fixed = inner[2:].strip()
                if not current.construct_fixed:
                    raise TableError(where, "empty fixed constructor arguments")
            else:
                params = parse_params(inner, where)
                # Further construct lines are more forms, chosen by the argument count.
                if not current.construct_forms:
                    current.construct = params
                current.construct_forms.append(params)
            if m.group(3):
                # The native constructor's arguments made from the converted ones ($0, $1, ...).
                if inner.startswith("=>") or len(current.construct_forms) > 1:
                    raise TableError(where, "construct(...) => only on a single form with parameters")
                current.construct_expr = m.group(3).strip()
            for item in split_top(m.group(2) or "", ","):
                key, _, value = item.partition("=")
                if key.strip() != "ctorreport" or not re.fullmatch(IDENT, value.strip()):
                    raise TableError(where, "construct takes only {ctorreport=<name>}")
                current.ctor_report = value.strip()
            continue
        if text.startswith("field "):
            m = re.fullmatch(r"field\s+(%s)(?:=(%s))?\s+(\w+)" % (IDENT, IDENT), text)
            if not m:
                raise TableError(where, "bad field line")
            kind = m.group(3)
            if kind not in FIELD_KINDS and kind != "custom":
                raise TableError(where, "field kind must be one of %s or custom" % ", ".join(FIELD_KINDS))
            if any(f[0] == m.group(1) for f in current.fields):
                raise TableError(where, "field '%s' bound twice" % m.group(1))
            current.fields.append((m.group(1), m.group(2) or m.group(1), kind))
            continue
        if text.startswith("|"):
            if not current.functions:
                raise TableError(where, "overload form without a function")
            form, flags = parse_form(text[1:], where)
            form.require = flags.pop("require", None)
            if flags:
                raise TableError(where, "flags go on the first form (each form may have its own require)")
            current.functions[-1].forms.append(form)
            continue
        m = re.fullmatch(r"(static\s+)?(%s)(?:=(%s))?\s*(\(.*)" % (IDENT, IDENT), text)
        if not m:
            raise TableError(where, "cannot read '%s'" % text)
        fn = Function(m.group(2), m.group(3) or m.group(2), bool(m.group(1)), where)
        form, fn.flags = parse_form(m.group(4), where)
        form.require = fn.flags.pop("require", None)
        fn.forms.append(form)
        if fn.script == "ctor":
            raise TableError(where, "ctor is derived from the variant")
        for other in current.functions:
            if other.script == fn.script and other.static == fn.static:
                raise TableError(where, "'%s' bound twice" % fn.script)
        current.functions.append(fn)
    for c in classes:
        if c.variant is None:
            raise TableError(c.where, "class %s has no variant" % c.native)
        if (c.construct or c.construct_fixed) and c.variant not in ("extendable", "constructible"):
            raise TableError(c.where, "construct() only for constructible classes")
        if c.ctor_report and not (c.variant == "extendable" and c.construct):
            raise TableError(c.where, "ctorreport needs a ctor that converts arguments")
    return includes, classes


def parse_order(path):
    module, entries = None, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f.read().split("\n"), 1):
            where = "%s:%d" % (path, number)
            text = raw.strip()
            if not text or text.startswith("#"):
                continue
            if text.startswith("@module"):
                module = parse_module(text, where)
                continue
            if not re.fullmatch(IDENT, text):
                raise TableError(where, "ORDER lines name one native class, not '%s'" % text)
            entries.append((text, where))
    if module is None:
        raise TableError(path, "no @module line")
    return module, entries


def parse_module(text, where):
    words = split_top(text, " ")
    module = {"name": None}
    for w in words[1:]:
        if "=" not in w:
            if module["name"]:
                raise TableError(where, "unexpected '%s'" % w)
            module["name"] = w
            continue
        key, value = w.split("=", 1)
        module[key] = value.strip('"')
    for key in ("name", "ns", "prefix", "register", "logsource"):
        if not module.get(key):
            raise TableError(where, "@module needs %s" % key)
    return module


def bound_elsewhere(module, table_dir):
    """The classes bound by the modules this one's parents may come from (uses=core,...): their ORDER lines."""
    bound = {}
    for other in filter(None, module.get("uses", "").split(",")):
        _, entries = parse_order(os.path.join(os.path.dirname(os.path.abspath(table_dir)), other, "ORDER"))
        for native, _ in entries:
            bound.setdefault(native, other)
    return bound


def check_order(classes, entries, elsewhere=None):
    elsewhere = elsewhere or {}
    by_native = {}
    for c in classes:
        if c.native in by_native:
            raise TableError(c.where, "class %s defined twice (also %s)" % (c.native, by_native[c.native].where))
        by_native[c.native] = c
    position = {}
    for native, where in entries:
        if native in position:
            raise TableError(where, "class %s listed twice in ORDER" % native)
        if native not in by_native:
            raise TableError(where, "ORDER names %s, which no table defines" % native)
        position[native] = len(position)
    for c in classes:
        if c.native not in position:
            raise TableError(c.where, "class %s is missing from ORDER" % c.native)
        c.parent_cpp = None
        if c.parent and c.parent not in by_native:
            # A parent of another module registers before this one (the shell's module order).
            if c.parent not in elsewhere:
                raise TableError(c.where, "parent %s of %s is not bound" % (c.parent, c.native))
            c.parent_cpp = "talvik2d::" + c.parent
        elif c.parent:
            c.parent_cpp = by_native[c.parent].cpp
            if position[c.parent] > position[c.native]:
                raise TableError(c.where, "parent %s is registered after its child %s" % (c.parent, c.native))
    return [by_native[n] for n, _ in entries]


# ---- C++ emission -------------------------------------------------------------------------------------


def cpp_type(kind, cls=None):
    if kind in SCALARS:
        return SCALARS[kind]
    if kind in STRUCTS:
        return STRUCTS[kind]
    if kind == "noscript":
        return "talvik2d::jsb::NoScript"
    if kind in TEXT_KINDS:
        return TEXT_KINDS[kind]
    if kind in POINT:
        return POINT[kind]
    m = re.fullmatch(r"scratch<(.+)>", kind)
    if m:
        return SCRATCH[m.group(1)]
    m = re.fullmatch(r"unbound<(.+)>", kind)
    if m:
        name = m.group(1) if m.group(1).startswith("::") else "talvik2d::" + m.group(1)
        return "talvik2d::jsb::Unbound<%s>" % name
    m = re.fullmatch(r"iface<(.+)>", kind)
    if m:
        name = m.group(1) if m.group(1).startswith("::") else "talvik2d::" + m.group(1)
        return "talvik2d::jsb::Interface<%s>" % name
    m = re.fullmatch(r"record<(.+)>", kind)
    if m:
        return m.group(1) if m.group(1).startswith("::") else "talvik2d::" + m.group(1)
    m = re.fullmatch(r"int\[(-?\d+)\.\.(-?\d+)\]", kind)
    if m:
        return "talvik2d::jsb::Ranged<%s, %s>" % (m.group(1), m.group(2))
    m = re.fullmatch(r"enum<(.+)>", kind)
    if m:
        return "talvik2d::jsb::Enum<talvik2d::%s>" % m.group(1)
    m = re.fullmatch(r"(.+)\*(!?)", kind)
    if m and not kind.startswith(("fn<", "fn!<", "Vector<", "Items<")):
        name = m.group(1) if m.group(1).startswith("::") else "talvik2d::" + m.group(1)
        if m.group(2):
            return "talvik2d::jsb::NotNull<%s>" % name
        return "%s*" % name
    m = re.fullmatch(r"Vector<(.+)\*>", kind)
    if m:
        name = m.group(1) if m.group(1).startswith("::") else "talvik2d::" + m.group(1)
        return "talvik2d::Vector<%s*>" % name
    m = re.fullmatch(r"Items<(.+)\*>", kind)
    if m:
        name = m.group(1) if m.group(1).startswith("::") else "talvik2d::" + m.group(1)
        return "talvik2d::jsb::Items<%s>" % name
    m = re.fullmatch(r"fn(!?)<(void|bool)\((.*)\)>", kind)
    if m:
        args = ", ".join(callback_type(a) for a in split_top(m.group(3), ","))
        return "talvik2d::jsb::%s<%s(%s)>" % ("RefusingFn" if m.group(1) else "Fn", m.group(2), args)
    raise AssertionError(kind)


def callback_type(kind):
    """A parameter of a native callback: the native's own type (enumerations as themselves)."""
    kind = kind.strip()
    m = re.fullmatch(r"enum<(.+)>", kind)
    if m:
        return "talvik2d::%s" % m.group(1)
    # A sender declared as Ref: one without a script object gets the fallback class's when it is one.
    m = re.fullmatch(r"sender<(.+)>", kind)
    if m:
        return "talvik2d::jsb::Sender<talvik2d::%s>" % m.group(1)
    return cpp_type(kind)


def substitute(cls, form, nargs, text):
    args = ["a%d.get()" % i for i in range(nargs)]
    for p in form.params[nargs:]:
        args.append(p.default)
    for i in reversed(range(len(form.params))):
        text = text.replace("$%d" % i, args[i])
    return text.replace("$self", "self").replace("$class", cls.cpp)


def call_expr(cls, fn, form, nargs):
    args = ["a%d.get()" % i for i in range(nargs)]
    for p in form.params[nargs:]:
        args.append(p.default)
    if form.expr:
        return substitute(cls, form, nargs, form.expr)
    target = ("%s::" % cls.cpp) if fn.static else "self->"
    return "%s%s(%s)" % (target, fn.native, ", ".join(args))


def root_name(result):
    """The name a new object's root carries: the native class, qualified as C++ names it."""
    name = result.rstrip("*!")
    return name.lstrip(":") if name.startswith("::") else "talvik2d::" + name


def result_call(fn, form, expr):
    if form.result is None:
        return "%s;\n%sreturn c.done();" % (expr, "{indent}")
    service = fn.flags.get("result")
    if service is None:
        is_creator = fn.static and fn.native.startswith("create") and len(fn.forms) == 1
        service = "new" if is_creator and form.result.endswith("*") else "getornew"
    if form.result.endswith("*") or form.result.endswith("*!"):
        if service == "new":
            return 'return c.retNew(%s, "%s");' % (expr, root_name(form.result))
        if service == "owned":
            return "return c.retOwned(%s);" % expr
        return "return c.ret(%s);" % expr
    if form.result in SCALARS:
        return "return c.ret(talvik2d::jsb::resultAs<%s>(%s));" % (cpp_type(form.result), expr)
    if form.result == "cstring":
        return "return c.ret(talvik2d::jsb::CString::of(%s));" % expr
    if form.result == "decimal":
        return "return c.ret(talvik2d::jsb::Decimal{static_cast<long>(%s)});" % expr
    if form.result == OPAQUE:
        return "return talvik2d::jsb::retOpaque(c, %s);" % expr
    if form.result == VALUE:
        if not form.expr:
            raise TableError(form.where, "a value result is made by the form's expression")
        return "return talvik2d::jsb::retValue(c, %s);" % expr
    if form.result.startswith("scratch<"):
        raise TableError(form.where, "scratch<...> is an argument kind")
    return "return c.ret(%s);" % expr


class Emitter:
    def __init__(self, module):
        self.module = module
        self.lines = []

    def emit(self, text=""):
        self.lines.extend(text.split("\n"))

    def binding(self, cls, name):
        return "%s_%s_%s" % (self.module["prefix"], cls.native, name)

    def convert_block(self, form, nargs, indent, quiet):
        out = []
        for i in range(nargs):
            out.append("%stalvik2d::jsb::Arg<%s> a%d;" % (indent, cpp_type(form.params[i].kind), i))
        names = ", ".join("a%d" % i for i in range(nargs))
        return out, names

    def function(self, cls, fn):
        name = self.binding(cls, fn.native)
        if fn.flags.get("custom"):
            return name
        if fn.flags.get("bare"):
            return self.bare_function(cls, fn, name)
        counted = counts_in_message(fn)
        single = len(fn.forms) == 1
        e = self.emit
        quick = self.number_paths(cls, fn)
        if quick:
            # The common path saves only the registers it needs: the full one is a call of its own.
            e("static __attribute__((noinline)) bool %s_full(JSContext* cx, unsigned argc, JS::Value* vp);" % name)
            e("bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
            for line in quick:
                e(line)
            e("    return %s_full(cx, argc, vp);" % name)
            e("}")
            e("static bool %s_full(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
        else:
            e("bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
        e('    talvik2d::jsb::Call c(cx, argc, vp, "%s", %s_log_source);' % (name, self.module["prefix"]))
        e("    try {")
        if not fn.static:
            e("    auto* self = c.self<%s>(__LINE__);" % cls.cpp)
            e("    if (!self) return false;")
        owner = "c.bindOwners(%s);\n        "
        for form in fn.forms:
            for nargs in form.counts():
                e("    if (argc == %d) {" % nargs)
                decls, names = self.convert_block(form, nargs, "        ", not single)
                for d in decls:
                    e(d)
                if nargs:
                    if single:
                        e("        if (!c.convert(__LINE__, %s)) return false;" % names)
                    else:
                        e("        switch (c.tryConvert(%s)) {" % names)
                        e("        case talvik2d::jsb::Tried::Abort: return false;")
                        e("        case talvik2d::jsb::Tried::Mismatch: break;")
                        e("        case talvik2d::jsb::Tried::Ok: {")
                expr = call_expr(cls, fn, form, nargs)
                fns = [i for i in range(nargs) if form.params[i].kind.startswith(("fn<", "fn!<"))]
                inner = "            " if (nargs and not single) else "        "
                if form.require:
                    # Arguments that convert but do not fit together (a count past its list).
                    e("%sif (!(%s)) %s" % (inner, substitute(cls, form, nargs, form.require),
                                           "return c.refuse(__LINE__);" if single else "break;"))
                if any(p.kind == "noscript" for p in form.params[:nargs]):
                    # Never converts: the form never applies.
                    e("%s%s" % (inner, "return false;" if single else "break;"))
                elif fns and fn.flags.get("owner") == "result":
                    e("%sauto* made = %s;" % (inner, expr))
                    e('%sc.retNew(made, "%s");' % (inner, root_name(form.result)))
                    for i in fns:
                        e("%sa%d.adopt(c, c.rval());" % (inner, i))
                    e("%sreturn true;" % inner)
                else:
                    if fn.flags.get("lifecycle"):
                        # The engine hands this call back to the script unless told it came from there.
                        e("%stalvik2d::jsb::CalledFromScript fromScript;" % inner)
                    for i in fns:
                        e("%sa%d.adopt(c, c.thisv());" % (inner, i))
                    body = result_call(fn, form, expr).replace("{indent}", inner)
                    for line in body.split("\n"):
                        e(inner + line.strip())
                if nargs and not single:
                    e("        }")
                    e("        }")
                e("    }")
        if counted:
            required = min(fn.forms[0].counts())
            e("    return c.wrongCount(%d);" % required)
        else:
            e("    return c.wrongCount();")
        e("    } catch (const std::bad_alloc&) {")
        e("        return c.outOfMemory(__LINE__);")
        e("    }")
        e("}")
        e()
        return name

    def number_paths(self, cls, fn):
        """The common path of each argument count whose form takes only numbers and returns nothing, and of a
        getter of no arguments with a number or truth result: plain numbers always convert for that form, so it is
        the form the full path would pick (the first with that count)."""
        out = []
        if fn.static or fn.flags.get("lifecycle") or "nonref" in cls.options:
            return out
        e = out.append
        taken = set()
        for form in fn.forms:
            for nargs in form.counts():
                if nargs in taken:
                    continue
                taken.add(nargs)
                kinds = [p.kind for p in form.params[:nargs]]
                setter = nargs and form.result is None
                getter = not nargs and form.result in NUMBER_RESULTS
                if not (setter or getter) or form.require or any(k not in NUMBER_KINDS for k in kinds):
                    continue
                e("    if (talvik2d::jsb::NumberCall<%s, %d> quick(argc, vp); quick) {" % (cls.cpp, nargs))
                e("        auto* self = quick.self();")
                for i, kind in enumerate(kinds):
                    e("        talvik2d::jsb::Arg<{0}> a{1}{{static_cast<{0}>(quick.number({1}))}};".format(
                        SCALARS[kind], i))
                if getter:
                    e("        return quick.ret(talvik2d::jsb::toScript(cx, talvik2d::jsb::resultAs<%s>(%s)));"
                      % (SCALARS[form.result], call_expr(cls, fn, form, nargs)))
                else:
                    e("        %s;" % call_expr(cls, fn, form, nargs))
                    e("        return quick.done();")
                e("    }")
        return out

    def bare_function(self, cls, fn, name):
        """Reports without the binding's name: "Invalid Native Object", "wrong number of arguments: <given>,
        was expecting <most>" and "Error processing arguments"; the arguments convert in order, stopping at
        the first that fails."""
        e = self.emit
        if len(fn.forms) != 1 or fn.static:
            raise TableError(fn.where, "bare is for a single form of a method")
        form = fn.forms[0]
        e("bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
        e('    talvik2d::jsb::Call c(cx, argc, vp, "%s", %s_log_source);' % (name, self.module["prefix"]))
        e("    auto* self = c.selfOrNull<%s>();" % cls.cpp)
        e('    if (!self) return c.report(__LINE__, "Invalid Native Object");')
        for nargs in form.counts():
            e("    if (argc == %d) {" % nargs)
            decls, _ = self.convert_block(form, nargs, "        ", False)
            for d in decls:
                e(d)
            if nargs:
                e("        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
                reads = " ||\n            ".join("a%d.from(cx, args[%d]) != talvik2d::jsb::Converted::Ok" % (i, i)
                                                  for i in range(nargs))
                e("        if (%s)" % reads)
                e('            return c.report(__LINE__, "Error processing arguments");')
            body = result_call(fn, form, call_expr(cls, fn, form, nargs)).replace("{indent}", "        ")
            for line in body.split("\n"):
                e("        " + line.strip())
            e("    }")
        e('    JS_ReportErrorUTF8(cx, "wrong number of arguments: %%d, was expecting %%d", static_cast<int>(argc), %d);'
          % max(form.counts()))
        e("    return false;")
        e("}")
        e()
        return name

    def fields(self, cls):
        """The getter and setter of each field (js_get_<Class>_<field>, js_set_...: the names its messages
        carry), then the list the class's registration defines on its prototype."""
        e = self.emit
        src = "%s_log_source" % self.module["prefix"]
        for _, native, kind in cls.fields:
            if kind == "custom":
                continue
            for verb in ("get", "set"):
                name = "js_%s_%s_%s" % (verb, cls.native, native)
                e("static bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
                e('    return talvik2d::jsb::field%s<talvik2d::jsb::%s>(cx, argc, vp, "%s", %s, &%s::%s);'
                  % (verb.capitalize(), FIELD_KINDS[kind], name, src, cls.cpp, native))
                e("}")
        e("const talvik2d::jsb::FieldSpec %s_%s_fields[] = {" % (self.module["prefix"], cls.native))
        for script, native, kind in cls.fields:
            ns = "talvik2d::" if kind == "custom" else ""
            e('    {"%s", %sjs_get_%s_%s, %sjs_set_%s_%s},' % (script, ns, cls.native, native, ns, cls.native, native))
        e("    {nullptr, nullptr, nullptr}};")
        e()

    def constructor(self, cls):
        name = self.binding(cls, "constructor")
        if cls.variant == "refusing":
            return "talvik2d::jsb::refusingConstructor"
        if cls.variant == "unavailable":
            return "talvik2d::jsb::unavailableConstructor"
        e = self.emit
        e("bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
        e('    talvik2d::jsb::Call c(cx, argc, vp, "%s", %s_log_source);' % (name, self.module["prefix"]))
        if len(cls.construct_forms) > 1:
            self.constructor_forms(cls, "construct")
            return name
        args = self.construct_arguments(cls)
        e('    return c.construct(talvik2d::jsb::make<%s>(%s), "%s");' % (cls.cpp, args, cls.cpp.lstrip(":")))
        e("}")
        e()
        return name

    def construct_arguments(self, cls):
        """Converts the constructor's arguments (missing ones are undefined); returns the native's arguments."""
        e = self.emit
        n = len(cls.construct)
        for i, p in enumerate(cls.construct):
            e("    talvik2d::jsb::Arg<%s> a%d;" % (cpp_type(p.kind), i))
        if n:
            e("    if (!c.convert(__LINE__, %s)) return false;" % ", ".join("a%d" % i for i in range(n)))
        if cls.construct_fixed:
            return cls.construct_fixed
        if cls.construct_expr:
            text = cls.construct_expr
            for i in reversed(range(n)):
                text = text.replace("$%d" % i, "a%d.get()" % i)
            return text
        return ", ".join("a%d.get()" % i for i in range(n))

    def constructor_forms(self, cls, verb):
        """Several construct lines: the forms of the argument count, tried in order; no fitting form is a
        wrong count without the counts. The constructor constructs, ctor adopts."""
        e = self.emit
        root = cls.cpp.lstrip(":")
        for params in cls.construct_forms:
            n = len(params)
            e("    if (argc == %d) {" % n)
            if not n:
                e('        return c.%s(talvik2d::jsb::make<%s>(), "%s");' % (verb, cls.cpp, root))
            else:
                e("        {")
                for i, p in enumerate(params):
                    e("            talvik2d::jsb::Arg<%s> a%d;" % (cpp_type(p.kind), i))
                e("            switch (c.tryConvert(%s)) {" % ", ".join("a%d" % i for i in range(n)))
                e("            case talvik2d::jsb::Tried::Abort: return false;")
                e("            case talvik2d::jsb::Tried::Mismatch: break;")
                e("            case talvik2d::jsb::Tried::Ok:")
                args = ", ".join("a%d.get()" % i for i in range(n))
                e('                return c.%s(talvik2d::jsb::make<%s>(%s), "%s");' % (verb, cls.cpp, args, root))
                e("            }")
                e("        }")
            e("    }")
        e("    return c.wrongCount();")
        e("}")
        e()

    def ctor(self, cls):
        name = self.binding(cls, "ctor")
        e = self.emit
        e("bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % name)
        e('    talvik2d::jsb::Call c(cx, argc, vp, "%s", %s_log_source);' % (name, self.module["prefix"]))
        if cls.ctor_report:
            e('    c.reportAs("%s");' % cls.ctor_report)
        if len(cls.construct_forms) > 1:
            self.constructor_forms(cls, "adopt")
            return name
        args = self.construct_arguments(cls)
        e('    return c.adopt(talvik2d::jsb::make<%s>(%s), "%s");' % (cls.cpp, args, cls.cpp.lstrip(":")))
        e("}")
        e()
        return name


def has_extend(cls):
    if "-extend" in cls.options:
        return False
    return cls.variant == "extendable" or "+extend" in cls.options


def counts_in_message(fn):
    """Whether a wrong count reports the counts given and expected."""
    if fn.flags.get("counted"):
        return True
    if fn.flags.get("uncounted"):
        return False
    return len(fn.forms) == 1 and not fn.static


def message_form(fn):
    # A bare function's reports are its own (no binding name), as a hand-written one's.
    if fn.flags.get("custom") or fn.flags.get("bare"):
        return "custom"
    return "counted" if counts_in_message(fn) else "countless"


def declared_length(fn):
    if "len" in fn.flags:
        return int(fn.flags["len"])
    return min(min(f.counts()) for f in fn.forms)


def emit_table(module, includes, classes, source_name):
    em = Emitter(module)
    e = em.emit
    e("// Generated by tools/bindgen from %s. Do not edit." % source_name)
    e('#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"')
    e('#include "%s_auto.hpp"' % module["name"])
    if any(cls.fields for cls in classes):
        e('#include "scripting/js-bindings/manual/host/jsb_fields.hpp"')
    if any(form.result in (OPAQUE, VALUE) for cls in classes for fn in cls.functions for form in fn.forms):
        e('#include "scripting/js-bindings/manual/host/jsb_results.hpp"')
    for inc in includes:
        e('#include "%s"' % inc)
    e()
    manifest = []
    for cls in classes:
        e("// ---- %s" % cls.native)
        methods, statics = [], []
        for fn in cls.functions:
            name = em.function(cls, fn)
            entry = {"name": fn.script, "binding": name, "length": declared_length(fn), "message": message_form(fn),
                     "forms": [[p.kind for p in form.params] for form in fn.forms]}
            if fn.flags.get("bare"):
                entry["bare"] = True
            (statics if fn.static else methods).append(entry)
        ctor_name = em.constructor(cls)
        if cls.variant == "extendable":
            methods.append({"name": "ctor", "binding": em.ctor(cls), "length": 0, "message": "none"})
        for label, table in (("methods", methods), ("statics", statics)):
            if not table:
                continue
            e("const JSFunctionSpec %s_%s_%s[] = {" % (module["prefix"], cls.native, label))
            for m in table:
                e('    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_PERMANENT),' % (m["name"], m["binding"], m["length"]))
            e("    JS_FS_END};")
            e()
        if cls.fields:
            em.fields(cls)
        reg = "%s_%s_register" % (module["prefix"], cls.native)
        e("void %s(JSContext* cx, JS::HandleObject ns) {" % reg)
        e("    static const talvik2d::jsb::ClassSpec spec = {")
        e('        "%s", "%s", "%s", typeid(%s).name(),' % (module["ns"], cls.script, cls.native, cls.cpp))
        e("        %s," % ('typeid(%s).name()' % cls.parent_cpp if cls.parent else "nullptr"))
        e("        %s," % ctor_name)
        e("        %s," % ("%s_%s_methods" % (module["prefix"], cls.native) if methods else "nullptr"))
        e("        %s," % ("%s_%s_statics" % (module["prefix"], cls.native) if statics else "nullptr"))
        e("        %s, %s, \"%s\"};" % ("false" if "nonref" in cls.options else "true",
                                 "true" if has_extend(cls) else "false", module.get("classns", module["ns"])))
        e("    talvik2d::jsb::registerClass(cx, ns, spec);")
        if cls.fields:
            e("    talvik2d::jsb::defineFields(cx, typeid(%s).name(), %s_%s_fields);" % (cls.cpp, module["prefix"], cls.native))
        e("}")
        e()
        manifest.append({
            "script": cls.script,
            "native": cls.native,
            "parent": cls.parent,
            "variant": cls.variant,
            "isRef": "nonref" not in cls.options,
            "extend": has_extend(cls),
            "methods": methods,
            "statics": statics,
            "fields": [{"name": f[0], "kind": f[2]} for f in cls.fields],
        })
    return "\n".join(em.lines).rstrip() + "\n", manifest


def emit_header(module, ordered, customs):
    out = ["// Generated by tools/bindgen. Do not edit.", "#pragma once", "", "#include <jsapi.h>", "",
           "// The source path failure reports name (one definition for every generated file, unity builds included).",
           'inline constexpr const char* %s_log_source = "%s";' % (module["prefix"], module["logsource"]), "",
           "// Registrars, in registration order."]
    for cls in ordered:
        out.append("void %s_%s_register(JSContext* cx, JS::HandleObject ns);" % (module["prefix"], cls.native))
    out.append("")
    out.append("// Every binding (those marked custom are written by hand in manual/%s/)." % module["name"])
    for cls in ordered:
        for fn in cls.functions:
            out.append("bool %s_%s_%s(JSContext* cx, unsigned argc, JS::Value* vp);" % (module["prefix"], cls.native, fn.native))
    fields = [(cls, native) for cls in ordered for _, native, kind in cls.fields if kind == "custom"]
    if fields:
        out.append("")
        out.append("// Field accessors written by hand in manual/%s/." % module["name"])
        out.append("namespace talvik2d {")
        for cls, native in fields:
            for verb in ("get", "set"):
                out.append("bool js_%s_%s_%s(JSContext* cx, unsigned argc, JS::Value* vp);" % (verb, cls.native, native))
        out.append("} // namespace talvik2d")
    out.append("")
    out.append("// Registers every class of the module on the namespace object, creating it when absent.")
    out.append("void %s(JSContext* cx, JS::HandleObject global);" % module["register"])
    return "\n".join(out) + "\n"


def emit_register(module, ordered):
    out = ["// Generated by tools/bindgen. Do not edit.",
           '#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"',
           '#include "%s_auto.hpp"' % module["name"], "",
           "void %s(JSContext* cx, JS::HandleObject global) {" % module["register"],
           "    JS::RootedObject ns(cx);",
           '    if (!talvik2d::jsb::namespaceObject(cx, global, "%s", &ns)) return;' % module["ns"]]
    for cls in ordered:
        out.append("    %s_%s_register(cx, ns);" % (module["prefix"], cls.native))
    for cls in ordered:
        for fn in cls.functions:
            if fn.flags.get("lifecycle"):
                out.append("    talvik2d::jsb::setLifecycleNative(talvik2d::LifecycleNative::%s, &%s_%s_%s);"
                           % (fn.flags["lifecycle"], module["prefix"], cls.native, fn.native))
    out.append("}")
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(table_dir, out_dir):
    if os.path.exists(os.path.join(table_dir, "LIBRARY")):
        # A library's plain functions (cfunctions.py).
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import cfunctions

        return cfunctions.generate(table_dir, out_dir, write_if_changed,
                                   lambda text: TableError(*text.split(": ", 1)))
    if os.path.exists(os.path.join(table_dir, "GLAPI")):
        # OpenGL ES entry points (glfunctions.py).
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import glfunctions

        return glfunctions.generate(table_dir, out_dir, write_if_changed,
                                    lambda text: TableError(*text.split(": ", 1)))
    module, entries = parse_order(os.path.join(table_dir, "ORDER"))
    tables = sorted(n for n in os.listdir(table_dir) if n.endswith(".bind"))
    parsed, all_classes = [], []
    for name in tables:
        includes, classes = parse_table(os.path.join(table_dir, name))
        parsed.append((name, includes, classes))
        all_classes.extend(classes)
    if module.get("cppns"):
        # The module's classes live in a namespace of the engine's own (ui::Widget).
        for c in all_classes:
            if not c.cpp.startswith("::"):
                c.cpp = "talvik2d::%s::%s" % (module["cppns"], c.native)
    ordered = check_order(all_classes, entries, bound_elsewhere(module, table_dir))
    os.makedirs(out_dir, exist_ok=True)
    manifest, customs = {}, []
    for name, includes, classes in parsed:
        for cls in classes:
            for fn in cls.functions:
                if fn.flags.get("custom"):
                    customs.append("%s_%s_%s" % (module["prefix"], cls.native, fn.native))
        text, entries_ = emit_table(module, includes, classes, name)
        write_if_changed(os.path.join(out_dir, name[:-5] + ".cpp"), text)
        for item in entries_:
            manifest[item["native"]] = item
    write_if_changed(os.path.join(out_dir, module["name"] + "_auto.hpp"), emit_header(module, ordered, customs))
    write_if_changed(os.path.join(out_dir, module["name"] + "_register.cpp"), emit_register(module, ordered))
    doc = {"module": module["name"], "namespace": module["ns"],
           "classes": [manifest[c.native] for c in ordered]}
    write_if_changed(os.path.join(out_dir, module["name"] + ".manifest.json"),
                     json.dumps(doc, indent=1, sort_keys=True) + "\n")
    # Plain functions of script objects beside the classes (scriptfunctions.py).
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import scriptfunctions

    functions = [scriptfunctions.generate(os.path.join(table_dir, n), out_dir, write_if_changed,
                                          lambda text: TableError(*text.split(": ", 1)))
                 for n in sorted(os.listdir(table_dir)) if n.endswith(".fns")]
    # Plain snapshots of native records (snapshots.py).
    import snapshots

    functions += [snapshots.generate(os.path.join(table_dir, n), out_dir, write_if_changed,
                                     lambda text: TableError(*text.split(": ", 1)))
                  for n in sorted(os.listdir(table_dir)) if n.endswith(".snap")]
    # The runtime's conversion overloads (conversions.py).
    import conversions

    functions += [conversions.generate(os.path.join(table_dir, n), out_dir, write_if_changed,
                                         lambda text: TableError(*text.split(": ", 1)))
                  for n in sorted(os.listdir(table_dir)) if n.endswith(".conv")]

    import places  # where hand-written functions go (*.places)

    functions += [places.generate(os.path.join(table_dir, n), out_dir, write_if_changed,
                                         lambda text: TableError(*text.split(": ", 1)))
                  for n in sorted(os.listdir(table_dir)) if n.endswith(".places")]
    functions += [places.generate_records(os.path.join(table_dir, n), out_dir, write_if_changed,
                                                 lambda text: TableError(*text.split(": ", 1)))
                  for n in sorted(os.listdir(table_dir)) if n.endswith(".records")]
    import values  # the value names read from the headers (*.values)

    functions += [values.generate(os.path.join(table_dir, n), out_dir, write_if_changed,
                                  lambda text: TableError(*text.split(": ", 1)))
                  for n in sorted(os.listdir(table_dir)) if n.endswith(".values")]
    return [n[:-5] + ".cpp" for n in tables] + functions


def main(argv):
    if len(argv) == 4 and argv[1] == "--list":
        _, entries = parse_order(os.path.join(argv[2], "ORDER"))
        print(";".join(sorted(n[:-5] + ".cpp" for n in os.listdir(argv[2]) if n.endswith(".bind"))))
        return 0
    if len(argv) != 3:
        sys.stderr.write("usage: bindgen.py <table folder> <output folder>\n")
        return 2
    try:
        generate(argv[1], argv[2])
    except TableError as err:
        sys.stderr.write("bindgen: error: %s\n" % err)
        return 1
    except OSError as err:
        sys.stderr.write("bindgen: error: %s\n" % err)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
