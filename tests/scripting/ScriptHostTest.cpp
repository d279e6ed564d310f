// Start-up, evaluation, error reports and the compiled-script cache of the script host.
#include "ScriptTestFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include <js/Promise.h>

#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

std::vector<std::string> s_registrationOrder;

void registerFirst(JSContext* cx, JS::HandleObject global) {
    s_registrationOrder.push_back("first");
    // Registrations see the start-up script's definitions and the host's own globals.
    JS::RootedValue value(cx);
    bool found = false;
    JS_HasProperty(cx, global, "preparedValue", &found);
    s_registrationOrder.push_back(found ? "prepared" : "not prepared");
    JS_HasProperty(cx, global, "require", &found);
    s_registrationOrder.push_back(found ? "require" : "no require");
}

void registerSecond(JSContext*, JS::HandleObject) { s_registrationOrder.push_back("second"); }

class ScriptHost : public ScriptTest {};

TEST_F(ScriptHost, StartsRunsPrepareScriptThenRegistrationsInOrder) {
    s_registrationOrder.clear();
    writeFile("script/jsb_prepare.js", "var preparedValue = 7;");
    core()->addRegistrationCallback(&registerFirst);
    core()->addRegistrationCallback(&registerSecond);
    core()->addRegistrationCallback(&registerSecond);
    startHost();
    EXPECT_EQ(s_registrationOrder, (std::vector<std::string>{"first", "prepared", "require", "second", "second"}));
    EXPECT_EQ(evalToInt("preparedValue * 6"), 42);
    EXPECT_EQ(evalToString("typeof zq + ',' + typeof __jsc__.executeScript"), "object,function");
    EXPECT_EQ(evalToString("[1, 2, 3].map(function (x) { return x * 2; }).join()"), "2,4,6");
}

TEST_F(ScriptHost, MissingOrFailingPrepareScriptDoesNotStopStartUp) {
    s_registrationOrder.clear();
    writeFile("script/jsb_prepare.js", "throw new Error('prepare failed');");
    core()->addRegistrationCallback(&registerSecond);
    std::string out = captureLog([&] { startHost(); });
    EXPECT_NE(out.find("script/jsb_prepare.js:1:Error: prepare failed"), std::string::npos) << out;
    EXPECT_EQ(s_registrationOrder, (std::vector<std::string>{"second"}));
}

TEST_F(ScriptHost, ReportsErrorsAsFileLineMessage) {
    startHost();
    writeFile("syntax.js", "var a = 1;\nvar b = ;\n");
    writeFile("throws.js", "var x = 1;\n\nthrow new TypeError('bad thing');\n");
    writeFile("throwsString.js", "throw 'plain text';");
    writeFile("reference.js", "\nmissingFunction();");
    struct Case {
        std::string script;
        std::vector<std::string> lines;
    } cases[] = {
        {"syntax.js", {path("syntax.js") + ":2:SyntaxError: expected expression, got ';'"}},
        {"throws.js",
         {"Evaluating throws.js failed (evaluatedOK == JS_FALSE)", path("throws.js") + ":3:TypeError: bad thing"}},
        {"throwsString.js",
         {"Evaluating throwsString.js failed (evaluatedOK == JS_FALSE)",
          path("throwsString.js") + ":1:uncaught exception: plain text"}},
        {"reference.js",
         {"Evaluating reference.js failed (evaluatedOK == JS_FALSE)",
          path("reference.js") + ":2:ReferenceError: missingFunction is not defined"}},
    };
    for (const Case& c : cases) {
        bool ok = true;
        std::string out = captureLog([&] { ok = core()->runScript(c.script.c_str()); });
        EXPECT_FALSE(ok) << c.script;
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\n";
        EXPECT_EQ(out, expected) << c.script;
        EXPECT_FALSE(JS_IsExceptionPending(cx())) << c.script;
    }
    // The last report also stays in the log-format buffer, with its line break.
    EXPECT_EQ(std::string(jsb_log_format_text()),
              path("reference.js") + ":2:ReferenceError: missingFunction is not defined\n");
}

TEST_F(ScriptHost, EvalStringReportsUnderItsOwnNameAndReturnsValue) {
    startHost();
    JS::RootedValue value(cx());
    EXPECT_TRUE(core()->evalString("6 * 7", &value, "ignored.js"));
    EXPECT_EQ(value.toInt32(), 42);
    std::string out = captureLog([&] { EXPECT_FALSE(core()->evalString("\nnope.call()", &value, "ignored.js")); });
    EXPECT_EQ(out, "ScriptingCore::evalString:2:ReferenceError: nope is not defined\n");
    out = captureLog([&] { EXPECT_FALSE(core()->evalString("(")); });
    EXPECT_NE(out.find("ScriptingCore::evalString:1:SyntaxError"), std::string::npos) << out;
}

