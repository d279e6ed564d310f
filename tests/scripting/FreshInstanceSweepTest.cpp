#include <jsapi.h>

void js_talvik2dx_builder_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_extension_register(JSContext* cx, JS::Handle<JSObject*> global);
namespace talvik2d {
void js_talvik2dx_extension_register_manual(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_builder_register_manual(JSContext* cx, JS::Handle<JSObject*> global);
} // namespace talvik2d

// The manifest smoke on live objects: every bound method of every class that scripts can make with `new`,
// called on a fresh, never initialised instance with no arguments and with each row of an argument table,
// then again while the instance takes part in a running scene (nodes added to it, actions run in it,
// listeners and components attached to a node of it) across frames. Every call returns or raises a script
// error, and the sweep reaches its end; a stage that does not names the last call it made.

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "DirectorBindingsFixture.h"
#include "kit/ScratchWorkingDirectory.h"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"
#include "ui_auto.hpp"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace {

class ManifestSweep : public scripttest::DirectorBindings {
protected:
    // Sweeps the classes of one module's manifest; calls listed in `allowed` may end the evaluation.
    void sweepManifest(const char* manifestPath, int minClasses, const std::set<std::string>& allowed);
};

class BuilderManifestSweep : public ManifestSweep {
protected:
    void registerModules() override {
        ManifestSweep::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_builder_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_builder_register_manual);
    }
};

class ExtensionManifestSweep : public ManifestSweep {
protected:
    void registerModules() override {
        ManifestSweep::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_extension_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_extension_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_ui_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_ui_register_manual);
    }
};

class UiManifestSweep : public ManifestSweep {
protected:
    void registerModules() override {
        ManifestSweep::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_ui_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_ui_register_manual);
    }
};

