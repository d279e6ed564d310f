"""Plain-function tables: one line per library function, close to its C prototype.

A folder with a LIBRARY file holds them (see FORMAT.md, "Plain-function tables"). Each line names the
library function, its parameters with their C types and its result; the generator derives the script name,
the declared length, the conversions and the checks of every wrapper from those types, and the generated
code calls the function through the declared prototype, so a table line that does not match the library's
header fails the build.
"""
import json
import os
import re

KEY_RE = re.compile(r'(\w+)=("[^"]*"|\S+)')
LINE_RE = re.compile(r'^(cp\w+)\(([^)]*)\)\s*(?:->\s*([\w\s\*]+?))?\s*((?:\{[^{}]*\}\s*)*)$')
FLAG_RE = re.compile(r'\{([^{}]*)\}')

# C types and how they cross: (C++ type the wrapper holds, kind word for the manifest).
VALUE_TYPES = {
    "cpFloat": ("double", "real"),
    "int": ("int", "int"),
    "cpBodyType": ("cpBodyType", "int"),
    "cpBool": ("cpBool", "flag"),
    "cpBitmask": ("unsigned int", "uint"),
    "cpTimestamp": ("unsigned int", "uint"),
    "cpCollisionType": ("uintptr_t", "decimal"),
    "cpGroup": ("uintptr_t", "decimal"),
    "cpVect": ("cpVect", "vect"),
    "cpBB": ("cpBB", "bb"),
    "cpShapeFilter": ("cpShapeFilter", "filter"),
    "cpTransform": ("cpTransform", "transform"),
    "const char*": ("const char*", "text"),
}
OBJECT_TYPES = {
    "cpSpace": "kSpace",
    "cpBody": "kBody",
    "cpShape": "kAnyShape",
    "cpConstraint": "kAnyConstraint",
    "cpArbiter": "kArbiter",
}
# A shape or constraint parameter of a kind's own functions must be of that kind (longest prefix first).
PREFIX_KINDS = [
    ("cpDampedRotarySpring", "kDampedRotarySpring"),
    ("cpDampedSpring", "kDampedSpring"),
    ("cpRotaryLimitJoint", "kRotaryLimitJoint"),
    ("cpSegmentShape", "kSegmentShape"),
    ("cpCircleShape", "kCircleShape"),
    ("cpGrooveJoint", "kGrooveJoint"),
    ("cpRatchetJoint", "kRatchetJoint"),
    ("cpSimpleMotor", "kSimpleMotor"),
    ("cpSlideJoint", "kSlideJoint"),
    ("cpPivotJoint", "kPivotJoint"),
    ("cpPolyShape", "kPolyShape"),
    ("cpGearJoint", "kGearJoint"),
    ("cpPinJoint", "kPinJoint"),
]
ADOPT = {"cpSpace": "adoptSpace", "cpBody": "adoptBody", "cpShape": "adoptShape", "cpConstraint": "adoptConstraint"}
FREE = {"cpSpace": "freeSpace", "cpBody": "freeBody", "cpShape": "freeShape", "cpConstraint": "freeConstraint"}
REINIT = {"cpSpace": "reinitSpace", "cpBody": "reinitBody"}
# A library iterator's callback type and the objects it walks; the script passes one function for the callback
# and its data pointer.
ITERATORS = {
    "cpSpaceBodyIteratorFunc": "cpBody",
    "cpSpaceShapeIteratorFunc": "cpShape",
    "cpSpaceConstraintIteratorFunc": "cpConstraint",
    "cpBodyShapeIteratorFunc": "cpShape",
    "cpBodyConstraintIteratorFunc": "cpConstraint",
    "cpBodyArbiterIteratorFunc": "cpArbiter",
}
# Result records a query fills through a pointer.
RECORDS = ("cpPointQueryInfo", "cpSegmentQueryInfo")
KNOWN_FLAGS = ("infinite", "check", "after", "through", "method", "found", "uncounted")


class Param:
    def __init__(self, text, error):
        text = " ".join(text.split())
        self.default = None
        if "=" in text:
            text, self.default = (part.strip() for part in text.split("=", 1))
        self.nullable = text.endswith("?") or "*? " in text
        text = text.replace("*?", "*")
        m = re.match(r"^(.*?)(\w+)$", text)
        if not m or not m.group(1).strip():
            raise error("parameter without a type and a name: %r" % text)
        ctype = m.group(1).strip().replace(" *", "*")
        self.name = m.group(2)
        self.ctype = ctype
        bare = ctype.replace("const ", "")
        self.walks = None
        if ctype == "const char*":
            self.cpp, self.kind, self.object = "const char*", "text", None
        elif bare in ITERATORS:
            self.cpp, self.kind, self.object, self.walks = ctype, "each", None, ITERATORS[bare]
        elif bare == "void*":
            self.cpp, self.kind, self.object = ctype, "data", None
        elif bare.endswith("*") and bare[:-1] in RECORDS:
            self.cpp, self.kind, self.object = bare[:-1], "record", None
        elif bare.endswith("**") and bare[:-2] in OBJECT_TYPES:
            self.cpp, self.kind, self.object = bare[:-1], "out", None
            self.out_object = bare[:-2]
        elif bare.endswith("*") and bare[:-1] in OBJECT_TYPES:
            self.object = bare[:-1]
            self.cpp = ctype
            self.kind = "handle"
        elif bare in VALUE_TYPES:
            self.cpp, self.kind = VALUE_TYPES[bare]
            self.object = None
        else:
            raise error("unknown parameter type %r" % ctype)
        if self.nullable and not self.object:
            raise error("only a library object may be nullable: %r" % text)
        if self.default is not None and self.kind not in ("real", "int", "uint"):
            raise error("only a number may have a default: %r" % text)

    @property
    def scripted(self):
        """Whether the script passes this parameter (the callback's data and the filled results it does not)."""
        return self.kind not in ("data", "record", "out")