TEST_F(ScriptHost, RequireCompilesOnceAndRunsEveryTime) {
    startHost();
    writeFile("lib/counter.js", "var runs = (typeof runs === 'number' ? runs : 0) + 1; 'v1:' + runs");
    EXPECT_EQ(evalToString("require('lib/counter.js')"), "v1:1");
    // A changed file is not read again: the compiled script runs once more.
    writeFile("lib/counter.js", "'v2'");
    EXPECT_EQ(evalToString("require('lib/counter.js')"), "v1:2");
    EXPECT_EQ(core()->getScriptCacheSize(), 1u);
    EXPECT_NE(core()->getScript("lib/counter.js"), nullptr);
    // Dropping it from the cache compiles the new text on the next run.
    EXPECT_EQ(evalToString("__cleanScript('lib/counter.js'); require('lib/counter.js')"), "v2");
    EXPECT_EQ(core()->getScriptCacheSize(), 1u);
}

// A file written for module loaders hands its exports back; one without them still gives its completion value,
// and every file's declarations land in the global scope as before. The names are only there while it runs.
TEST_F(ScriptHost, RequireHandsBackAFilesExports) {
    startHost();
    writeFile("lib/vec.js", "module.exports = { add: function (a, b) { return a + b; } };");
    writeFile("lib/named.js", "var namedGlobal = 'global too'; exports.twice = function (x) { return 2 * x; };");
    writeFile("lib/plain.js", "var plainGlobal = 7; plainGlobal * 6");
    writeFile("lib/outer.js", "var inner = require('lib/vec.js'); exports.sum = inner.add(1, 1) + typeof module;");
    writeFile("lib/point.js", "module.exports = function Point(x) { this.x = x; };");
    writeFile("lib/throws.js", "module.exports = 1; throw new Error('half way');");
    writeFile("lib/counted.js", "var countedRuns = (typeof countedRuns === 'number' ? countedRuns : 0) + 1;"
                                "module.exports = { runs: countedRuns };");
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"require('lib/vec.js').add(2, 3)", "5"},
        {"require('lib/named.js').twice(4) + ',' + namedGlobal", "8,global too"},
        {"require('lib/plain.js') + ',' + plainGlobal", "42,7"},
        {"require('lib/outer.js').sum", "2object"},
        {"new (require('lib/point.js'))(3).x", "3"},
        // A file that throws ends the script that required it (its error is reported); the names go all the same.
        {"require('lib/throws.js')", "<failed>"},
        {"typeof module + ',' + typeof exports", "undefined,undefined"},
        {"require('lib/counted.js').runs + ',' + require('lib/counted.js').runs", "1,2"},
        {"require('lib/vec.js'); typeof module + ',' + typeof exports", "undefined,undefined"},
        // A game's own global of that name is lent to the file and given back.
        {"var module = 'mine'; require('lib/vec.js').add(1, 2) + ',' + module", "3,mine"},
    };
    for (const Case& c : cases) {
        std::string result;
        std::string out = captureLog([&] { result = evalToString(c.script); });
        EXPECT_EQ(result, c.expected) << c.script << "\n" << out;
    }
}

// Scripts are no modules: import() settles at once as rejected, with a reason that says how files load.
TEST_F(ScriptHost, DynamicImportIsARejectedPromiseThatNamesRequire) {
    startHost();
    writeFile("other.js", "var otherRan = true;");
    JS::RootedValue promise(cx());
    ASSERT_TRUE(core()->evalString("import('other.js')", &promise));
    ASSERT_TRUE(promise.isObject());
    JS::RootedObject object(cx(), &promise.toObject());
    ASSERT_TRUE(JS::IsPromiseObject(object));
    EXPECT_EQ(JS::GetPromiseState(object), JS::PromiseState::Rejected);
    JS::RootedValue reason(cx(), JS::GetPromiseResult(object));
    JS_SetProperty(cx(), global(), "reason", reason);
    EXPECT_EQ(evalToString("reason instanceof Error ? reason.message : String(reason)"),
              "import() is not supported: scripts are classic scripts, loaded with require(path)");
    EXPECT_EQ(evalToString("typeof otherRan"), "undefined");
}

TEST_F(ScriptHost, RequireOfAMissingFileNamesThePathItLookedFor) {
    startHost();
    std::string out = captureLog([&] { evalToString("require('lib/never-written.js')"); });
    EXPECT_NE(out.find("lib/never-written.js:0:can't open the script file"), std::string::npos) << out;
}