// Defines `sweep` over the manifest in `manifestText`. The arguments never run script code of their own
// (no valueOf, getters or proxies) and are small: what they test lies elsewhere.
const char* const kSweepScript = R"JS(
var sweep = (function () {
    var m = JSON.parse(manifestText);
    var calls = 0, problems = [], live = [];
    var self = {last: '', queue: [], cursor: 0};
    var ns = this[m.namespace];
    // Values a suite adds to every argument row (NaN, digits, huge numbers, released objects).
    var extraValues = this.sweepExtraValues || [];
    function protoOf(c) {
        var ctor = ns[c.script];
        var proto = ctor && ctor.prototype;
        while (proto && !(proto.hasOwnProperty('_className') && proto._className === c.native))
            proto = Object.getPrototypeOf(proto);
        return proto;
    }
    // Classes without a constructor for scripts come from their own create(), where a suite asks for it.
    var byCreate = !!this.sweepMadeByCreate;
    function madeByCreate(c) {
        return byCreate && c.variant === 'unavailable' && c.statics.some(function (f) { return f.name === 'create'; });
    }
    var classes = m.classes.filter(function (c) {
        return (c.variant === 'extendable' || c.variant === 'constructible' || madeByCreate(c)) && protoOf(c);
    });
    function make(c) {
        var Ctor = protoOf(c).constructor;
        if (madeByCreate(c)) {
            try { var made = Ctor.create(); if (made) return made; } catch (e) {}
            problems.push('no instance of ' + c.script);
            return null;
        }
        var rows = [[], [1], ['a'], [1, 1], [null, null], [{x: 1, y: 1, z: 1, timestamp: 0}], ['a', null, 1]];
        for (var i = 0; i < rows.length; i++) {
            try {
                var obj = Reflect.construct(Ctor, rows[i]);
                if (obj) return obj;
            } catch (e) {}
        }
        problems.push('no instance of ' + c.script);
        return null;
    }
    function argumentRows(length) {
        var plain = {x: 1, y: 1, z: 1, width: 2, height: 2, r: 1, g: 2, b: 3, a: 4, src: 1, dst: 0};
        var values = [undefined, null, 0, 1, 'a', plain, [1, 2], new zq.Node(), true].concat(extraValues);
        var rows = [[]];
        values.forEach(function (v) {
            var row = [];
            for (var i = 0; i < Math.max(length, 1); i++) row.push(v);
            rows.push(row);
        });
        return rows;
    }
    // Classes of another module whose methods are called on this module's objects too (a node's own setters
    // reach a widget's overrides of them), where a suite names them: {namespace, classes: [manifest classes]}.
    var inherited = this.sweepInherited ? this.sweepInherited.classes.map(function (b) {
        return {script: b.script, methods: b.methods, proto: this[this.sweepInherited.namespace][b.script].prototype};
    }, this) : [];
    // Queues a call of every method with every row on the object that holder.obj names when it runs.
    function queueMethods(name, proto, methods, holder, phase) {
        methods.forEach(function (f) {
            if (f.name === 'ctor') return;
            var rows = argumentRows(f.length);
            rows.forEach(function (args, row) {
                self.queue.push({label: phase + ' ' + name + '#' + f.name + ' row ' + row, run: function () {
                    if (!holder.obj) return;
                    calls++;
                    try { proto[f.name].apply(holder.obj, args); }
                    catch (e) {
                        if (!(e instanceof Error) || typeof e.message !== 'string' || !e.message)
                            problems.push(name + '#' + f.name + ' row ' + row + ' threw ' + String(e));
                    }
                }});
            });
        });
    }
    function queueCalls(c, holder, phase) { queueMethods(c.script, protoOf(c), c.methods, holder, phase); }
    function queue(label, run) { self.queue.push({label: label, run: run}); }
    function running() { return zq.Director.getInstance().getRunningScene(); }
    // Runs the queue from where it stopped: a call that ends the evaluation without an error is left
    // behind, and the next run goes on after it.
    self.run = function () {
        while (self.cursor < self.queue.length) {
            var task = self.queue[self.cursor++];
            self.last = task.label;
            task.run();
        }
        self.queue = [];
        self.cursor = 0;
        return calls;
    };
    self.classes = classes.length;
    // Each class on its own instance, outside any scene.
    self.alone = function () {
        classes.forEach(function (c) {
            var holder = {};
            queue('alone new ' + c.script, function () { holder.obj = make(c); });
            queueCalls(c, holder, 'alone');
        });
    };
    // Fresh instances take part in the running scene: nodes are added, actions run on a node of it,
    // listeners and components are attached to one; anything else the node keeps as its user object.
    self.enter = function () {
        classes.forEach(function (c) {
            queue('enter ' + c.script, function () {
                var obj = make(c);
                if (!obj) return;
                var holder = new zq.Node();
                running().addChild(holder);
                if (obj instanceof zq.Node) holder.addChild(obj);
                else if (obj instanceof zq.Action) holder.runAction(obj);
                else if (obj instanceof zq.EventListener)
                    zq.Director.getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(obj, holder);
                else if (obj instanceof zq.Component) holder.addComponent(obj);
                else if (c.isRef) holder.setUserObject(obj);
                live.push({c: c, obj: obj, holder: holder});
            });
        });
    };
    self.during = function () {
        live.forEach(function (l) { queueCalls(l.c, l, 'during'); });
    };
    self.leave = function () {
        live.forEach(function (l) {
            queue('leave ' + l.c.script, function () { if (__isObjectValid(l.holder)) l.holder.removeFromParent(true); });
        });
        live = [];
    };
    // Each inherited method on a fresh instance of its own: no other call has made the instance's parts first.
    self.inheritedAlone = function () {
        classes.forEach(function (c) {
            inherited.forEach(function (b) {
                if (!b.proto.isPrototypeOf(protoOf(c))) return;
                b.methods.forEach(function (f) {
                    var own = {};
                    queue('alone new ' + c.script, function () { own.obj = make(c); });
                    queueMethods(c.script + ' ' + b.script, b.proto, [f], own, 'alone');
                });
            });
        });
    };
    self.problems = function () { return problems.length ? problems.join('\n') : 'clean'; };
    return self;
}).call(this);
)JS";

void ManifestSweep::sweepManifest(const char* manifestPath, int minClasses, const std::set<std::string>& allowed) {
    std::string manifest = scripttest::readText(manifestPath);
    ASSERT_FALSE(manifest.empty());
    JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), manifest));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "manifestText", text));
    ASSERT_TRUE(core()->evalString(kSweepScript));
    const int classes = evalToInt("sweep.classes");
    EXPECT_GT(classes, minClasses);
    std::vector<std::string> ended;
    // Runs the queued stage to its end, across the calls that end an evaluation.
    auto runQueue = [&] {
        for (int restarts = 0; restarts < 1000; ++restarts) {
            JS::RootedValue out(cx());
            if (core()->evalString("sweep.run()", &out)) return;
            const std::string error = takeError();
            const std::string last = evalToString("sweep.last");
            if (error != "<none>" || !allowed.count(last)) ended.push_back(last + " (" + error + ")");
        }
        ADD_FAILURE() << "the sweep does not come to an end";
    };
    int alone = 0, during = 0, inherited = 0;
    captureLog([&] {
        ASSERT_TRUE(core()->evalString("sweep.alone()"));
        runQueue();
        alone = evalToInt("sweep.run()");
        drainPool();
        ASSERT_TRUE(core()->evalString("sweep.enter()"));
        runQueue();
        frames(3);
        ASSERT_TRUE(core()->evalString("sweep.during()"));
        runQueue();
        during = evalToInt("sweep.run()") - alone;
        frames(3);
        ASSERT_TRUE(core()->evalString("sweep.leave()"));
        runQueue();
        frames(2);
        const int before = evalToInt("sweep.run()");
        ASSERT_TRUE(core()->evalString("sweep.inheritedAlone()"));
        runQueue();
        inherited = evalToInt("sweep.run()") - before;
        // A node's visit and draw queue commands, and the renderer holds frees until it draws them.
        frames(2);
        drainPool();
    });
    std::string endedText;
    for (const std::string& call : ended) endedText += call + "\n";
    EXPECT_EQ(endedText, "") << "calls that ended the script without an error";
    EXPECT_GT(alone, 10 * classes);
    EXPECT_GT(during, alone - alone / 10);
    if (evalToInt("this.sweepInherited ? 1 : 0")) {
        EXPECT_GT(inherited, 10 * classes);
    }
    EXPECT_EQ(evalToString("sweep.problems()"), "clean");
}