def script_name(lib):
    rest = lib[2:]
    if rest[0].islower():
        return rest
    return rest[0].lower() + rest[1:]


def parse_result(text, error):
    if text is None:
        return None, None, None
    ctype = " ".join(text.split()).replace(" *", "*")
    bare = ctype.replace("const ", "")
    if bare.endswith("*") and bare[:-1] in OBJECT_TYPES:
        return ctype, "handle", bare[:-1]
    if bare in VALUE_TYPES:
        return ctype, VALUE_TYPES[bare][1], None
    raise error("unknown result type %r" % ctype)


class Function:
    def __init__(self, line, where, error):
        m = LINE_RE.match(line)
        if not m:
            raise error("%s: not a function line: %r" % (where, line))
        self.lib = m.group(1)
        self.where = where
        params = m.group(2).strip()
        self.variadic = params.endswith("...")
        if self.variadic:
            params = params[:-3].rstrip().rstrip(",")
        self.params = [Param(p, lambda msg: error("%s: %s" % (where, msg))) for p in params.split(",") if p.strip()]
        self.result, self.result_kind, self.result_object = parse_result(m.group(3), lambda msg: error("%s: %s" % (where, msg)))
        self.infinite = False
        self.checks = []
        self.after = []
        self.through = None
        self.method_only = False
        self.found = False
        self.uncounted = False
        for flag in FLAG_RE.findall(m.group(4) or ""):
            flag = flag.strip()
            key = flag.split("=", 1)[0].strip()
            if key not in KNOWN_FLAGS:
                raise error("%s: unknown flag {%s}" % (where, flag))
            if key == "infinite":
                self.infinite = True
            elif key == "method":
                self.method_only = True
            elif key == "found":
                self.found = True
            elif key == "uncounted":
                self.uncounted = True
            elif key == "after":
                self.after.append(flag.split("=", 1)[1].strip())
            elif key == "through":
                self.through = flag.split("=", 1)[1].strip()
            else:
                self.checks.append(flag.split("=", 1)[1].strip())
        for check in self.checks:
            for ref in re.findall(r"\$(\d+)", check):
                if int(ref) >= len(self.params):
                    raise error("%s: {check} names $%s of %d parameters" % (where, ref, len(self.params)))
        kinds = [p.kind for p in self.params]
        for i, kind in enumerate(kinds):
            if kind == "each" and (i + 1 >= len(kinds) or kinds[i + 1] != "data"):
                raise error("%s: an iterator's callback is followed by its data pointer" % where)
            if kind == "data" and (i == 0 or kinds[i - 1] != "each"):
                raise error("%s: a data pointer follows an iterator's callback" % where)
        optional = [p.default is not None for p in self.params if p.scripted]
        if any(optional) and optional != sorted(optional):
            raise error("%s: parameters with defaults come last" % where)
        self.outputs = [p for p in self.params if p.kind in ("record", "out")]
        if self.through and (self.result or self.method_only):
            raise error("%s: {through} is for a plain call without a result" % where)
        if self.found and not self.result:
            raise error("%s: {found} needs a result that says whether anything was found" % where)
        if self.method_only and self.params and self.params[0].kind != "handle":
            raise error("%s: a {method} function takes its library object first" % where)
        self.name = script_name(self.lib)
        self.native = "JSB_" + self.lib
        self.makes = self.result_object in ADOPT and "New" in self.lib
        self.reinits = self.lib.endswith("Init") and self.result_object in REINIT
        self.frees = self.lib.endswith("Free") or self.lib.endswith("Destroy")
        if self.frees and (not self.params or self.params[0].object not in FREE or self.result):
            raise error("%s: %s frees no library object" % (where, self.lib))
        # Plain values only: the library is not reached, so nothing is checked beyond the conversions.
        self.touches_objects = any(p.object for p in self.params) or self.makes

    def object_kinds(self, param):
        kinds = OBJECT_TYPES[param.object]
        if param.object in ("cpShape", "cpConstraint"):
            for prefix, kind in PREFIX_KINDS:
                if self.lib.startswith(prefix):
                    return kind
        return kinds

    def prototype(self):
        params = [p.ctype for p in self.params] + (["..."] if self.variadic else [])
        result = self.result or "void"
        return "%s (*)(%s)" % (result, ", ".join(params))

    def manifest(self):
        return {"name": self.name, "native": self.native, "length": len(self.params),
                "params": [p.kind for p in self.params], "result": self.result_kind or "none"}


