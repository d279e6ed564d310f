#pragma once

// A started script host with the generated core module, its hand-written additions and the reference
// prepare and boot scripts, for the tests of the generated bindings.
#include <fstream>
#include <iterator>
#include <string>

#include "ScriptTestFixture.h"
#include "core_auto.hpp"
#include "runtime/AutoreleasePool.h"
#include "scripting/js-bindings/manual/core/JSBCoreAdditions.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace scripttest {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each row runs a statement and expects what it throws, and whether the binding wrote its two log lines.
struct FailureCase {
    const char* statement;
    const char* message;
    bool logs;
};

class GeneratedBindings : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installReferencePrepareScript();
        registerModules();
        startHost();
        // The game's boot script defines zq.Class after the registrations.
        ASSERT_TRUE(core()->evalString(readText(std::string(TALVIK_SCRIPTS_DIR) + "/jsb_boot.js").c_str()));
    }
    // The game's restart: the host ends and starts again with the same modules registered anew.
    void restartHostWithModules() {
        talvik2d::ScriptingCore::Hooks hooks;
        hooks.relaunch = [&] {
            installReferencePrepareScript();
            registerModules();
            core()->start();
        };
        core()->setHooks(hooks);
        core()->restartVM();
        core()->setHooks(talvik2d::ScriptingCore::Hooks());
    }
    // The modules the host registers: the core module and its additions; suites of other modules add theirs.
    virtual void registerModules() {
        core()->addRegistrationCallback(&js_talvik2dx_register_module);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_core_register_manual);
    }
    // The manifest's text and the least count of calls as the scripts' `manifestText` and `minCalls`; what
    // failed, or nothing.
    std::string setManifestGlobals(const char* manifestPath, int minCalls) {
        std::string manifest = readText(manifestPath);
        if (manifest.empty()) return "no manifest";
        JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), manifest));
        if (!JS_SetProperty(cx(), global(), "manifestText", text)) return "no text";
        JS::RootedValue least(cx(), JS::Int32Value(minCalls));
        if (!JS_SetProperty(cx(), global(), "minCalls", least)) return "no count";
        return std::string();
    }
    // Every class of a module's manifest has its prototype and static functions with their lengths; every
    // method called on the bare prototype, on a plain object and on an object of another bound class raises
    // its own "<binding> : Invalid Native Object". "clean true" when so and more than minCalls calls ran.
    std::string manifestSmoke(const char* manifestPath, int minCalls) {
        const std::string missing = setManifestGlobals(manifestPath, minCalls);
        if (!missing.empty()) return missing;
        std::string problems;
        captureLog([&] {
            problems = evalToString(R"JS(
(function () {
    var m = JSON.parse(manifestText), problems = [], calls = 0, ns = this[m.namespace];
    var foreign = [{}, zq.Director.getInstance(), new zq.EventCustom('x')];
    m.classes.forEach(function (c) {
        var ctor = ns[c.script];
        if (typeof ctor !== 'function') { problems.push('no class ' + c.script); return; }
        // A class whose script name a later registration took over is its own prototype in the chain.
        var proto = ctor.prototype;
        while (proto && !(proto.hasOwnProperty('_className') && proto._className === c.native))
            proto = Object.getPrototypeOf(proto);
        if (!proto) { problems.push(c.script + ' has no prototype for ' + c.native); return; }
        ctor = proto.constructor;
        c.statics.forEach(function (s) {
            if (typeof ctor[s.name] !== 'function' || ctor[s.name].length !== s.length)
                problems.push(c.script + '.' + s.name);
        });
        c.methods.forEach(function (f) {
            var fn = proto[f.name];
            if (typeof fn !== 'function' || fn.length !== f.length) { problems.push(c.script + '#' + f.name); return; }
            if (f.name === 'ctor') return;
            [proto].concat(foreign).forEach(function (self) {
                if (self !== proto && self instanceof ctor) return;
                var args = [];
                for (var i = 0; i < f.length; i++) args.push(undefined);
                calls++;
                // A bare function's reports carry no binding name.
                var refusal = (f.bare ? '' : f.binding + ' : ') + 'Invalid Native Object';
                try { fn.apply(self, args); problems.push(f.binding + ' succeeded'); }
                catch (e) { if (e.message !== refusal) problems.push(e.message); }
            });
        });
    });
    return problems.length ? problems.join('\n') : 'clean ' + (calls > minCalls);
}).call(this))JS");
        });
        return problems;
    }
    // Every static function of a module's manifest called with 0 to its length + 1 copies of each value of the
    // script array `hostileValues`: each returns or raises an Error with a message of its own. "clean true"
    // when so and more than minCalls calls ran; the last call tried is in the script's `lastStatic`.
    std::string staticsWithHostileArguments(const char* manifestPath, int minCalls) {
        const std::string missing = setManifestGlobals(manifestPath, minCalls);
        if (!missing.empty()) return missing;
        return evalToString(R"JS(
(function () {
    var m = JSON.parse(manifestText), problems = [], calls = 0, ns = this[m.namespace];
    m.classes.forEach(function (c) {
        c.statics.forEach(function (f) {
            for (var count = 0; count <= Math.max(f.length, 1) + 1; count++) {
                hostileValues.forEach(function (v) {
                    var args = [];
                    for (var i = 0; i < count; i++) args.push(v);
                    calls++;
                    lastStatic = c.script + '.' + f.name + ' ' + count + ' ' + String(v);
                    try { ns[c.script][f.name].apply(null, args); }
                    catch (e) {
                        if (!(e instanceof Error) || !e.message) problems.push(c.script + '.' + f.name + ' threw ' + e);
                    }
                });
            }
        });
    });
    return problems.length ? problems.join('\n') : 'clean ' + (calls > minCalls);
}).call(this))JS");
    }
    void drainPool() { talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    template <size_t N> void expectFailures(const FailureCase (&cases)[N]) {
        for (const FailureCase& row : cases) {
            std::string message;
            std::string log = captureLog([&] { message = thrownMessage(row.statement); });
            EXPECT_EQ(message, row.message) << row.statement;
            bool logged = log.find("jsb: ERROR: File scripting/js-bindings/") != std::string::npos;
            EXPECT_EQ(logged, row.logs) << row.statement << "\n" << log;
            // The second log line is the binding's message; an exception a conversion threw is not logged.
            std::string expected = row.message;
            if (row.logs && (expected.rfind("js_", 0) == 0 || expected == "Invalid Native Object")) {
                EXPECT_NE(log.find(std::string(row.message) + "\n"), std::string::npos) << log;
            }
        }
    }
};

} // namespace scripttest
