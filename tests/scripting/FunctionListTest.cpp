// Every script class, namespace and object the boot registers, walked at run time, against the lists kept
// beside the binding tables (auto/<module>/FUNCTIONS): a table or a registrar that drops, adds or renames a
// function, or a table whose count message changes form, fails here.
#include <string>

#include "app/BindingModules.h"
#include "CoreModuleFixture.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace {

using scripttest::readText;

class FunctionList : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        for (talvik2d::RegistrationCallback callback : talvik2d::bindingModules())
            core()->addRegistrationCallback(callback);
        startHost();
        ASSERT_TRUE(core()->evalString(readText(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_boot.js").c_str()));
    }

public:
    void setText(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), text));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }
    std::string evalText(const char* text) { return evalToString(text); }
    // Walks what the boot registered; the result is also left in the script global walkText.
    std::string walkRegistered();
    static std::string readLists() {
        std::string lists;
        for (const char* module : {"core", "audioengine", "ui", "builder", "spine", "studio", "chipmunk", "extension3d",
                                   "extension", "3d", "physics3d", "navmesh"}) {
            lists += readText(std::string(TALVIK_BINDING_TABLES_DIR) + "/" + module + "/FUNCTIONS") + "\n";
        }
        return lists;
    }
};

// The walk: one line per class (keyed by namespace and "_className", so a class whose script name a later
// registration took over still has its own line), per namespace and per plain object in a namespace:
// "key: methods | functions of the constructor or object". Only native functions count (not the boot
// script's). A name ends in "~" when a wrong count reports no counts, in "+" when it is written by hand
// (its messages are its own); a plain name reports the counts.
const char* kWalk = R"JS(
(function () {
    var forms = {};
    JSON.parse(manifestsText).forEach(function (m) {
        m.classes.forEach(function (c) {
            var mark = function (f) { return f.message === 'countless' ? '~' : f.message === 'custom' ? '+' : ''; };
            var entry = {methods: {}, statics: {}};
            c.methods.forEach(function (f) { entry.methods[f.name] = mark(f); });
            c.statics.forEach(function (f) { entry.statics[f.name] = mark(f); });
            forms[m.namespace + '.' + c.native] = entry;
        });
    });
    var isNative = function (f) { return /\[native code\]\s*\}$/.test(Function.prototype.toString.call(f)); };
    // A native constructor with a prototype object: a class of its own line.
    var isClass = function (v) {
        return typeof v === 'function' && isNative(v) && Object.prototype.hasOwnProperty.call(v, 'prototype') &&
               typeof v.prototype === 'object' && v.prototype !== null;
    };
    var natives = function (obj, known) {
        var out = [];
        Object.getOwnPropertyNames(obj).forEach(function (k) {
            if (k === 'constructor') return;
            var d = Object.getOwnPropertyDescriptor(obj, k);
            if (!d || typeof d.value !== 'function' || !isNative(d.value) || isClass(d.value)) return;
            out.push(k + (known ? (k in known ? known[k] : '+') : '+'));
        });
        return out;
    };
    var lines = [], seen = [];
    var line = function (key, methods, statics) {
        lines.push(key + ':' + (methods.length ? ' ' + methods.join(' ') : '') + (statics.length ? ' | ' + statics.join(' ') : ''));
    };
    var addClass = function (ns, name, ctor) {
        var own = ctor.prototype;
        for (var p = own; p && p !== Object.prototype && p !== Function.prototype; p = Object.getPrototypeOf(p)) {
            if (seen.indexOf(p) >= 0) continue;
            var named = Object.prototype.hasOwnProperty.call(p, '_className');
            if (p !== own && !named) continue;
            seen.push(p);
            var key = ns + '.' + (named ? p._className : name);
            var known = forms[key] || null;
            var c = Object.prototype.hasOwnProperty.call(p, 'constructor') ? p.constructor : ctor;
            line(key, natives(p, known && known.methods), natives(c, known && known.statics));
        }
    };
    ['zq', 'zqui', 'zqs', 'sp', 'jsb', 'sys', 'gl'].forEach(function (ns) {
        var root = this[ns];
        var plain = [];
        Object.getOwnPropertyNames(root).forEach(function (k) {
            var d = Object.getOwnPropertyDescriptor(root, k);
            if (!d || !('value' in d)) return;
            if (isClass(d.value)) addClass(ns, k, d.value);
            else if (d.value && typeof d.value === 'object' && !Array.isArray(d.value)) plain.push(k);
        });
        line(ns, [], natives(root, null));
        plain.forEach(function (k) {
            var fns = natives(root[k], null);
            if (fns.length) line(ns + '.' + k, [], fns);
        });
    }, this);
    ['XMLHttpRequest', 'WebSocket', 'SocketIO', 'JavaScriptObjCBridge'].forEach(function (name) {
        if (typeof this[name] === 'function') addClass('global', name, this[name]);
    }, this);
    return lines.join('\n');
}).call(this)
)JS";