def parse_header(path, error, directive="library", required=("module", "ns", "register", "source")):
    """The header file of a plain-function folder: `@<directive> <module> key=value ...` and `@include` lines."""
    header_re = re.compile(r'^@%s\s+(\w+)((?:\s+\w+=(?:"[^"]*"|\S+))*)\s*$' % directive)
    name = os.path.basename(path)
    info = {"includes": []}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip() if not raw.lstrip().startswith("@include") else raw.strip()
            if not line:
                continue
            if line.startswith("@include"):
                info["includes"].append(line.split(None, 1)[1])
                continue
            m = header_re.match(line)
            if not m:
                raise error("%s:%d: not a @%s or @include line" % (name, number, directive))
            info["module"] = m.group(1)
            for key, value in KEY_RE.findall(m.group(2)):
                info[key] = value.strip('"')
    for key in required:
        if key not in info:
            raise error("%s: no %s" % (name, key))
    return info


def table_lines(table_dir, extension):
    """Every line of the folder's *.<extension> tables, comments left out, with its "file:line"."""
    for name in sorted(os.listdir(table_dir)):
        if not name.endswith("." + extension):
            continue
        with open(os.path.join(table_dir, name), encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = raw.split("#", 1)[0].strip()
                if line:
                    yield line, "%s:%d" % (name, number)


def parse_tables(table_dir, error):
    functions = []
    seen = {}
    for line, where in table_lines(table_dir, "fn"):
        fn = Function(line, where, error)
        if fn.lib in seen:
            raise error("%s: %s is listed twice (first at %s)" % (where, fn.lib, seen[fn.lib]))
        seen[fn.lib] = where
        functions.append(fn)
    if not functions:
        raise error("no function tables (*.fn) in %s" % table_dir)
    # Defined in the byte order of the library names.
    functions.sort(key=lambda fn: fn.lib)
    return functions


RESULT_CLASSES = {"cpSpace": "kSpaceClass", "cpBody": "kBodyClass", "cpShape": "kShapeClass",
                  "cpConstraint": "kConstraintClass", "cpArbiter": "kArbiterClass"}


def emit_wrapper(fn, native, form="plain", cls=None, member=None):
    """One wrapper: `plain` takes every library object as an opaque handle; `method` takes the first from the
    script object it is called on and the others as script objects of the classes; `ctor` makes the object
    of class `cls` from its arguments. A strict `member` checks its `this` at once and takes no null for an
    object; `root` and `unroot` members keep or let go of their argument's script objects."""
    out = []
    n = len(fn.params)
    first = 1 if form == "method" else 0
    strict = bool(member and member.strict)
    scripted = [i for i in range(first, n) if fn.params[i].scripted]
    position = {i: k for k, i in enumerate(scripted)}
    required = len([i for i in scripted if fn.params[i].default is None])
    obj_arg = "Arg" if form == "plain" else ("Strict" if strict else "Obj")
    out.append("%sbool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % ("static " if form == "plain" else "", native))
    out.append("    // The declared prototype: a table line that does not match the library fails here.")
    out.append("    using Prototype = %s;" % fn.prototype())
    out.append("    constexpr Prototype library = &%s;" % fn.lib)
    out.append("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
    out.append('    const Call call{cx, args, "%s"};' % native)
    if fn.uncounted:
        pass
    elif required == len(scripted):
        out.append("    if (!call.count(%d, __LINE__)) return false;" % required)
    else:
        out.append("    if (!call.count(%d, %d, __LINE__)) return false;" % (required, len(scripted)))
    for i, p in enumerate(fn.params):
        if i == 0 and form == "method" and strict:
            out.append("    Self<%s> a0;" % p.cpp)
        elif p.object:
            out.append("    %s<%s> a%d;" % (obj_arg, p.cpp, i))
        elif p.kind == "record":
            out.append("    %s a%d{};" % (p.cpp, i))
        elif p.kind == "out":
            out.append("    %s a%d = nullptr;" % (p.cpp, i))
        elif p.kind not in ("each", "data"):
            out.append("    Arg<%s> a%d;" % (p.cpp, i))
            if p.default is not None:
                out.append("    a%d.value = %s;" % (i, p.default))
    if form == "method" and strict:
        out.append("    if (!a0.read(call, %s, __LINE__)) return false;" % fn.object_kinds(fn.params[0]))
    elif form == "method":
        out.append('    if (!a0.read(cx, args.thisv())) return call.fail(__LINE__, "Invalid jsthis object");')
    elif form == "ctor":
        out.append("    JS::RootedObject made(cx, newObject(cx, %s));" % cls)
        out.append("    if (!made) return false;")
    reads = []
    for i in scripted:
        p, k = fn.params[i], position[i]
        if p.kind == "each":
            continue
        source = "args.get(%d)" % k if fn.uncounted or p.default is not None else "args[%d]" % k
        read = "a%d.read(cx, %s)" % (i, source)
        reads.append("(args.length() <= %d || %s)" % (k, read) if p.default is not None else read)
    if reads:
        out.append("    // Every conversion runs, also after one failed.")
        out.append("    const bool converted = %s;" % " & ".join(reads))
        out.append('    if (!converted) return call.fail(__LINE__, "Error processing arguments");')
    for i, p in enumerate(fn.params):
        if not p.object or (i == 0 and strict):
            continue
        destroyed_too = "true" if (fn.frees or fn.reinits) and i == 0 else "false"
        nullable = "true" if p.nullable else "false"
        out.append('    if (!a%d.live(%s, %s, %s)) return call.fail(__LINE__, "Invalid handle");'
                   % (i, fn.object_kinds(p), nullable, destroyed_too))
    if fn.touches_objects:
        usable = [i for i, p in enumerate(fn.params) if p.kind in ("real", "vect", "transform", "bb")]
        if usable:
            cond = " || ".join("!usable(a%d.value, %s)" % (i, "true" if fn.infinite else "false") for i in usable)
            out.append('    if (%s) return call.fail(__LINE__, "Error processing arguments");' % cond)
    for check in fn.checks:
        expr = re.sub(r"\$(\d+)", lambda m: "a%s.value" % m.group(1), check)
        out.append("    if (const char* reason = %s) return call.fail(__LINE__, reason);" % expr)

    def value(i, p):
        return {"each": "collect", "data": "&found", "record": "&a%d" % i, "out": "&a%d" % i}.get(p.kind, "a%d.value" % i)

    values = ", ".join(value(i, p) for i, p in enumerate(fn.params))

    def finish(expr):
        # A library object comes back as an opaque handle, or as the script object of its class.
        if fn.result_object and form != "plain":
            return "call.doneObject(%s, %s)" % (expr, RESULT_CLASSES[fn.result_object])
        return "call.done(%s)" % expr

    walks = [(i, p) for i, p in enumerate(fn.params) if p.kind == "each"]
    if walks:
        # The objects are listed first and called after, each while it is still live.
        i, p = walks[0]
        out.append("    std::vector<void*> found;")
        out.append("    library(%s);" % values)
        out.append("    return call.each(args[%d], found, %s);" % (position[i], OBJECT_TYPES[p.walks]))
    elif fn.outputs:
        if fn.found:
            out.append("    if (!library(%s)) return call.doneNull();" % values)
        else:
            out.append("    library(%s);" % values)
        record = [i for i, p in enumerate(fn.params) if p.kind == "record"]
        if record:
            out.append("    return call.doneRecord(a%d);" % record[0])
        else:
            listed = [(i, p) for i, p in enumerate(fn.params) if p.kind == "out"]
            kind = "kNoClass" if form == "plain" else RESULT_CLASSES[listed[0][1].out_object]
            out.append("    return call.doneList(%s, %s);" % (kind, ", ".join("a%d" % i for i, _ in listed)))
    elif member and member.root:
        out.append("    library(%s);" % values)
        out.append('    rootObjects(a1.value, "%s");' % fn.params[1].object)
        out.append("    return call.doneArgument(0);")
    elif member and member.unroot:
        out.append("    library(%s);" % values)
        out.append("    unrootObjects(a1.value);")
        out.append("    return call.done();")
    elif form == "ctor":
        out.append("    void* object = %s(library(%s));" % (ADOPT[fn.result_object], values))
        out.append("    return call.made(made, object);")
    elif fn.frees:
        destroy_only = "true" if fn.lib.endswith("Destroy") else "false"
        out.append("    (void)library; // freed by the runtime, which first takes the object out of use")
        out.append("    if (const char* reason = %s(a0.value, %s)) return call.fail(__LINE__, reason);"
                   % (FREE[fn.params[0].object], destroy_only))
        out.append("    return call.done();")
    elif fn.reinits:
        out.append("    if (const char* reason = %s(a0.value)) return call.fail(__LINE__, reason);" % REINIT[fn.result_object])
        out.append("    revive(a0.value);")
        out.append("    return %s;" % finish("%s(library(%s))" % (ADOPT[fn.result_object], values)))
    elif fn.variadic:
        # The message travels as text to print, never as a format.
        args = ", ".join("a%d.value" % i for i in range(n - 1))
        out.append('    library(%s, "%%s", a%d.value);' % (args, n - 1))
        out.append("    return call.done();")
    elif fn.makes:
        out.append("    return %s;" % finish("%s(library(%s))" % (ADOPT[fn.result_object], values)))
    elif fn.result:
        out.append("    return %s;" % finish("library(%s)" % values))
    elif fn.through:
        # The runtime makes the library call and may refuse what it did; what follows it runs either way.
        out.append("    const char* outcome = %s(library, %s);" % (fn.through, values))
        for after in fn.after:
            out.append("    %s;" % after)
        out.append("    if (outcome) return call.fail(__LINE__, outcome);")
        out.append("    return call.done();")
    else:
        out.append("    library(%s);" % values)
        for after in fn.after:
            out.append("    %s;" % after)
        out.append("    return call.done();")
    out.append("}")
    return "\n".join(out)


def emit_function(fn):
    return emit_wrapper(fn, fn.native)


MEMBER_RE = re.compile(r"^(\w+)(?:\{([\w,]+)\})?(?::(\d+))?$")
MEMBER_FLAGS = ("strict", "root", "unroot")


class Member:
    """A generated method: `name`, `name{flags}`, `name:length` or `name{flags}:length`."""

    def __init__(self, item, where, error):
        m = MEMBER_RE.match(item)
        if not m:
            raise error("%s: not a method: %r" % (where, item))
        self.name = m.group(1)
        flags = [f for f in (m.group(2) or "").split(",") if f]
        for flag in flags:
            if flag not in MEMBER_FLAGS:
                raise error("%s: %s: unknown method flag {%s}" % (where, self.name, flag))
        self.strict = "strict" in flags
        self.root = "root" in flags
        self.unroot = "unroot" in flags
        self.length = int(m.group(3)) if m.group(3) else None


CLASS_RE = re.compile(r"^(\w+)(?:\((cp\w+)\))?\s*:\s*(\w+|-)\s*=\s*(\w+)\s*;([^|]*)(?:\|(.*))?$")


class ScriptClass:
    def __init__(self, line, where, by_lib, classes, error):
        m = CLASS_RE.match(line)
        if not m:
            raise error("%s: not a class line: %r" % (where, line))
        self.name, self.ctype, parent, self.ctor = m.group(1), m.group(2), m.group(3), m.group(4)
        self.parent = None if parent == "-" else parent
        if self.parent and self.parent not in classes:
            raise error("%s: %s comes before its parent %s" % (where, self.name, self.parent))
        self.id = "k%sClass" % self.name
        self.methods = []
        for item in m.group(5).split():
            if not self.ctype:
                raise error("%s: %s has no library type for its methods" % (where, self.name))
            member = Member(item, where, error)
            method = member.name
            lib = self.ctype + method[0].upper() + method[1:]
            if lib not in by_lib:
                raise error("%s: %s.%s: no %s in the function tables" % (where, self.name, method, lib))
            fn = by_lib[lib]
            if not fn.params or not fn.params[0].object:
                raise error("%s: %s takes no library object first" % (where, lib))
            if (member.root or member.unroot) and (len(fn.params) != 2 or not fn.params[1].object):
                raise error("%s: %s.%s: {root} and {unroot} take one library object" % (where, self.name, method))
            if member.length is None:
                member.length = len(fn.params) - 1
            fn.used = True
            self.methods.append((method, fn, "JSB_%s_%s" % (self.ctype, method), member))
        self.methods.sort(key=lambda m: m[0])
        self.hand = []
        for item in (m.group(6) or "").split():
            method, _, length = item.partition(":")
            self.hand.append((method, "JSB_%s_%s" % (self.ctype or "cp" + self.name, method), int(length)))
        self.ctor_fn = None
        if self.ctor not in ("hand", "abstract"):
            if self.ctor not in by_lib or not by_lib[self.ctor].makes:
                raise error("%s: %s makes no library object" % (where, self.ctor))
            self.ctor_fn = by_lib[self.ctor]
        prefix = self.ctype or "cp" + self.name
        self.ctor_native = {"abstract": "abstractConstructor"}.get(self.ctor, "JSB_%s_constructor" % prefix)

    def manifest(self):
        return {"name": self.name, "parent": self.parent, "constructor": self.ctor,
                "length": len(self.ctor_fn.params) if self.ctor_fn else None,
                "methods": [self.member_manifest(m, fn, native, member) for m, fn, native, member in self.methods] +
                           [{"name": m, "native": native, "length": length, "hand": True}
                            for m, native, length in self.hand]}


    @staticmethod
    def member_manifest(name, fn, native, member):
        entry = {"name": name, "native": native, "length": member.length}
        # How a wrong `this` and a wrong count are answered, where they differ from the plain methods.
        if member.strict:
            entry["this"] = "strict"
        if fn.uncounted:
            entry["counted"] = False
        scripted = [p for p in fn.params[1:] if p.scripted]
        counts = [len([p for p in scripted if p.default is None]), len(scripted)]
        if counts != [member.length, member.length]:
            entry["arguments"] = counts
        return entry


def parse_classes(path, functions, error):
    if not os.path.exists(path):
        for fn in functions:
            if fn.method_only:
                raise error("%s: %s is a {method} of no class" % (fn.where, fn.lib))
        return []
    by_lib = {fn.lib: fn for fn in functions}
    classes = {}
    ordered = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            cls = ScriptClass(line, "CLASSES:%d" % number, by_lib, classes, error)
            if cls.name in classes:
                raise error("CLASSES:%d: %s is listed twice" % (number, cls.name))
            classes[cls.name] = cls
            ordered.append(cls)
    for fn in functions:
        if fn.method_only and not getattr(fn, "used", False):
            raise error("%s: %s is a {method} of no class" % (fn.where, fn.lib))
    return ordered


def emit_classes(classes):
    out = []
    for cls in classes:
        for method, fn, native, member in cls.methods:
            out.append(emit_wrapper(fn, native, "method", member=member))
            out.append("")
        if cls.ctor_fn:
            out.append(emit_wrapper(cls.ctor_fn, cls.ctor_native, "ctor", cls.id))
            out.append("")
    for cls in classes:
        out.append("const JSFunctionSpec k%sMethods[] = {" % cls.name)
        for method, fn, native, member in cls.methods:
            out.append('    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_PERMANENT),' % (method, native, member.length))
        for method, native, length in cls.hand:
            out.append('    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_PERMANENT),' % (method, native, length))
        out += ["    JS_FS_END,", "};", ""]
    out.append("const ClassSpec kClassSpecs[] = {")
    for cls in classes:
        out.append('    {%s, "%s", %s, %s, k%sMethods},' % (cls.id, cls.name, ("k%sClass" % cls.parent) if cls.parent else "kNoClass",
                                                           cls.ctor_native, cls.name))
    out += ["};", ""]
    return out


# What `this` or a handle argument of a hand-written function is read as, by the kinds it names.
HAND_TYPES = {"kSpace": "cpSpace", "kBody": "cpBody", "kAnyShape": "cpShape", "kPolyShape": "cpShape",
              "kArbiter": "cpArbiter", "kAnyConstraint": "cpConstraint"}
HAND_KEYS = ("count", "object", "self", "handle", "message", "function", "prototype", "call", "node", "body", "list")


class HandFunction:
    """A HAND line: the prologue of a function written by hand, and where it is defined (see FORMAT.md)."""

    def __init__(self, line, where, classes, error):
        import shlex

        words = shlex.split(line)
        self.native, self.where = words[0], where
        if not re.match(r"^(JSB|js)_\w+$", self.native):
            raise error("%s: not a hand-written function: %r" % (where, self.native))
        self.counts, self.object, self.self_kind, self.handle = [], False, None, None
        self.message = "Invalid number of arguments"
        self.function = self.prototype = self.call = self.node = self.body = self.list = None
        for word in words[1:]:
            key, _, value = word.partition("=")
            if key not in HAND_KEYS or (key == "object") != (value == ""):
                raise error("%s: %s: unknown word %r" % (where, self.native, word))
            if key == "count":
                if not re.match(r"^\d+(\|\d+)?$", value):
                    raise error("%s: %s: count= takes one or two numbers: %r" % (where, self.native, value))
                self.counts = [int(n) for n in value.split("|")]
            elif key == "object":
                self.object = True
            elif key in ("self", "handle"):
                if value not in HAND_TYPES:
                    raise error("%s: %s: unknown kind %r" % (where, self.native, value))
                setattr(self, "self_kind" if key == "self" else "handle", value)
            elif key == "message":
                self.message = value
            elif key in ("call", "node", "body"):
                setattr(self, key, value)
            else:
                name, _, length = value.rpartition(":")
                if not name or not length.isdigit():
                    raise error("%s: %s: %s= takes <name>:<length>" % (where, self.native, key))
                if key == "prototype":
                    cls, _, method = name.partition(".")
                    if cls not in classes or not method:
                        raise error("%s: %s: no class %r" % (where, self.native, cls))
                    self.prototype = (cls, method, int(length))
                elif key == "list":
                    spec, _, method = name.partition(".")
                    if not re.match(r"^k\w+$", spec) or not method:
                        raise error("%s: %s: list= takes k<List>.<name>:<length>" % (where, self.native))
                    self.list = (spec, method, int(length))
                else:
                    self.function = (name, int(length))
        if self.self_kind and self.handle:
            raise error("%s: %s: a function reads `this` or a handle, not both" % (where, self.native))
        if self.node and not self.call:
            raise error("%s: %s: node= reads `this` through call=" % (where, self.native))
        if self.call and (self.self_kind or self.handle or self.object):
            raise error("%s: %s: call= reads `this` only through node=" % (where, self.native))

    def emit(self):
        fail = 'return jsb_report_binding_error(cx, kChipmunkManualSource, __LINE__, name, "%s", "%s");'
        out = ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % self.native,
               '    const char* name = "%s";' % (self.call or self.native)]
        if self.call:
            # An engine object's method: the call holds `this`, and the reports name the call.
            out.append("    talvik2d::jsb::Call c(cx, argc, vp, name, kChipmunkManualSource);")
        out.append("    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);")
        if self.node:
            out += ["    talvik2d::%s* self = c.self<talvik2d::%s>(__LINE__);" % (self.node, self.node),
                    "    if (!self) return false;"]
        if self.object:
            out.append("    if (!args.thisv().isObject()) " + fail % ("%s", "Invalid jsthis object"))
        if self.counts:
            cond = " && ".join("args.length() != %d" % n for n in self.counts)
            out.append("    if (%s) %s" % (cond, fail % ("%s", self.message)))
        passed = ""
        if self.self_kind:
            out += ["    if (!args.thisv().isObject()) " + fail % ("%s", "Invalid jsthis object"),
                    "    Record* record = recordOf(&args.thisv().toObject());",
                    "    if (!record) " + fail % ("%s", "Invalid private object"),
                    "    if (!lookup(record->handle, %s)) %s" % (self.self_kind, fail % ("%s", "Invalid handle"))]
            passed = ", static_cast<%s*>(record->handle)" % HAND_TYPES[self.self_kind]
        if self.handle:
            # The conversion's own messages, then "Invalid handle".
            out += ["    void* pointer = nullptr;",
                    "    if (!jsval_to_opaque(cx, args[0], &pointer)) return false;",
                    "    if (!lookup(pointer, %s)) %s" % (self.handle, fail % ("%s", "Invalid handle"))]
            passed = ", static_cast<%s*>(pointer)" % HAND_TYPES[self.handle]
        if self.node:
            passed = ", self"
        call = "c, " if self.call else ""
        if self.body:
            # The body is the table's own statements, with `this` or the handle read as a hand-written one gets it.
            out += ["    (void)cx;", "    (void)name;", "    (void)args;"]
            kind = self.self_kind or self.handle
            if kind:
                var, source = ("self", "record->handle") if self.self_kind else ("handle", "pointer")
                out.append("    auto* %s = static_cast<%s*>(%s);" % (var, HAND_TYPES[kind], source))
            out += ["    %s" % self.body, "}"]
            return "\n".join(out)
        out += ["    return hand::%s(cx, %sargs, name%s);" % (self.native, call, passed), "}"]
        return "\n".join(out)

    def declaration(self):
        kind = self.self_kind or self.handle
        extra = ", %s* %s" % (HAND_TYPES[kind], "self" if self.self_kind else "handle") if kind else ""
        if self.node:
            extra = ", talvik2d::%s* self" % self.node
        call = "talvik2d::jsb::Call& c, " if self.call else ""
        return "bool %s(JSContext* cx, %sJS::CallArgs& args, const char* name%s);" % (self.native, call, extra)


class NodeClass:
    """A HAND `@class` line: an engine class registered with the namespace, its constructor and lists from the
    table's lines (see FORMAT.md)."""

    KEYS = ("native", "parent", "constructor", "methods", "statics")

    def __init__(self, line, where, error):
        words = line.split()
        m = re.match(r"^(\w+)\.(\w+)$", words[1]) if len(words) > 1 else None
        if not m:
            raise error("%s: @class takes <namespace>.<Class>" % where)
        self.ns, self.name, self.where, self.extend = m.group(1), m.group(2), where, False
        for word in words[2:]:
            key, _, value = word.partition("=")
            if word == "extend":
                self.extend = True
            elif key in self.KEYS and value:
                setattr(self, key, value)
            else:
                raise error("%s: %s: unknown word %r" % (where, self.name, word))
        missing = [key for key in self.KEYS if not hasattr(self, key)]
        if missing:
            raise error("%s: %s: no %s=" % (where, self.name, missing[0]))

    def emit(self, ns):
        return ["    static const talvik2d::jsb::ClassSpec k%s = {" % self.name,
                '        "%s", "%s", "%s", typeid(talvik2d::%s).name(), typeid(talvik2d::%s).name(), %s, %s, %s,'
                % (self.ns, self.name, self.name, self.native, self.parent, self.constructor, self.methods,
                   self.statics),
                '        true, %s, "%s"};' % ("true" if self.extend else "false", self.ns),
                "    talvik2d::jsb::registerClass(cx, %s, k%s);" % (ns, self.name)]


def parse_hand(path, classes, error):
    if not os.path.exists(path):
        return []
    names = {cls.name for cls in classes}
    hand, seen = [], {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("@class"):
                hand.append(NodeClass(line, "HAND:%d" % number, error))
                continue
            fn = HandFunction(line, "HAND:%d" % number, names, error)
            if fn.native in seen:
                raise error("HAND:%d: %s is listed twice (first at %s)" % (number, fn.native, seen[fn.native]))
            seen[fn.native] = "HAND:%d" % number
            hand.append(fn)
    nodes = [n for n in hand if isinstance(n, NodeClass)]
    fns = [fn for fn in hand if not isinstance(fn, NodeClass)]
    for node in nodes:
        if node.constructor not in seen:
            raise error("%s: %s: the constructor %s is no line of the table" % (node.where, node.name, node.constructor))
        for spec in (node.methods, node.statics):
            if spec not in lists(fns):
                raise error("%s: %s: no line is in the list %s" % (node.where, node.name, spec))
    return fns, nodes


def lists(hand):
    names = []
    for fn in hand:
        if fn.list and fn.list[0] not in names:
            names.append(fn.list[0])
    return names


def emit_hand(hand, nodes):
    """The hand-written functions' prologues (in jsb::cp), the lists that define them on the namespace and
    the prototypes, and the registration of the `@class` lines."""
    out = ["// The bodies written by hand (manual/chipmunk), called after their prologue.", "namespace hand {"]
    out += [fn.declaration() for fn in hand if not fn.body]
    out += ["} // namespace hand", ""]
    for fn in hand:
        out += [fn.emit(), ""]
    out += ["namespace {", "", "const JSFunctionSpec kHandFunctions[] = {"]
    out += ['    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_PERMANENT),' % (fn.function[0], fn.native, fn.function[1])
            for fn in hand if fn.function]
    out += ["    JS_FS_END,", "};", ""]
    protos = []
    for fn in hand:
        if fn.prototype and fn.prototype[0] not in protos:
            protos.append(fn.prototype[0])
    for cls in protos:
        out.append("const JSFunctionSpec k%sHandMethods[] = {" % cls)
        out += ['    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_PERMANENT),' % (fn.prototype[1], fn.native, fn.prototype[2])
                for fn in hand if fn.prototype and fn.prototype[0] == cls]
        out += ["    JS_FS_END,", "};", ""]
    out += ["} // namespace", ""]
    for spec in lists(hand):
        # Lists of a class registered by hand, in table order.
        out.append("const JSFunctionSpec %s[] = {" % spec)
        out += ['    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_PERMANENT),' % (fn.list[1], fn.native, fn.list[2])
                for fn in hand if fn.list and fn.list[0] == spec]
        out += ["    JS_FS_END,", "};", ""]
    out += ["bool defineHandFunctions(JSContext* cx, JS::HandleObject ns) {",
            "    if (!JS_DefineFunctions(cx, ns, kHandFunctions)) return false;"]
    for cls in protos:
        out += ["    JS::RootedObject %sProto(cx, prototypeOf(k%sClass));" % (cls.lower(), cls),
                "    if (!%sProto || !JS_DefineFunctions(cx, %sProto, k%sHandMethods)) return false;"
                % (cls.lower(), cls.lower(), cls)]
    out += ["    return true;", "}", ""]
    if nodes:
        out += ["void defineNodeClasses(JSContext* cx, JS::HandleObject global) {"]
        spaces = []
        for node in nodes:
            if node.ns not in spaces:
                spaces.append(node.ns)
                out += ["    JS::RootedObject ns%d(cx);" % (len(spaces) - 1),
                        '    if (!jsb_get_or_create_object(cx, global, "%s", &ns%d)) return;' % (node.ns, len(spaces) - 1)]
            out += node.emit("ns%d" % spaces.index(node.ns))
        out += ["}", ""]
    return out


def generate(table_dir, out_dir, write, error):
    info = parse_header(os.path.join(table_dir, "LIBRARY"), error)
    functions = parse_tables(table_dir, error)
    classes = parse_classes(os.path.join(table_dir, "CLASSES"), functions, error)
    module = info["module"]
    lines = ["// Generated by tools/bindgen from %s; never edited." % os.path.basename(table_dir),
             '#include "%s_functions.hpp"' % module]
    for inc in info["includes"]:
        lines.append("#include %s" % inc)
    lines += ["", "namespace talvik2d {", "namespace jsb {", "namespace cp {",
              'const char* const kFunctionsSource = "%s";' % info["source"]]
    # The class members written by hand (manual/chipmunk).
    for cls in classes:
        natives = [native for _, native, _ in cls.hand] + ([cls.ctor_native] if cls.ctor == "hand" else [])
        for native in natives:
            lines.append("bool %s(JSContext* cx, unsigned argc, JS::Value* vp);" % native)
    hand, nodes = parse_hand(os.path.join(table_dir, "HAND"), classes, error) or ([], [])
    if hand:
        lines += [""] + emit_hand(hand, nodes)
    lines += ["} // namespace cp",
              "} // namespace jsb", "} // namespace talvik2d", "", "namespace {", "",
              "using namespace talvik2d::jsb::cp;", ""]
    plain = [fn for fn in functions if not fn.method_only]
    for fn in plain:
        lines.append(emit_function(fn))
        lines.append("")
    lines.append("const JSFunctionSpec kFunctions[] = {")
    for fn in plain:
        lines.append('    JS_FN("%s", %s, %d, JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT),'
                     % (fn.name, fn.native, len(fn.params)))
    lines += ["    JS_FS_END,", "};", ""]
    if classes:
        lines += emit_classes(classes)
    lines += ["} // namespace", "",
              "bool %s(JSContext* cx, JS::HandleObject ns) { return JS_DefineFunctions(cx, ns, kFunctions); }" % info["register"],
              ""]
    header = ["// Generated by tools/bindgen; never edited.", "#pragma once", "", "#include <jsapi.h>", "",
              "// Defines every generated plain function on the namespace object; false when the engine fails.",
              "bool %s(JSContext* cx, JS::HandleObject ns);" % info["register"], ""]
    if classes:
        classes_fn = "jsb_%s_define_classes" % module
        lines += ["bool %s(JSContext* cx, JS::HandleObject ns) {" % classes_fn,
                  "    return talvik2d::jsb::cp::defineClasses(cx, ns, kClassSpecs, sizeof kClassSpecs / sizeof kClassSpecs[0]);", "}", ""]
        header += ["namespace talvik2d {", "namespace jsb {", "namespace cp {", "",
                   "// The script classes, parents first.", "enum ClassId : int {", "    kNoClass = -1,"]
        header += ["    %s," % cls.id for cls in classes]
        header += ["    kClassCount,", "};", "", "} // namespace cp", "} // namespace jsb", "} // namespace talvik2d", "",
                   "// Creates every class in the namespace object, parents first; false when the engine fails.",
                   "bool %s(JSContext* cx, JS::HandleObject ns);" % classes_fn, ""]
    if hand:
        header += ["namespace talvik2d {", "namespace jsb {", "namespace cp {", "",
                   "// Defines the functions of the HAND table on the namespace object and the prototypes; false",
                   "// when the engine fails.", "bool defineHandFunctions(JSContext* cx, JS::HandleObject ns);", "",
                   "// The functions of the HAND table, for the lists written by hand."]
        header += ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp);" % fn.native for fn in hand]
        header += ["extern const JSFunctionSpec %s[];" % spec for spec in lists(hand)]
        if nodes:
            header += ["", "// Registers the classes of the `@class` lines on their namespaces, in table order.",
                       "void defineNodeClasses(JSContext* cx, JS::HandleObject global);"]
        header += ["",
                   "} // namespace cp", "} // namespace jsb", "} // namespace talvik2d", ""]
    manifest = {"module": module, "namespace": info["ns"], "functions": [fn.manifest() for fn in plain],
                "classes": [cls.manifest() for cls in classes]}
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "%s_functions.cpp" % module), "\n".join(lines))
    write(os.path.join(out_dir, "%s_functions.hpp" % module), "\n".join(header))
    write(os.path.join(out_dir, "%s.manifest.json" % module), json.dumps(manifest, indent=1, sort_keys=True) + "\n")