// A require that fails throws what its caller can catch, wherever the caller runs: a missing or broken file
// an Error naming the file, why and the require, a file that threw its own exception. The caller's next line
// runs and an async caller settles; nothing is logged for an error that was caught.
TEST_F(ScriptHost, AFailingRequireThrowsWhatItsCallerCatches) {
    startHost();
    writeFile("lib/broken.js", "var a = 1;\nvar b = ;\n");
    writeFile("lib/throws.js", "var a = 1;\nthrow new RangeError('at its top');\n");
    writeFile("attempt.js",
              "var out = [];\n"
              "function attempt(file) {\n"
              "  try { require(file); out.push('no throw'); }\n"
              "  catch (e) { out.push((e instanceof RangeError ? 'own ' : '') + e.name + ': ' + e.message); }\n"
              "  out.push('next line');\n"
              "}\n");
    ASSERT_TRUE(core()->runScript("attempt.js"));
    const std::string requiredAt = ", required at " + path("attempt.js") + ":3";
    struct File {
        const char* name;
        std::string thrown; // what the catch saw
    } files[] = {
        {"lib/nothere.js", "Error: lib/nothere.js:0:can't open the script file" + requiredAt},
        {"lib/broken.js",
         "Error: " + path("lib/broken.js") + ":2:SyntaxError: expected expression, got ';'" + requiredAt},
        {"lib/throws.js", "own RangeError: at its top"},
    };
    struct Place {
        const char* name;
        const char* script; // FILE is the required file's name
        bool callback;      // the engine calls later() after the file ran
        bool settles;       // an async caller: its promise's end is seen too
    } places[] = {
        {"at the top level", "attempt('FILE');\n", false, false},
        {"in a callback", "function later() { attempt('FILE'); }\n", true, false},
        {"after an await",
         "(async function () { await null; attempt('FILE'); })().then(function () { out.push('settled'); });\n", false,
         true},
    };
    for (const Place& place : places) {
        for (const File& file : files) {
            SCOPED_TRACE(std::string(place.name) + ", " + file.name);
            std::string script = place.script;
            script.replace(script.find("FILE"), 4, file.name);
            // A file of its own each: the host keeps what it compiled by the file's name.
            const std::string caller =
                "caller" + std::to_string(&place - places) + std::to_string(&file - files) + ".js";
            writeFile(caller, script);
            evalToString("out = []; 0");
            const std::string log = captureLog([&] {
                core()->runScript(caller.c_str());
                if (!place.callback) return;
                JS::RootedValue owner(cx(), JS::ObjectValue(*global()));
                core()->callOwnerFunction(owner, "later", JS::HandleValueArray::empty());
            });
            EXPECT_EQ(log, "");
            EXPECT_EQ(evalToString("out.join('|')"), file.thrown + "|next line" + (place.settles ? "|settled" : ""));
        }
    }
}

TEST_F(ScriptHost, ScriptCacheKeys) {
    struct Case {
        const char* path;
        const char* stripped;
    } cases[] = {
        {"a/b.js", "a/b"},      {"data.old/main", "data"}, {"noextension", "noextension"},
        {".hidden", ".hidden"}, {"a.b.c", "a.b"},
    };
    for (const Case& c : cases) EXPECT_EQ(jsb_remove_file_extension(c.path), c.stripped) << c.path;
}