TEST_F(ManifestSweep, EveryMethodOfAFreshInstanceAloneAndInARunningScene) {
    // No call ends the evaluation: each failure is an error the sweep catches.
    sweepManifest(TALVIK_CORE_MANIFEST, 200, {});
}

// The widgets: every method of a fresh `new` widget, which has not run its init (or, for the classes without a
// constructor, of a fresh `create()` one), and every method of a node and a protected node on it (a text field's
// update and an image view's program setters, reached so, met no renderer), with every argument row and the
// hostile values below (NaN, digits, huge numbers, released objects).
TEST_F(UiManifestSweep, EveryMethodOfAFreshWidgetAloneAndInARunningScene) {
    ASSERT_TRUE(core()->evalString("var releasedButton = zqui.Button.create(), releasedSprite = zq.Sprite.create();"));
    drainPool();
    ASSERT_TRUE(core()->evalString("var sweepMadeByCreate = true;"
                                   "var sweepExtraValues = [NaN, '12', 1e12, -1, releasedButton, releasedSprite,"
                                   " {x: NaN, y: NaN, width: NaN, height: NaN}, zqui.Widget.create()];"));
    std::string coreManifest = scripttest::readText(TALVIK_CORE_MANIFEST);
    ASSERT_FALSE(coreManifest.empty());
    JS::RootedValue coreText(cx(), talvik2d::std_string_to_jsval(cx(), coreManifest));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "coreManifestText", coreText));
    ASSERT_TRUE(core()->evalString("var sweepInherited = (function (m) {"
                                   "  return {namespace: m.namespace, classes: m.classes.filter(function (c) {"
                                   "    return c.script === 'Node' || c.script === 'ProtectedNode'; })};"
                                   "})(JSON.parse(coreManifestText));"));
    ASSERT_EQ(evalToInt("sweepInherited.classes.length"), 2);
    // Every class scripts can get an instance of: all but the two refusing ones.
    sweepManifest(TALVIK_UI_MANIFEST, 33, {});
}

// The builder-file reader and its animation manager: every method of fresh ones, with the hostile values.
TEST_F(BuilderManifestSweep, EveryMethodOfAFreshReaderAndManager) {
    ASSERT_TRUE(core()->evalString("var releasedNode = zq.Node.create();"));
    drainPool();
    ASSERT_TRUE(core()->evalString("var sweepExtraValues = [NaN, '12', 1e12, -1, releasedNode, {}];"));
    sweepManifest(TALVIK_BUILDER_MANIFEST, 1, {});
}

// The controls, scroll and table views and the assets manager's classes: every method of a fresh `new` one,
// never initialised, with the hostile values (NaN, digits, huge numbers, released objects).
TEST_F(ExtensionManifestSweep, EveryMethodOfAFreshControlViewAndManager) {
    // The assets manager makes its storage folder from the hostile values ("1", "-1", ...): relative paths,
    // so they land in a folder of the test's own instead of wherever the test was started.
    const testkit::ScratchWorkingDirectory scratch;
    ASSERT_TRUE(core()->evalString("var releasedNode = zq.Node.create(), releasedCell = zq.TableViewCell.create();"));
    drainPool();
    ASSERT_TRUE(core()->evalString("var sweepExtraValues = [NaN, '12', 1e12, -1, -1e12, releasedNode, releasedCell,"
                                   " {width: NaN, height: NaN, x: NaN, y: NaN}, zq.ControlButton.create()];"));
    sweepManifest(TALVIK_EXTENSION_MANIFEST, 12, {});
}

} // namespace
