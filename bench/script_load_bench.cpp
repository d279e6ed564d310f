// Loading a 1 MB game script: compiled from source against decoded from ".jsc" (as the compile tool writes
// it by default, and with lazy inner functions), each run to the end and then every function of it called
// once (inner functions compiled lazily pay on that first call). The counters give the bytes on disk of
// each form and the size of the engine's encoding inflated from it; ScriptJscOpen is the container's own
// share of a load: the digest and the inflate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <jsapi.h>

#include "BenchScriptHost.h"
#include "scripting/js-bindings/manual/host/ScriptBytecode.h"
#include "scripting/js-bindings/manual/host/ScriptingCore.h"

namespace {

using namespace talvik2d;

// About 1 MB of functions shaped like game code: loops, an inner function, strings, objects.
const std::string& bigScript() {
    static const std::string text = [] {
        std::string s = "var benchFunctions = [];\n";
        char buffer[640];
        for (int i = 0; s.size() < 1024 * 1024; ++i) {
            std::snprintf(buffer, sizeof buffer,
                          "function update%d(dt, count) {\n"
                          "    var state = {x: %d, y: dt * 2, name: 'sprite%d', alive: true};\n"
                          "    function step(v) { return v * 0.5 + state.x - %d; }\n"
                          "    for (var i = 0; i < count; i++) {\n"
                          "        state.x += step(i) > 10 ? 1 : -1;\n"
                          "        if (state.name.length > 3 && state.alive) state.y = Math.max(state.y, i);\n"
                          "    }\n"
                          "    return state.x + state.y;\n"
                          "}\n"
                          "benchFunctions.push(update%d);\n",
                          i, i, i, i % 17, i);
            s += buffer;
        }
        s += "function benchCallAll() { var s = 0; for (var i = 0; i < benchFunctions.length; i++)"
             " s += benchFunctions[i](0.016, 2); return s; }\n";
        return s;
    }();
    return text;
}

bool runAndCallAll(JSContext* cx, JS::HandleScript script) {
    JS::RootedValue result(cx);
    if (!script || !JS_ExecuteScript(cx, script, &result)) return false;
    JS::RootedObject global(cx, JS::CurrentGlobalOrNull(cx));
    return JS_CallFunctionName(cx, global, "benchCallAll", JS::HandleValueArray::empty(), &result);
}

JSScript* compileSource(JSContext* cx, const std::string& source) {
    JS::CompileOptions options(cx);
    options.setFileAndLine("big.js", 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) return nullptr;
    return JS::Compile(cx, options, text);
}

void fail(benchmark::State& state, JSContext* cx, const char* what) {
    JS_ClearPendingException(cx);
    state.SkipWithError(what);
}

void ScriptFromSource(benchmark::State& state) {
    ScriptingCore* core = bench::scriptHost();
    JSContext* cx = core->getContext();
    JSAutoRealm realm(cx, core->getGlobalObject());
    const std::string& source = bigScript();
    for (auto _ : state) {
        JS::RootedScript script(cx, compileSource(cx, source));
        if (!runAndCallAll(cx, script)) {
            fail(state, cx, "the source did not run");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(source.size());
}

bool encodeBig(benchmark::State& state, JSContext* cx, ScriptBytecode::Functions functions,
               std::vector<unsigned char>& jsc) {
    const std::string& source = bigScript();
    if (ScriptBytecode::encodeSource(cx, source.data(), source.size(), "big.js", jsc, functions)) return true;
    fail(state, cx, "the source did not encode");
    return false;
}

void scriptFromJsc(benchmark::State& state, ScriptBytecode::Functions functions) {
    ScriptingCore* core = bench::scriptHost();
    JSContext* cx = core->getContext();
    JSAutoRealm realm(cx, core->getGlobalObject());
    std::vector<unsigned char> jsc;
    if (!encodeBig(state, cx, functions, jsc)) return;
    for (auto _ : state) {
        JS::RootedScript script(cx, ScriptBytecode::decode(cx, jsc.data(), jsc.size()));
        if (!runAndCallAll(cx, script)) {
            fail(state, cx, "the .jsc did not run");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(jsc.size());
    ScriptBytecode::Encoding encoding;
    if (ScriptBytecode::open(jsc.data(), jsc.size(), encoding))
        state.counters["inflated"] = static_cast<double>(encoding.size());
}

void ScriptFromJsc(benchmark::State& state) { scriptFromJsc(state, ScriptBytecode::Functions::Compiled); }
void ScriptFromLazyJsc(benchmark::State& state) { scriptFromJsc(state, ScriptBytecode::Functions::Lazy); }

void ScriptJscOpen(benchmark::State& state) {
    ScriptingCore* core = bench::scriptHost();
    JSContext* cx = core->getContext();
    JSAutoRealm realm(cx, core->getGlobalObject());
    std::vector<unsigned char> jsc;
    if (!encodeBig(state, cx, ScriptBytecode::Functions::Compiled, jsc)) return;
    for (auto _ : state) {
        ScriptBytecode::Encoding encoding;
        if (!ScriptBytecode::open(jsc.data(), jsc.size(), encoding)) {
            state.SkipWithError("the .jsc did not open");
            break;
        }
        benchmark::DoNotOptimize(encoding.data());
    }
}

BENCHMARK(ScriptFromSource)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFromJsc)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptFromLazyJsc)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptJscOpen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