TEST_F(ScriptHost, CallOwnerFunctionByName) {
    startHost();
    JS::RootedValue owner(cx());
    ASSERT_TRUE(core()->evalString("({ add: function (a, b) { return a + b; }, nothing: undefined, broken: null,"
                                   " fails: function () { throw new Error('inside'); } })",
                                   &owner));
    JS::RootedValueArray<2> args(cx());
    args[0].setInt32(2);
    args[1].setInt32(40);
    JS::RootedValue result(cx());
    EXPECT_TRUE(core()->callOwnerFunction(owner, "add", args, &result));
    EXPECT_EQ(result.toInt32(), 42);
    // Missing and undefined handlers are silent.
    for (const char* name : {"absent", "nothing", ""}) {
        std::string out = captureLog([&] { EXPECT_FALSE(core()->callOwnerFunction(owner, name, args)); });
        EXPECT_EQ(out, "") << name;
    }
    std::string out = captureLog([&] { EXPECT_FALSE(core()->callOwnerFunction(owner, "broken", args)); });
    EXPECT_NE(out.find("TypeError"), std::string::npos) << out;
    out = captureLog([&] { EXPECT_FALSE(core()->callOwnerFunction(owner, "fails", args)); });
    EXPECT_NE(out.find("ScriptingCore::evalString:1:Error: inside"), std::string::npos) << out;
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

TEST_F(ScriptHost, HostGlobals) {
    startHost();
    writeFile("value.js", "var loaded = 'yes'; 40 + 2");
    struct Case {
        const char* script;
        const char* expected;
    } cases[] = {
        {"String(require())", "undefined"},
        {"require('value.js')", "42"},
        {"require('value.js', 5)", "42"},
        {"try { require('value.js', 'debug'); 'no error' } catch (e) { e.message }", "Invalid global object: debug"},
        {"__getOS()", "iOS"},
        {"try { __getOS(1) } catch (e) { e.message }", "Invalid number of arguments in __getOS"},
        {"__getVersion()", "talvik2d-x-3.11.1"},
        {"__getPlatform()", "4"},
        {"try { __cleanScript(null) } catch (e) { e.message }", "Error js file in clean script"},
        {"try { __cleanScript() } catch (e) { e.message }", "Invalid number of arguments in JSB_cleanScript"},
        {"__isObjectValid(5) + ',' + __isObjectValid({})", "false,false"},
        {"try { __isObjectValid() } catch (e) { e.message }", "Invalid number of arguments: 0. Expecting: 1"},
        {"require = function () { return 'replaced'; }; require('x')", "replaced"},
        {"executeScript = 1; log = 2; typeof executeScript + typeof log", "functionfunction"},
        {"forceGC(); __jsc__.garbageCollect(); 'collected'", "collected"},
        {"try { __restartVM(1) } catch (e) { e.message }",
         "JSB_core_restartVM : wrong number of arguments: 1, was expecting 0"},
    };
    for (const Case& c : cases) {
        std::string out = captureLog([&] { EXPECT_EQ(evalToString(c.script), c.expected) << c.script; });
        (void)out;
    }
    // log formats into the host's buffer and writes nothing out.
    std::string out = captureLog([&] { evalToString("log('quiet ' + 1)"); });
    EXPECT_EQ(out, "");
    EXPECT_STREQ(jsb_log_format_text(), "quiet 1");
}

// Objects that outlive a minor collection and are then dropped, round after round (what a game's frames leave
// behind): the collector takes them back while the heap is small, rather than keeping them until it is tens of
// megabytes.
TEST_F(ScriptHost, PromotedGarbageIsCollectedWhileTheHeapIsSmall) {
    startHost();
    // Each round keeps 20,000 objects alive while 400,000 short-lived ones fill the nursery, so the kept ones
    // are promoted, then drops them: about 1 MB of tenured garbage a round.
    ASSERT_EQ(evalToInt("var kept = null, sink = null; function round() { kept = [];"
                        " for (var i = 0; i < 20000; i++) kept.push({ a: i, b: i + 1 });"
                        " for (var j = 0; j < 400000; j++) sink = { c: j, d: j };"
                        " kept = null; return sink.c === 399999 ? 1 : 0; } round()"),
              1);
    JS_GC(cx());
    const uint32_t settled = JS_GetGCParameter(cx(), JSGC_BYTES);
    uint32_t most = settled;
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(evalToInt("round()"), 1);
        most = std::max(most, JS_GetGCParameter(cx(), JSGC_BYTES));
    }
    // 25 rounds leave about 25 MB of garbage in all (the engine's own threshold let it reach 20 MB).
    EXPECT_LT(most - settled, 8u << 20) << "settled at " << settled << " bytes, at most " << most;
}

TEST_F(ScriptHost, RestartVMStartsAgainThroughTheRelaunchHook) {
    writeFile("script/jsb_prepare.js", "var starts = 1;");
    startHost();
    evalToString("zq.marker = 'old world'");
    int relaunches = 0;
    ScriptingCore::Hooks hooks;
    hooks.relaunch = [&] {
        ++relaunches;
        core()->start();
    };
    hooks.requestRestart = [&] { core()->restartVM(); };
    core()->setHooks(hooks);
    // The restart event the director sends.
    ScriptEvent restart(kRestartGame, nullptr);
    EXPECT_EQ(core()->sendEvent(&restart), 0);
    EXPECT_EQ(relaunches, 1);
    ASSERT_TRUE(core()->isStarted());
    EXPECT_EQ(evalToString("starts + ':' + zq.marker"), "1:undefined");
    EXPECT_EQ(evalToString("typeof require"), "function");
    core()->setHooks(ScriptingCore::Hooks());
}

} // namespace
