// The cost of one script-to-engine call through a generated binding and through the point conversions,
// measured from a JIT-compiled script loop (items/s is calls per second). The baselines run the same loops
// calling plain script functions.
#include <benchmark/benchmark.h>

#include <jsapi.h>

#include "BenchScriptHost.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

namespace {

talvik2d::ScriptingCore* host() {
    static talvik2d::ScriptingCore* core = [] {
        talvik2d::ScriptingCore* c = bench::scriptHost();
        c->evalString("var node = new zq.Node(); node.setTag(3); var plain = { getTag: function () { return 3; } };"
                      "function loop(target, n) { var sum = 0; for (var i = 0; i < n; i++) sum += target.getTag();"
                      " return sum; }"
                      "function setLoop(n) { for (var i = 0; i < n; i++) node.setPosition(i, 1); }"
                      "function setPointLoop(n) { for (var i = 0; i < n; i++) node.setPosition({x: i, y: 1}); }"
                      "function getLoop(n) { var s = 0; for (var i = 0; i < n; i++) s += node.getPosition().x;"
                      " return s; }"
                      "function jsAdd(a, b) { return {x: a.x + b.x, y: a.y + b.y}; }"
                      "function addLoop(add, n) { var a = {x: 1, y: 2}, b = {x: 3, y: 4}, s = 0;"
                      " for (var i = 0; i < n; i++) s += add(a, b).y; return s; }"
                      "function turnLoop(n) { for (var i = 0; i < n; i++) node.setRotation(i); }"
                      // Bunnymark's pattern: every call on another of many objects, so what a call reads of
                      // its object is rarely in the cache.
                      "var many = []; for (var k = 0; k < 10000; k++) many.push(new zq.Node()); many.forEach("
                      " function (m) { m.retain(); });"
                      "function manyLoop() { for (var i = 0; i < many.length; i++) { var m = many[i];"
                      " m.setPosition(i, 1); m.setRotation(i); } }"
                      // The same over objects of a script subclass, as most games make their nodes.
                      "var Bunny = zq.Sprite.extend({ ctor: function () { this._super(); this.speed = 1; } });"
                      "var bunnies = []; for (var k = 0; k < 10000; k++) bunnies.push(new Bunny()); bunnies.forEach("
                      " function (b) { b.retain(); });"
                      "function bunnyLoop() { for (var i = 0; i < bunnies.length; i++) { var b = bunnies[i];"
                      " b.setPosition(i, 1); b.setRotation(i); } }");
        return c;
    }();
    return core;
}

constexpr int kCalls = 10000;

// The measured frame (one loop of kCalls calls), out of line so bench/instructions counts it alone.
__attribute__((noinline)) void loopFrame(talvik2d::ScriptingCore* core, const char* script,
                                         JS::MutableHandleValue out) {
    core->evalString(script, out);
}

void run(benchmark::State& state, const char* script) {
    talvik2d::ScriptingCore* core = host();
    JS::RootedValue out(core->getContext());
    for (int warm = 0; warm < 20; ++warm) core->evalString(script, &out);
    for (auto _ : state) {
        loopFrame(core, script, &out);
        benchmark::DoNotOptimize(out.get().asRawBits());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void GeneratedGetter(benchmark::State& state) { run(state, "loop(node, 10000)"); }
void GeneratedSetterWithTwoNumbers(benchmark::State& state) { run(state, "setLoop(10000)"); }
void GeneratedSetterWithPoint(benchmark::State& state) { run(state, "setPointLoop(10000)"); }
void GeneratedPointGetter(benchmark::State& state) { run(state, "getLoop(10000)"); }
void GeneratedSetterWithOneNumber(benchmark::State& state) { run(state, "turnLoop(10000)"); }
// Two calls a node (setPosition(x, y), setRotation(a)) over 10,000 nodes: items/s counts both calls.
void SettersAcrossManyNodes(benchmark::State& state) {
    run(state, "manyLoop()");
    state.SetItemsProcessed(state.iterations() * kCalls * 2);
}
// The same two calls on objects of a script subclass (zq.Sprite.extend).
void SubclassSettersAcrossManyNodes(benchmark::State& state) {
    run(state, "bunnyLoop()");
    state.SetItemsProcessed(state.iterations() * kCalls * 2);
}
void PointAdd(benchmark::State& state) { run(state, "addLoop(zq.pAdd, 10000)"); }
void PlainScriptFunctionBaseline(benchmark::State& state) { run(state, "loop(plain, 10000)"); }
void ScriptPointAddBaseline(benchmark::State& state) { run(state, "addLoop(jsAdd, 10000)"); }

// The conversions alone, called from C++ on one point object.
void ReadPoint(benchmark::State& state) {
    talvik2d::ScriptingCore* core = host();
    JSContext* cx = core->getContext();
    JS::RootedValue point(cx);
    core->evalString("({x: 1.5, y: 2})", &point);
    talvik2d::Vec2 out;
    for (auto _ : state) {
        if (!talvik2d::jsval_to_point(cx, point, &out)) state.SkipWithError("not a point");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void MakePoint(benchmark::State& state) {
    JSContext* cx = host()->getContext();
    JS::RootedValue made(cx);
    for (auto _ : state) {
        made = talvik2d::Vec2_to_jsval(cx, talvik2d::Vec2(1.5f, 2));
        benchmark::DoNotOptimize(made.get().asRawBits());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ReadPoint);
BENCHMARK(MakePoint);
BENCHMARK(GeneratedGetter);
BENCHMARK(GeneratedSetterWithTwoNumbers);
BENCHMARK(GeneratedSetterWithPoint);
BENCHMARK(GeneratedPointGetter);
BENCHMARK(GeneratedSetterWithOneNumber);
BENCHMARK(SettersAcrossManyNodes);
BENCHMARK(SubclassSettersAcrossManyNodes);
BENCHMARK(PointAdd);
BENCHMARK(PlainScriptFunctionBaseline);
BENCHMARK(ScriptPointAddBaseline);

} // namespace

BENCHMARK_MAIN();
