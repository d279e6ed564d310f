// The manifest smoke on live objects: every bound method of every class that scripts can make with `new`,
// called on a fresh, never initialised instance with no arguments and with each row of an argument table,
// then again while the instance takes part in a running scene (nodes added to it, actions run in it,
// listeners and components attached to a node of it) across frames. Every call returns or raises a script
// error, and the sweep reaches its end. TALVIK_SWEEP_TRACE=1 prints every call before it is made.
#include <cstdlib>

#include "DirectorBindingsFixture.h"
#include "scripting/js-bindings/manual/js_manual_conversions.h"

namespace {

using ManifestSweep = scripttest::DirectorBindings;

// Defines `sweep` over the manifest in `manifestText`. The arguments never run script code of their own
// (no valueOf, getters or proxies) and are small: what they test lies elsewhere.
const char* const kSweepScript = R"JS(
var sweep = (function () {
    var m = JSON.parse(manifestText);
    var calls = 0, problems = [], live = [];
    // What would end the process or the host, or stop the test's own director.
    var skipped = {'Director#end': 1, 'Director#restart': 1};
    function protoOf(c) {
        var ctor = zq[c.script];
        var proto = ctor && ctor.prototype;
        while (proto && !(proto.hasOwnProperty('_className') && proto._className === c.native))
            proto = Object.getPrototypeOf(proto);
        return proto;
    }
    var classes = m.classes.filter(function (c) {
        return (c.variant === 'extendable' || c.variant === 'constructible') && protoOf(c);
    });
    function make(c) {
        var Ctor = protoOf(c).constructor;
        var rows = [[], [1], ['a']];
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
        var values = [undefined, null, 0, 1, 'a', plain, [1, 2], new zq.Node(), true];
        var rows = [[]];
        values.forEach(function (v) {
            var row = [];
            for (var i = 0; i < Math.max(length, 1); i++) row.push(v);
            rows.push(row);
        });
        return rows;
    }
    function callEvery(c, obj, phase) {
        var proto = protoOf(c);
        c.methods.forEach(function (f) {
            if (f.name === 'ctor' || skipped[c.script + '#' + f.name]) return;
            argumentRows(f.length).forEach(function (args, row) {
                if (sweepTrace) log('sweep ' + phase + ' ' + c.script + '#' + f.name + ' row ' + row);
                calls++;
                try { proto[f.name].apply(obj, args); }
                catch (e) {
                    if (!(e instanceof Error) || typeof e.message !== 'string' || !e.message)
                        problems.push(c.script + '#' + f.name + ' row ' + row + ' threw ' + String(e));
                }
            });
        });
    }
    var running = function () { return zq.Director.getInstance().getRunningScene(); };
    return {
        classes: classes.length,
        // Each class on its own instance, outside any scene.
        alone: function () {
            classes.forEach(function (c) {
                var obj = make(c);
                if (obj) callEvery(c, obj, 'alone');
            });
            return calls;
        },
        // Fresh instances take part in the running scene: nodes are added, actions run on a node of it,
        // listeners and components are attached to one.
        enter: function () {
            var scene = running();
            classes.forEach(function (c) {
                var obj = make(c);
                if (!obj) return;
                var holder = new zq.Node();
                scene.addChild(holder);
                if (sweepTrace) log('sweep enter ' + c.script);
                try {
                    if (obj instanceof zq.Node) holder.addChild(obj);
                    else if (obj instanceof zq.Action) holder.runAction(obj);
                    else if (obj instanceof zq.EventListener)
                        zq.Director.getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(obj, holder);
                    else if (obj instanceof zq.Component) holder.addComponent(obj);
                    // Anything else is kept alive by the holder for the calls while in the scene.
                    else if (c.isRef) holder.setUserObject(obj);
                } catch (e) {}
                live.push({c: c, obj: obj, holder: holder});
            });
            return live.length;
        },
        during: function () {
            live.forEach(function (l) { callEvery(l.c, l.obj, 'during'); });
            return calls;
        },
        leave: function () {
            live.forEach(function (l) {
                if (sweepTrace) log('sweep leave ' + l.c.script);
                l.holder.removeFromParent(true);
            });
            live = [];
            return problems.length ? problems.join('\n') : 'clean';
        },
    };
})();
)JS";

TEST_F(ManifestSweep, EveryMethodOfAFreshInstanceAloneAndInARunningScene) {
    std::string manifest = scripttest::readText(TALVIK_CORE_MANIFEST);
    ASSERT_FALSE(manifest.empty());
    JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), manifest));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "manifestText", text));
    JS::RootedValue trace(cx(), JS::BooleanValue(std::getenv("TALVIK_SWEEP_TRACE") != nullptr));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "sweepTrace", trace));
    ASSERT_TRUE(core()->evalString(kSweepScript));
    const int classes = evalToInt("sweep.classes");
    EXPECT_GT(classes, 200);
    int alone = 0, during = 0, entered = 0;
    std::string outcome;
    const bool tracing = std::getenv("TALVIK_SWEEP_TRACE") != nullptr;
    auto body = [&] {
        // Each stage is its own evaluation: a call that ends the evaluation without an error shows as 0.
        alone = evalToInt("sweep.alone()");
        drainPool();
        entered = evalToInt("sweep.enter()");
        frames(3);
        during = evalToInt("sweep.during()");
        frames(3);
        outcome = evalToString("sweep.leave()");
        frames(2);
    };
    if (tracing)
        body();
    else
        captureLog(body);
    EXPECT_EQ(entered, classes);
    EXPECT_GT(alone, 10 * classes);
    EXPECT_GT(during, 2 * alone - alone / 10);
    EXPECT_EQ(outcome, "clean");
}

} // namespace
