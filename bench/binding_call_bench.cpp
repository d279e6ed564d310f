// The cost of one script-to-engine call through a generated binding, measured from a JIT-compiled script
// loop (items/s is calls per second). The baseline runs the same loop calling a plain script function.
#include <benchmark/benchmark.h>

#include <jsapi.h>

#include "core_auto.hpp"
#include "scripting/js-bindings/manual/ScriptingCore.h"

namespace {

talvik2d::ScriptingCore* host() {
    static talvik2d::ScriptingCore* core = [] {
        auto* c = talvik2d::ScriptingCore::getInstance();
        c->addRegistrationCallback(&js_talvik2dx_register_module);
        c->start();
        c->evalString("var node = new zq.Node(); node.setTag(3); var plain = { getTag: function () { return 3; } };"
                      "function loop(target, n) { var sum = 0; for (var i = 0; i < n; i++) sum += target.getTag();"
                      " return sum; }"
                      "function setLoop(n) { for (var i = 0; i < n; i++) node.setPosition(i, 1); }");
        return c;
    }();
    return core;
}

constexpr int kCalls = 10000;

void run(benchmark::State& state, const char* script) {
    talvik2d::ScriptingCore* core = host();
    JS::RootedValue out(core->getContext());
    for (int warm = 0; warm < 20; ++warm) core->evalString(script, &out);
    for (auto _ : state) {
        core->evalString(script, &out);
        benchmark::DoNotOptimize(out.get().asRawBits());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void GeneratedGetter(benchmark::State& state) { run(state, "loop(node, 10000)"); }
void GeneratedSetterWithTwoNumbers(benchmark::State& state) { run(state, "setLoop(10000)"); }
void PlainScriptFunctionBaseline(benchmark::State& state) { run(state, "loop(plain, 10000)"); }

BENCHMARK(GeneratedGetter);
BENCHMARK(GeneratedSetterWithTwoNumbers);
BENCHMARK(PlainScriptFunctionBaseline);

} // namespace

BENCHMARK_MAIN();
