// The script fuzzer: finds at run time every class and function the bindings define (every global that is not
// the language's own), then plays a seeded run of statements on them with hostile arguments, across frames.
// main.js sets FUZZ = {seed, calls, skip: [fault classes to leave out]} and requires this file. Each
// statement is printed as "fuzz: #N <text>" before it runs; "fuzz: end" closes a run that reached its end.
require("hostile.js");
(function (config) {
    var say = log;
    var skip = {};
    (config.skip || []).forEach(function (name) { skip[name] = true; });
    // Fault classes that may be left out (skip), each with what it stops the generator doing:
    //   release           release() and autorelease() beyond the script's own retains
    //   conversion        arguments whose conversion removes or releases the node being operated on
    //   enumerate         enumerateChildren callbacks that change the tree
    //   callback-removal  callbacks that remove, clean up, release or unschedule anything
    //   uninit            objects made with `new` or given a new native by ctor (creating functions make objects)
    //   bigarray          sparse arrays of a million elements
    //   counts            counts near 2^31 (and objects whose methods answer them), texts of 262,150 characters
    //   self-link         an object given to its own methods as an argument
    //   touch             touches that go on across frames (moved, ended, cancelled or never ended), wheel scrolls
    //   transition        transitions that replace running ones; onEnter, onExit and the like called on transitions
    //   exit              the director ended at the end of a run, with what the run made still alive
    //   self-callback     callbacks of every kind (actions, schedules, listeners, physics handlers, 3D
    //                     collisions, enter and exit, widgets, skeletons, armatures, table views, downloads,
    //                     performed functions) that remove, release, re-add or replace what calls them, or fire
    //                     the same event again from inside (hostile.js, H.selfish)
    //   extremes          numbers finite but extreme for physics setters (2D and 3D)
    var known = ["release", "conversion", "enumerate", "callback-removal", "uninit", "bigarray", "counts",
        "self-link", "touch", "transition", "exit", "self-callback", "extremes"];
    Object.keys(skip).forEach(function (name) {
        if (known.indexOf(name) < 0) throw new Error("fuzz: unknown fault class " + name);
    });

    // ---- seeded choices (mulberry32) ----
    var state = (config.seed >>> 0) ^ 0x9e3779b9;
    function next() {
        state = (state + 0x6d2b79f5) >>> 0;
        var t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return (t ^ (t >>> 14)) >>> 0;
    }
    function below(n) { return n > 0 ? next() % n : 0; }
    function chance(p) { return next() < p * 4294967296; }
    function pick(list) { return list[below(list.length)]; }

    // ---- what the bindings define ----
    // The language's own globals; everything else on the global object is the runtime's.
    var language = ["Object", "Function", "Array", "Number", "parseFloat", "parseInt", "Infinity", "NaN",
        "undefined", "Boolean", "String", "Symbol", "Date", "Promise", "RegExp", "Error", "AggregateError",
        "InternalError", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
        "globalThis", "JSON", "Math", "Atomics", "Intl", "ArrayBuffer", "SharedArrayBuffer", "DataView",
        "Int8Array", "Uint8Array", "Int16Array", "Uint16Array", "Int32Array", "Uint32Array", "Float32Array",
        "Float64Array", "Uint8ClampedArray", "BigInt64Array", "BigUint64Array", "BigInt", "Map", "Set",
        "WeakMap", "WeakSet", "WeakRef", "FinalizationRegistry", "Proxy", "Reflect", "WebAssembly", "escape",
        "unescape", "decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent", "eval", "isFinite",
        "isNaN", "uneval", "toSource", "FUZZ", "P", "H"];
    // Calls that end the process or restart the script engine: the run would stop there (popping the last
    // scene, or to level 0, ends the director).
    var ends = ["end", "restart", "close", "__restartVM", "restartVM", "exit", "quit", "popScene",
        "popToSceneStackLevel"];
    // Classes whose constructor ends the calling script (the bindings' manifests say which).
    var refusing = new Set(config.refusing || []);
    // What the parameters of the library functions are, where the manifests say (cp.spaceSetIterations:
    // handle, int): handles of their own module and counts for their integers.
    var params = config.params || {};
    var functions = []; // namespace functions and statics: {text, name, length}
    var classes = [];   // {text, ctor, name}
    var ctors = [];     // constructors of classes
    var className = new Map(); // prototype -> script name
    var singletons = []; // objects found under namespaces (jsb.fileUtils and the like)
    var classModule = new Map(); // prototype -> the module the class is bound under
    var seen = new Set();
    function moduleOf(text) { return text.split(/[.[]/)[0]; }

    function member(name) {
        return /^[A-Za-z_$][\w$]*$/.test(name) ? "." + name : "[" + JSON.stringify(name) + "]";
    }
    function isClass(fn) {
        var proto = fn.prototype;
        if (!proto || typeof proto !== "object") return false;
        try { return Object.getOwnPropertyNames(proto).some(function (n) { return n !== "constructor"; }); }
        catch (e) { return false; }
    }
    function walk(object, text, depth) {
        if (seen.has(object)) return;
        seen.add(object);
        var names;
        try { names = Object.getOwnPropertyNames(object); } catch (e) { return; }
        names.forEach(function (name) {
            if (["prototype", "constructor", "caller", "arguments", "length", "name"].indexOf(name) >= 0) return;
            if (depth === 0 && language.indexOf(name) >= 0) return;
            var d;
            try { d = Object.getOwnPropertyDescriptor(object, name); } catch (e) { return; }
            if (!d || d.get || d.set) return;
            var value = d.value, path = depth === 0 ? name : text + member(name);
            if (typeof value === "function") {
                if (ends.indexOf(name) >= 0) return;
                if (isClass(value)) {
                    if (!seen.has(value.prototype)) {
                        var native = Object.prototype.hasOwnProperty.call(value.prototype, "_className") ?
                            value.prototype._className : null;
                        classes.push({text: path, ctor: value, name: name, refusing: refusing.has(native)});
                        ctors.push(value);
                        className.set(value.prototype, name);
                        classModule.set(value.prototype, moduleOf(path));
                    }
                    walk(value, path, depth + 1);
                    seen.add(value.prototype);
                } else {
                    // A class's statics (zq.Repeat.create) keep their class: its family gives their arguments.
                    functions.push({text: path, name: name, length: value.length,
                                    owner: typeof object === "function" ? object : null});
                }
            } else if (value && typeof value === "object" && depth < 3) {
                var proto = Object.getPrototypeOf(value);
                if (proto === Object.prototype || proto === null) walk(value, path, depth + 1);
                else if (!Array.isArray(value)) singletons.push(path);
            }
        });
    }
    walk(globalThis, "", 0);

    // Methods and accessors along an object's prototype chain, found once per prototype.
    var methodCache = new Map();
    function ownMethods(proto) {
        var found = methodCache.get(proto);
        if (found) return found;
        found = [];
        var owner = className.get(proto);
        var ownerText = null;
        classes.forEach(function (c) { if (c.ctor.prototype === proto) ownerText = c.text + ".prototype"; });
        Object.getOwnPropertyNames(proto).forEach(function (name) {
            if (name === "constructor" || name === "__proto__" || ends.indexOf(name) >= 0) return;
            var d = Object.getOwnPropertyDescriptor(proto, name);
            if (!d) return;
            if (d.get || d.set) found.push({name: name, accessor: true, owner: ownerText});
            else if (typeof d.value === "function")
                found.push({name: name, length: d.value.length, owner: ownerText, className: owner});
        });
        methodCache.set(proto, found);
        return found;
    }
    function methodsOf(object) {
        var all = [];
        for (var proto = Object.getPrototypeOf(object); proto && proto !== Object.prototype &&
             proto !== Function.prototype; proto = Object.getPrototypeOf(proto))
            all = all.concat(ownMethods(proto));
        return all;
    }
    // Class names along the chain: what a method name's words are matched against.
    function kinds(object) {
        var names = [];
        for (var proto = Object.getPrototypeOf(object); proto && proto !== Object.prototype;
             proto = Object.getPrototypeOf(proto)) {
            var name = className.get(proto);
            if (name) names.push(name);
        }
        return names.join(" ");
    }
    // The module of an object's class (the nearest bound class along its chain).
    function moduleOfObject(object) {
        for (var proto = Object.getPrototypeOf(object); proto && proto !== Object.prototype;
             proto = Object.getPrototypeOf(proto)) {
            var module = classModule.get(proto);
            if (module) return module;
        }
        return "";
    }
    var constructible = classes.filter(function (c) { return !c.refusing; });
    var transitionClasses = classes.filter(function (c) {
        return /^Transition/.test(c.name) && typeof c.ctor.create === "function" && !c.refusing;
    });
    var lifecycle = /^(onEnter|onExit|onEnterTransitionDidFinish|onExitTransitionDidStart|cleanup)$/;
    // A seed's focus: a few classes whose objects most of its statements make and use, so that a run goes
    // deep into them (a second call on the same object, the object staged and drawn, its children) instead of
    // touching every class once.
    var focus = [];
    for (var f = 0; f < 4 && constructible.length; f++) focus.push(pick(constructible));
    var focusNames = focus.map(function (c) { return c.name; });
    var focusMakers = functions.filter(function (fn) {
        return fn.owner && /^create/.test(fn.name) && focus.some(function (c) { return c.ctor === fn.owner; });
    });
    var allMethods = [];
    classes.forEach(function (c) {
        ownMethods(c.ctor.prototype).forEach(function (m) { if (!m.accessor && m.owner) allMethods.push(m); });
    });
    var methodNames = Array.from(new Set(allMethods.map(function (m) { return m.name; })));
    var creators = functions.filter(function (f) { return /^(create|get|new)/.test(f.name); });
    var destructive = /^(remove|cleanup|release|autorelease|unschedule|stop|replaceScene|popScene|popTo|pushScene|runWithScene|setScheduler|setActionManager|setEventDispatcher|purge|destroy|reset)/;
    var network = /http|socket|url|download|connect|open|send/i;

    // ---- the pool ----
    var slots = 0;       // P[slots] is the next statement's result
    var objects = [];    // slots that hold objects, newest last
    var retains = new Map(); // object -> retains the run still owes
    var slotModule = new Map(); // slot -> the module whose function, class or object made its value
    var byModule = {};   // module -> slots of any object its functions made (library handles too)
    function remember(slot) {
        var value = P[slot];
        var methods = 0;
        var module = slotModule.get(slot);
        if (module && value && typeof value === "object" && value !== H) {
            var list = byModule[module] = byModule[module] || [];
            list.push(slot);
            if (list.length > 200) list.splice(0, 50);
        }
        // A proxy the statements made may throw from any trap: it is no object to call methods on.
        try { methods = value && typeof value === "object" && value !== H ? methodsOf(value).length : 0; } catch (e) {}
        if (methods) {
            objects.push(slot);
            if (objects.length > 400) objects.splice(0, 100);
        }
    }
    function focused() {
        var candidates = objects.filter(function (slot) {
            var names = kinds(P[slot]).split(" ");
            return focusNames.some(function (n) { return names.indexOf(n) >= 0; });
        });
        return candidates.length ? candidates[candidates.length - 1 - below(Math.min(candidates.length, 40))] : -1;
    }
    function anyObject() { return objects.length ? objects[objects.length - 1 - below(Math.min(objects.length, 120))] : -1; }
    // An object of the pool whose class names hold one of the method name's words (addChild: a Node).
    var synonyms = {Child: "Node", Parent: "Node", Target: "Node", Children: "Node", Scene: "Scene"};
    // FAMILY (class names) counts as words too: a Repeat's create gets actions, a node's setter nodes.
    function objectFor(methodName, family) {
        var words = (methodName || "").match(/[A-Z][a-z0-9]*/g) || [];
        words = words.map(function (w) { return synonyms[w] || w; }).concat(family || []);
        if (words.length && chance(0.7)) {
            var candidates = objects.filter(function (slot) {
                var k = kinds(P[slot]);
                return words.some(function (w) { return k.indexOf(w) >= 0; });
            });
            if (candidates.length) return candidates[below(candidates.length)];
        }
        return anyObject();
    }
    function nodes() {
        return objects.filter(function (slot) {
            var v = P[slot];
            return v && typeof v.addChild === "function" && typeof v.removeFromParent === "function";
        });
    }

    // ---- arguments ----
    var scalars = ["undefined", "null", "NaN", "Infinity", "-Infinity", "-0", "2147483648", "4294967296",
        "-2147483649", "1e308", "5e-324", "H.big", '""', 'Symbol("s")', "10n", "2n ** 64n", "9007199254740993"];
    var plain = ["0", "1", "2", "3", "10", "-1", "0.5", "100.25", "true", "false", '""', '"a"', '"enemy"',
        '"fuzz.png"', '"res/none.plist"', '"%s%n%x"', '"\\u0000a"', '"\\ud800"', '"//enemy"', '"en.*"',
        "{x: 10, y: 20}", "{width: 32, height: 16}", "{x: 1, y: 2, width: 30, height: 40}",
        "{r: 255, g: 128, b: 0, a: 255}", "[{x: 0, y: 0}, {x: 10, y: 0}, {x: 10, y: 10}]", "[1, 2, 3]",
        "{x: NaN, y: Infinity, width: -1, height: 1e9}", "[]"];
    var urls = ['"http://127.0.0.1:9/"', '"ws://127.0.0.1:9/"', '"127.0.0.1:9"', '"http://127.0.0.1:9/' +
        'x?y=%00"', '""'];
    var hostileObjects = ["{}", "H.cyclic()", "H.thrower()", "H.throwerFn", "H.throwerArray", "[null, undefined]",
        "new Proxy([], {})", "[H.cyclic()]", "H.thenable(1)", "H.badThenable()", "H.generator()",
        "H.asyncGenerator()", "Promise.resolve(2)", "H.rejected()", "new Proxy(function () {}, {})",
        "(async function () {})", "(function* () {})", "Symbol.iterator", "-(2n ** 63n)"];
    function typedArray() { return "H.typed[" + below(8) + "]"; }
    // Counts a binding may take as they come: near 2^31 and 2^32, on either side, and ones a loop or an
    // allocation of that many items would take long over.
    var counts = ["2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "2 ** 31 - 2",
        "1073741824", "16777217", "1e9", "65536", "0x7fffffff", "-1"];
    var sizes = ["{width: 50, height: 20}", "{width: 0, height: 0}", "{width: 1e9, height: 1e9}",
        "{width: -10, height: NaN}"];
    // Files a seed's game has (the tool copies them from the samples), some without their extension.
    var assets = ['"res/bunny.png"', '"res/sheet.plist"', '"res/sheet.png"', '"res/title"', '"res/title.zqbi"',
        '"res/hero.json"', '"res/hero.atlas"', '"res/strip.tmx"', '"res/sparks.plist"', '"res/title.zxb"',
        '"res/hero_v15.json"', '"res/hero_sheet.plist"', '"res/cube.z3b"', '"res/none.png"'];
    function count() { return skip.counts ? pick(["3", "100", "0"]) : pick(counts); }
    // An object the engine may ask by method names: a data source answering a count, a size and an object.
    function delegate(ctx) {
        var other = objects.length && chance(0.7) ? "P[" + objectFor("Cell") + "]" : pick(["null", "{}", "1"]);
        return "H.delegate(" + (chance(0.6) ? count() : pick(["0", "1", "5"])) + ", " + pick(sizes) + ", " + other + ")";
    }
    // An object the same module made: its handles (cp bodies and spaces) and its objects for its own calls.
    function sameModule(ctx) {
        var list = byModule[ctx.module];
        if (list && list.length) return "P[" + list[list.length - 1 - below(Math.min(list.length, 60))] + "]";
        return null;
    }

    // Names that take counts, texts and data sources: those get them more often.
    var countName = /count|capacity|times|iteration|total|number|repeat|length|index|quantity|limit|max|init|reserve|draw|segment|sample/i;
    var textName = /string|text|title|label|placeholder|font/i;
    var sourceName = /delegate|dataSource|source|table/i;
    function typed(kind, ctx) {
        if (kind === "handle") {
            var same = chance(0.9) ? sameModule(ctx) : null;
            return same || argument(ctx);
        }
        if (kind === "int" || kind === "uint") return chance(0.4) ? count() : pick(["0", "1", "2", "3", "10", "-1"]);
        if (kind === "real" || kind === "decimal") {
            if (!skip.extremes && chance(0.25)) return pick(H.extremes);
            return chance(0.15) ? count() : pick(["0", "1", "0.5", "60", "-1", "1e-9", "NaN", "Infinity"]);
        }
        if (kind === "vect") {
            if (!skip.extremes && chance(0.25)) return "{x: " + pick(H.extremes) + ", y: " + pick(H.extremes) + "}";
            return pick(["{x: 0, y: 0}", "{x: 1, y: 0}", "{x: 10, y: -5}", "{x: NaN, y: 1e308}"]);
        }
        return argument(ctx);
    }
    // The 3D physics classes' setters and the world's step take extreme finite numbers and vectors too.
    var physics3d = /Physics3D|Physics3DRigidBody|Physics3DConstraint|Physics3DWorld|PhysicsSprite3D/;
    function argument(ctx) {
        var words = ctx.name + " " + (ctx.family[0] || "");
        if (!skip.extremes && physics3d.test(words) && /^(set|apply|step|create)/.test(ctx.name) && chance(0.3)) {
            var e = function () { return pick(H.extremes); };
            return chance(0.5) ? e() : "{x: " + e() + ", y: " + e() + ", z: " + e() + "}";
        }
        if (!skip.counts) {
            if (countName.test(words) && chance(0.15)) return count();
            if (textName.test(words) && chance(0.08)) return "H.digits";
        }
        if (sourceName.test(words) && ctx.depth < 2 && chance(0.25)) return delegate(ctx);
        if (ctx.module === "gl" && chance(0.5)) return chance(0.3) ? count() : pick(["0", "1", "2", "3", "4", "5", "6"]);
        var r = below(100);
        if (r < 9) return pick(scalars);
        if (r < 16) {
            var c = below(6);
            if (c === 0 && ctx.depth < 2) return delegate(ctx);
            if (c === 1) return skip.counts ? '"0123"' : "H.digits";
            return count();
        }
        if (r < 26 && ctx.module) {
            if (r < 18 && ctx.self >= 0 && !skip["self-link"]) return "P[" + ctx.self + "]";
            var same = sameModule(ctx);
            if (same) return same;
        }
        if (r < 31) return pick(assets);
        if (r < 33) return pick(sizes);
        if (r < 40) {
            var s = below(10);
            if (s === 0 && !skip.bigarray) return "H.sparse";
            if (s === 1) return typedArray();
            if (s === 2) return "H.staleAt(" + below(1000) + ")";
            if (s === 3 && !skip.conversion && ctx.self >= 0) return (chance(0.5) ? "H.remover(" : "H.releaser(") +
                "P[" + ctx.self + "])";
            if (s === 4 && !skip.conversion && objects.length) return (chance(0.5) ? "H.remover(" : "H.releaser(") +
                "P[" + anyObject() + "])";
            return pick(hostileObjects);
        }
        if (r < 58 && objects.length) return "P[" + objectFor(ctx.name, ctx.family) + "]";
        if (r < 65 && ctx.depth < 2) return callback(ctx);
        if (r < 67 && objects.length) return "[P[" + anyObject() + "], P[" + anyObject() + "]]";
        if (ctx.net) return pick(urls);
        return pick(plain);
    }
    function argumentList(length, ctx) {
        var n = chance(0.15) ? below(length + 3) : length;
        var kinds = ctx.text && params[ctx.text];
        var list = [];
        for (var i = 0; i < n; i++) list.push(kinds && i < kinds.length ? typed(kinds[i], ctx) : argument(ctx));
        return list.join(", ");
    }

    // A callback: a few statements of its own; a, b are the arguments the engine passes.
    var ids = 0;
    function callback(ctx) {
        var id = ++ids;
        var calm = skip["callback-removal"] || (skip.enumerate && ctx.name === "enumerateChildren");
        var body = [];
        for (var n = 1 + below(3); n > 0; n--) body.push("try { " + statement(ctx.depth + 1, calm) + " } catch (e) {}");
        var result = pick(["true", "false", "undefined", "1", "null"]);
        var maker = chance(0.25) ? "H.acb(" : "H.cb(";
        return maker + id + ", function (a, b) { " + body.join(" ") + " }, " + result + ")";
    }

    // ---- statements ----
    function named(m, calm, value) {
        if (calm && destructive.test(m.name)) return false;
        // ctor on an existing object gives it a new native that nothing initialised.
        if (skip.uninit && (m.name === "ctor" || m.name === "_ctor")) return false;
        if (m.name === "release" || m.name === "autorelease") return !skip.release;
        if (skip.transition && lifecycle.test(m.name) && (!value || /Transition/.test(kinds(value)))) return false;
        return true;
    }
    function call(target, fn, length, name, ctx) {
        return target + member(name) + "(" + argumentList(length, ctx) + ")";
    }
    // The class names of an object's family, for its arguments (Ref, which every class has, left out).
    function family(proto) {
        var names = [];
        for (; proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto)) {
            var name = className.get(proto);
            if (name && name !== "Ref") names.push(name);
        }
        return names;
    }
    function context(depth, name, module, words) {
        return {depth: depth, self: -1, name: name || "", net: false, module: module || "", family: words || [],
                text: ""};
    }
    // One statement's text: a call whose result goes to a new slot, or an assignment.
    function statement(depth, calm) {
        var slot = slots++;
        var ctx = context(depth);
        var text = statementInto(slot, depth, calm, ctx);
        if (ctx.module) slotModule.set(slot, ctx.module);
        return text;
    }
    function statementInto(slot, depth, calm, ctx) {
        var into = "P[" + slot + "] = ";
        var kind = below(100);
        if (depth > 0 && kind < 25) {
            // The object the engine handed to the callback, by a method name of any class.
            var name = pick(methodNames);
            if (calm && destructive.test(name)) name = "getName";
            if (name === "release" && skip.release) name = "retain";
            ctx.name = name;
            return into + "a" + member(name) + "(" + argumentList(below(3), ctx) + ")";
        }
        if (kind < 50 && objects.length) {
            var self = chance(0.6) ? focused() : -1;
            if (self < 0) self = objectFor("");
            var value = P[self];
            var methods = methodsOf(value).filter(function (m) { return named(m, calm, value); });
            if (!methods.length) return into + "P[" + self + "]";
            var m = pick(methods);
            ctx.self = self;
            ctx.name = m.name;
            ctx.net = network.test(m.name) || network.test(kinds(value));
            ctx.module = moduleOfObject(value);
            ctx.family = family(Object.getPrototypeOf(value));
            if (m.accessor)
                return chance(0.5) ? into + "P[" + self + "]" + member(m.name)
                                   : "P[" + self + "]" + member(m.name) + " = " + argument(ctx);
            if (m.name === "retain" && skip.release) return "P[" + self + "].retain(); H.owe(P[" + self + "])";
            if (m.name === "release" && skip.release) return "H.repay(P[" + self + "])";
            return into + call("P[" + self + "]", null, m.length, m.name, ctx);
        }
        if (kind < 58 && allMethods.length) {
            // A method of any class on an object of another class, a stale object or a plain value.
            var f = pick(allMethods);
            if (!named(f, calm, null)) return into + "null";
            ctx.name = f.name;
            ctx.module = moduleOf(f.owner);
            var thisText = objects.length && chance(0.6) ? "P[" + anyObject() + "]" : argument(ctx);
            return into + f.owner + member(f.name) + ".call(" + [thisText].concat(argumentList(f.length, ctx) || [])
                .join(", ") + ")";
        }
        if (kind < 66 && constructible.length && !skip.uninit) {
            var c = chance(0.5) ? pick(focus) : pick(constructible);
            ctx.net = network.test(c.name);
            ctx.name = c.name;
            ctx.module = moduleOf(c.text);
            ctx.family = family(c.ctor.prototype);
            var made = "new " + c.text + "(" + argumentList(chance(0.5) ? 0 : below(4), ctx) + ")";
            return into + (chance(0.1) ? "H.keepStale(" + made + ")" : made);
        }
        if (kind < 84 && functions.length) {
            var fn = focusMakers.length && chance(0.4) ? pick(focusMakers) :
                kind < 76 && creators.length ? pick(creators) : pick(functions);
            if (calm && destructive.test(fn.name)) return into + "null";
            ctx.name = fn.name;
            ctx.net = network.test(fn.text);
            ctx.module = moduleOf(fn.text);
            ctx.family = fn.owner ? family(fn.owner.prototype) : [];
            ctx.text = fn.text;
            var made2 = fn.text + "(" + argumentList(fn.length, ctx) + ")";
            return into + (chance(0.05) ? "H.keepStale(" + made2 + ")" : made2);
        }
        if (kind >= 96) {
            // Later, as a promise job: a reaction, an await, an async generator's step or a generator's.
            var body = "try { " + statement(depth + 1, calm) + " } catch (e) {}";
            return into + "H.job(" + below(H.jobKinds) + ", " + argument(ctx) + ", function (a) { " + body + " })";
        }
        if (kind < 88 && singletons.length) {
            var path = pick(singletons);
            return into + path;
        }
        return into + sequence(depth, calm);
    }
    // Touch plans, a letter a frame (see H.gesture): moved, ended, cancelled, began again or never ended.
    var plans = ['""', '"e"', '"c"', '"m"', '"mme"', '"-m-c"', '"--"', '"mb"', '"bm-e"', '"m-m-m"'];
    // The sequences across frames: staged nodes with actions, schedules, hooks, touches and scrolls that call
    // back, scenes and transitions replaced while they run.
    function sequence(depth, calm) {
        var list = nodes();
        if (!list.length) return "null";
        var n = "P[" + pick(list) + "]";
        var ctx = context(depth);
        var x = below(128), y = below(160);
        var which = below(calm ? 10 : 14);
        if (skip.touch && (which === 6 || which === 7)) which = 0;
        if (skip.transition && which === 11) which = 10;
        switch (which) {
        case 0: return "H.stage(" + n + ")";
        case 1: return "H.later(" + n + ", " + pick(["0", "0.02", "0.1"]) + ", " + callback(ctx) + ")";
        case 2: return "H.every(" + n + ", " + callback(ctx) + ", " + pick(["0", "0.01", "0.05"]) + ", " + below(5) + ")";
        case 3:
            var hookable = skip.uninit ? [] : constructible.filter(function (c) { return typeof c.ctor.extend === "function"; });
            return "H.hooked(" + pick(hookable.concat([{text: "zq.Node"}])).text + ", " + callback(ctx) + ")";
        case 4: return "H.touch(" + n + ", " + callback(ctx) + ", " + below(64) + ", " + below(96) + ")";
        case 5: return "H.stage(" + n + ").runAction(P[" + objectFor("Action") + "])";
        case 6: return "H.gesture(" + below(3) + ", " + x + ", " + y + ", " + pick(plans) + ", " + pick(["true", "false"]) + ")";
        case 7: return "H.wheel(" + x + ", " + y + ", " + pick(["-1", "1", "10", "-1e9", "NaN"]) + ")";
        case 8: return "H.afterFrames(" + below(6) + ", " + callback(ctx) + ")";
        case 9:
            // A physics space stepped every frame, as a game steps its world.
            var handles = byModule.cp || [];
            return handles.length ? "H.stepping(P[" + pick(handles) + "], " + (1 + below(60)) + ")" : "H.stage(" + n + ")";
        case 10: return "H.scene(" + below(3) + ")";
        case 11:
            var chosen = [];
            for (var k = 1 + below(3); k > 0; k--)
                chosen.push(transitionClasses.length && chance(0.8) ? pick(transitionClasses).text : "null");
            return "H.transitions([" + chosen.join(", ") + "], " + pick(["1", "2", "5"]) + ", " +
                pick(["0", "0.05", "0.5", "2"]) + ", " + pick(["false", "false", "true"]) + ")";
        case 12:
            if (!skip["self-callback"])
                return "H.selfish(" + below(H.selfKinds) + ", " + below(5) + ", " + (chance(0.5) ? n : "null") + ")";
            return n + ".removeFromParent(true)";
        default: return n + ".removeFromParent(" + pick(["true", "false"]) + ")";
        }
    }

    // ---- the numbers sweep ----
    // FUZZ.numbers = {shard, shards}: instead of a random run, every function of the shard's classes (and its
    // share of the plain functions) gets each extreme number in each of its number positions: a number kind of
    // one of its table forms (FUZZ.forms, from the manifests), every field of a record it takes, or, with no
    // forms known, each position up to its declared length; the other arguments are plain values of their
    // kinds. One object of every class is made first and the nodes among them run in the scene, so the frame
    // after each class draws and updates what the numbers set.
    var extremes = ["Infinity", "-Infinity", "NaN", "2147483648", "-2147483649", "1e308", "-1e308"];
    var recordFields = {Vec2: "x y", Point: "x y", Vec3: "x y z", Vec4: "x y z w", Quaternion: "x y z w",
        Size: "width height", Rect: "x y width height", Color3B: "r g b", Color4B: "r g b a", Color4F: "r g b a",
        AffineTransform: "a b c d tx ty", Acceleration: "x y z timestamp", BlendFunc: "src dst"};
    var numberKind = /^(int|uint|u16|ssize|long|ulong|float|double|Value)$|^(enum|int)[<[]/;
    var instances = new Map(); // prototype -> text of an object of that class
    function record(kind, v) {
        if (recordFields[kind]) return "{" + recordFields[kind].split(" ").map(function (k) {
            return k + ": " + v; }).join(", ") + "}";
        if (kind === "Mat4") return "[" + new Array(16).fill(v).join(", ") + "]";
        if (kind === "Vec2s") return "[{x: " + v + ", y: " + v + "}, {x: 1, y: 2}, {x: 3, y: 1}]";
        if (kind === "ints") return "[" + v + ", 1]";
        if (kind === "FontDefinition")
            return "{fontName: \"Arial\", fontSize: " + v + ", boundingWidth: " + v + ", boundingHeight: " + v +
                ", fillStyle: {r: " + v + ", g: 1, b: 1}, shadowEnabled: true, shadowOffsetX: " + v +
                ", shadowOffsetY: " + v + ", shadowBlur: " + v + ", shadowOpacity: " + v +
                ", strokeEnabled: true, strokeStyle: {r: " + v + ", g: 1, b: 1}, lineWidth: " + v + "}";
        return null;
    }
    function takesNumbers(kind) { return numberKind.test(kind) || record(kind, "1") !== null; }
    // A class's own object, else one of a class derived from it.
    function instanceFor(proto) {
        var text = instances.get(proto);
        if (text) return text;
        instances.forEach(function (t, p) { if (!text && proto.isPrototypeOf(p)) text = t; });
        return text;
    }
    function objectOf(kind) {
        var name = kind.replace(/[*!]/g, "").split("::").pop(), found = null;
        classes.forEach(function (c) { if (!found && c.name === name) found = instanceFor(c.ctor.prototype); });
        return found || "null";
    }
    function plainArgument(kind) {
        if (numberKind.test(kind)) return "1";
        var r = record(kind, "1");
        if (r) return r;
        if (kind === "bool") return "true";
        if (kind === "string" || kind === "cstring") return '"res/bunny.png"';
        if (kind === "strings") return '["a"]';
        if (/^fn</.test(kind)) return "function () {}";
        if (/\*!?$/.test(kind)) return objectOf(kind);
        if (/^(Vector|Items)</.test(kind) || kind === "ValueVector") return "[]";
        if (kind === "ValueMap" || kind === "ValueMapIntKey") return "{}";
        return "null";
    }
    // The argument lists of a function: for each number position, each extreme there.
    function numberCalls(key, length) {
        var lists = [], seen = new Set();
        var known = (config.forms || {})[key];
        var forms = known && known.length ? known.filter(function (form) { return form.indexOf("noscript") < 0; })
            : [new Array(Math.max(length, 1)).fill("double")];
        forms.forEach(function (form) {
            form.forEach(function (kind, p) {
                if (!takesNumbers(kind)) return;
                extremes.forEach(function (v) {
                    var list = form.map(function (other, i) {
                        return i !== p ? plainArgument(other) : numberKind.test(kind) ? v : record(kind, v);
                    }).join(", ");
                    if (!seen.has(list)) { seen.add(list); lists.push(list); }
                });
            });
        });
        return lists;
    }
    function numbersSweep(plan) {
        var id = 0;
        // An action a call made runs on a sprite of its own in the scene: its steps take what the numbers set.
        var action = zq.Action, actions = 0;
        function run(text) {
            var slot = slots++;
            text = "P[" + slot + "] = " + text;
            H.exec(id++, text, new Function(text));
            var made = P[slot];
            if (made instanceof action && actions < 2000 && !(made.isDone && made.getTarget && made.getTarget())) {
                actions++;
                text = "H.stage(new zq.Sprite()).runAction(P[" + slot + "])";
                H.exec(id++, text, new Function(text));
            }
        }
        H.exec(id++, "H.physicsScene()", function () { H.physicsScene(); });
        H.frame();
        // One object of every class: made by its create() when that takes nothing, else by new; a singleton
        // from its getter (zq.Director.getInstance()).
        var getters = /^(getInstance|sharedInstance|getDefault\w*|shared\w*)$/;
        classes.forEach(function (c) {
            var slot = slots;
            if (typeof c.ctor.create === "function") run(c.text + ".create()");
            if (!(P[slot] instanceof c.ctor) && !c.refusing) { slot = slots; run("new " + c.text + "()"); }
            functions.forEach(function (fn) {
                if (fn.owner === c.ctor && getters.test(fn.name) && !(P[slot] instanceof c.ctor)) {
                    slot = slots;
                    run(fn.text + "()");
                }
            });
            var value = P[slot];
            if (value && typeof value === "object" && value instanceof c.ctor) {
                instances.set(c.ctor.prototype, "P[" + slot + "]");
                if (typeof value.addChild === "function" && typeof value.removeFromParent === "function" &&
                    !/Scene|Transition/.test(kinds(value)))
                    run("H.stage(P[" + slot + "])");
            }
        });
        singletons.forEach(function (path) {
            var value;
            try { value = new Function("return " + path)(); } catch (e) { return; }
            var proto = value && typeof value === "object" ? Object.getPrototypeOf(value) : null;
            if (proto && className.has(proto) && !instances.has(proto)) instances.set(proto, path);
        });
        H.frame();
        classes.forEach(function (c, index) {
            if (index % plan.shards !== plan.shard) return;
            var self = instanceFor(c.ctor.prototype);
            if (self) ownMethods(c.ctor.prototype).forEach(function (m) {
                if (m.accessor || !named(m, false, null) || m.name === "ctor" || m.name === "_ctor") return;
                numberCalls(c.text + "#" + m.name, m.length).forEach(function (list) {
                    run(self + member(m.name) + "(" + list + ")");
                });
            });
            functions.forEach(function (fn) {
                if (fn.owner !== c.ctor) return;
                numberCalls(fn.text, fn.length).forEach(function (list) { run(fn.text + "(" + list + ")"); });
            });
            // What the numbers set, read back: a getter may convert it on its way to the script.
            if (self) ownMethods(c.ctor.prototype).forEach(function (m) {
                if (!m.accessor && m.length === 0 && /^(get|is)[A-Z]/.test(m.name)) run(self + member(m.name) + "()");
            });
            H.frame();
        });
        functions.forEach(function (fn, index) {
            if (fn.owner || index % plan.shards !== plan.shard) return;
            var kinds = params[fn.text];
            numberCalls(fn.text, kinds ? kinds.length : fn.length).forEach(function (list) {
                run(fn.text + "(" + list + ")");
            });
        });
        H.frame();
        H.finish("end of the numbers sweep " + plan.shard + " of " + plan.shards + ": " + H.calls + " statements in " +
                 H.frames + " frames", false);
    }
    if (config.numbers) {
        numbersSweep(config.numbers);
        return;
    }

    // ---- the run ----
    var total = config.calls || 3000;
    H.owe = function (object) { retains.set(object, (retains.get(object) || 0) + 1); };
    H.repay = function (object) {
        var owed = retains.get(object) || 0;
        if (!owed) return;
        retains.set(object, owed - 1);
        object.release();
    };
    say("fuzz: seed " + config.seed + ", " + classes.length + " classes, " + functions.length + " functions, " +
        allMethods.length + " methods, focus " + focusNames.join(" ") + (config.skip && config.skip.length ? ", leaving out " + config.skip.join(" ") : ""));
    if (config.listOnly) {
        classes.forEach(function (c) { say("fuzz: class " + c.text); });
        functions.forEach(function (f) { say("fuzz: function " + f.text); });
    }
    var made = 0;
    // Every kind of callback that turns on what calls it, once at the start of each seed (each seed its own
    // acts), so that a few seeds meet them all. They are made in a running scene with a 3D world: nodes of a
    // scene not yet running, or replaced, run no actions and get no events.
    if (!skip["self-callback"]) {
        H.exec(made++, "H.physicsScene()", function () { H.physicsScene(); });
        H.frame();
        for (var k = 0; k < H.selfKinds && H.calls < total; k++) {
            var selfText = "P[" + slots++ + "] = H.selfish(" + k + ", " + ((config.seed + k) % 5) + ", null)";
            H.exec(made++, selfText, new Function(selfText));
        }
        H.frame();
    }
    while (H.calls < total) {
        for (var n = 5 + below(30); n > 0 && H.calls < total; n--) {
            var slot = slots, text = "";
            try {
                text = statement(0, false);
                H.exec(made++, text, new Function(text));
                for (var s = slot; s < slots; s++) remember(s);
            } catch (e) {
                say("fuzz: generator error " + e + " in " + text);
            }
        }
        H.frame();
    }
    retains.forEach(function (owed, object) {
        while (owed-- > 0) try { object.release(); } catch (e) {}
    });
    var end = !skip.exit && chance(0.3);
    H.finish("end of seed " + config.seed + ": " + H.calls + " statements in " + H.frames + " frames" +
             (end ? ", then the director ends" : ""), end);
})(FUZZ);