// Compares the walk with the lists: the same keys, the same names, the same message forms.
const char* kCompare = R"JS(
(function () {
    var parse = function (text) {
        var out = {};
        text.split('\n').forEach(function (l) {
            l = l.replace(/#.*$/, '').trim();
            if (!l) return;
            var colon = l.indexOf(':');
            var key = l.slice(0, colon), rest = l.slice(colon + 1).split('|');
            var set = function (s) { return (s || '').trim().split(/\s+/).filter(Boolean); };
            if (key in out) out.duplicate = (out.duplicate || []).concat(key);
            out[key] = {methods: set(rest[0]), statics: set(rest[1])};
        });
        return out;
    };
    var listed = parse(listsText), walked = parse(walkText), problems = [];
    var plain = function (n) { return n.replace(/[~+]$/, ''); };
    if (listed.duplicate) problems.push('listed twice: ' + listed.duplicate.join(', '));
    Object.keys(walked).forEach(function (key) {
        if (!(key in listed)) { problems.push('not listed: ' + key); return; }
        ['methods', 'statics'].forEach(function (kind) {
            var sep = kind === 'methods' ? '#' : '.';
            var want = listed[key][kind], have = walked[key][kind];
            have.forEach(function (n) {
                var match = want.filter(function (w) { return plain(w) === plain(n); })[0];
                if (match === undefined) problems.push('registered, not listed: ' + key + sep + n);
                else if (match !== n) problems.push('message form: ' + key + sep + plain(n) + ' is listed as "' + match + '", registered as "' + n + '"');
            });
            want.forEach(function (w) {
                if (!have.some(function (n) { return plain(n) === plain(w); })) problems.push('listed, not registered: ' + key + sep + plain(w));
            });
        });
    });
    Object.keys(listed).forEach(function (key) {
        if (key !== 'duplicate' && !(key in walked)) problems.push('listed, not registered: ' + key);
    });
    return problems.join('\n');
})()
)JS";

std::string FunctionList::walkRegistered() {
    setText("manifestsText", "[" + readText(TALVIK_CORE_MANIFEST) + "," + readText(TALVIK_AUDIOENGINE_MANIFEST) + "," +
                                 readText(TALVIK_UI_MANIFEST) + "," + readText(TALVIK_BUILDER_MANIFEST) + "," +
                                 readText(TALVIK_SPINE_MANIFEST) + "," + readText(TALVIK_STUDIO_MANIFEST) + "," +
                                 readText(TALVIK_EXTENSION3D_MANIFEST) + "," + readText(TALVIK_EXTENSION_MANIFEST) +
                                 "," + readText(TALVIK_3D_MANIFEST) + "," + readText(TALVIK_PHYSICS3D_MANIFEST) + "," +
                                 readText(TALVIK_NAVMESH_MANIFEST) + "]");
    const std::string walk = evalToString(kWalk);
    setText("walkText", walk);
    return walk;
}

// The walk against the given lists: one line per problem, empty when they agree.
std::string compareWithLists(FunctionList& test, const std::string& lists) {
    test.setText("listsText", lists);
    return test.evalText(kCompare);
}

TEST_F(FunctionList, EveryRegisteredFunctionIsListedWithItsCountMessage) {
    const std::string walk = walkRegistered();
    ASSERT_NE(walk, "<failed>");
    EXPECT_EQ(compareWithLists(*this, readLists()), "") << "the walk, to compare:\n" << walk;
}

// The comparison itself: a dropped function, a changed count message and a class nobody registers.
TEST_F(FunctionList, ADroppedFunctionOrAChangedMessageIsReported) {
    ASSERT_NE(walkRegistered(), "<failed>");
    std::string lists = readLists();
    const size_t node = lists.find("\nzq.Node: ");
    ASSERT_NE(node, std::string::npos);
    const size_t end = lists.find('\n', node + 1);
    std::string line = lists.substr(node, end - node);
    for (const char* from : {" addChild~", " getTag "}) ASSERT_NE(line.find(from), std::string::npos) << from;
    line.replace(line.find(" addChild~"), 10, "");
    line.replace(line.find(" getTag "), 8, " getTag~ ");
    lists.replace(node, end - node, line + "\nzq.Nowhere: go");
    EXPECT_EQ(compareWithLists(*this, lists),
              "registered, not listed: zq.Node#addChild~\n"
              "message form: zq.Node#getTag is listed as \"getTag~\", registered as \"getTag\"\n"
              "listed, not registered: zq.Nowhere");
}

} // namespace
