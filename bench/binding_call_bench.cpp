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
                      " b.setPosition(i, 1); b.setRotation(i); } }"
                      // Promise reactions, as a game's loads and waits make them: each runs as a job at the
                      // end of the call (the host's checkpoint), inside the measured frame.
                      "var reacted = 0; function react(v) { reacted += v; }"
                      "function thenLoop(n) { for (var i = 0; i < n; i++) Promise.resolve(i).then(react); }"
                      "async function step(i) { await null; reacted += i; }"
                      "function awaitLoop(n) { for (var i = 0; i < n; i++) step(i); }");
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

// The scheduler's per-frame call of a scene's `update`, out of line for bench/instructions.
__attribute__((noinline)) void updateFrame(talvik2d::ScriptingCore* core, JS::HandleValue scene,
                                           const JS::HandleValueArray& dt) {
    core->callOwnerFunction(scene, "update", dt);
}

void run(benchmark::State& state, const char* script) {
    talvik2d::ScriptingCore* core = host();
    JSContext* cx = core->getContext();
    JS::RootedValue out(cx);
    // The warm-up compiles on this thread: compiled off it, the loop would still run in the baseline tier for
    // as many measured frames as the compile takes, so that callgrind's counts of the same build moved by a
    // tenth from run to run.
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_OFFTHREAD_COMPILATION_ENABLE, 0);
    for (int warm = 0; warm < 20; ++warm) core->evalString(script, &out);
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_OFFTHREAD_COMPILATION_ENABLE, 1);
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
// Bunnymark's frame on the script side: its scene's `update` (samples/bunnymark/main.js, the same body) over
// 10,000 sprites, called as the scheduler calls it. Items/s counts bunnies.
void BunnymarkUpdate(benchmark::State& state) {
    talvik2d::ScriptingCore* core = host();
    JSContext* cx = core->getContext();
    JS::RootedValue scene(cx);
    // Its globals are the sample's, so the loop reads GRAVITY and calls random() as the sample's does.
    core->evalString(
        "var settings = {count: 10000, scale: 0.1}; var winSize = {width: 960, height: 640}; var GRAVITY = 0.5;"
        "var TINTS = [{r: 255, g: 255, b: 255}, {r: 255, g: 160, b: 160}, {r: 160, g: 255, b: 160},"
        " {r: 160, g: 160, b: 255}, {r: 255, g: 255, b: 120}];"
        "var seed = 12345;"
        "function random() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; }"
        "var BunnyScene = zq.Scene.extend({ ctor: function () { this._super(); this.init(); this.sprites = [];"
        " this.x = new Float64Array(settings.count); this.y = new Float64Array(settings.count);"
        " this.vx = new Float64Array(settings.count); this.vy = new Float64Array(settings.count);"
        " this.spin = new Float64Array(settings.count); this.angle = new Float64Array(settings.count);"
        " this.tint = new Int32Array(settings.count);"
        " for (var i = 0; i < settings.count; i++) { var bunny = zq.Sprite.create(); bunny.setScale(settings.scale);"
        "  this.x[i] = random() * winSize.width; this.y[i] = winSize.height - random() * winSize.height / 4;"
        "  this.vx[i] = random() * 10 - 5; this.vy[i] = random() * 10 - 5; this.spin[i] = random() * 8 - 4;"
        "  this.tint[i] = i % TINTS.length; bunny.setColor(TINTS[this.tint[i]]);"
        "  bunny.setPosition(this.x[i], this.y[i]); this.addChild(bunny); this.sprites.push(bunny); }"
        " this.frames = 0; },"
        "update: function () { var width = winSize.width, height = winSize.height;"
        " var x = this.x, y = this.y, vx = this.vx, vy = this.vy, sprites = this.sprites; var inside = 0;"
        " for (var i = 0; i < sprites.length; i++) { x[i] += vx[i]; y[i] += vy[i]; vy[i] -= GRAVITY;"
        "  if (x[i] > width) { vx[i] = -vx[i]; x[i] = width; } else if (x[i] < 0) { vx[i] = -vx[i]; x[i] = 0; }"
        "  if (y[i] < 0) { vy[i] = -vy[i] * 0.85; y[i] = 0; if (random() > 0.5) vy[i] += random() * 6;"
        "   this.tint[i] = (this.tint[i] + 1) % TINTS.length; sprites[i].setColor(TINTS[this.tint[i]]);"
        "  } else if (y[i] > height) { vy[i] = 0; y[i] = height; }"
        "  this.angle[i] += this.spin[i]; sprites[i].setPosition(x[i], y[i]);"
        "  sprites[i].setRotation(this.angle[i]);"
        "  if (x[i] >= 0 && x[i] <= width && y[i] >= 0 && y[i] <= height) inside++; }"
        " this.frames++; } });"
        "var bunnyScene = new BunnyScene(); bunnyScene.retain(); bunnyScene",
        &scene);
    if (!scene.isObject()) {
        state.SkipWithError("the scene was not made");
        return;
    }
    JS::RootedValueArray<1> dt(cx);
    dt[0].setDouble(1.0 / 60);
    // Past the first bounces on every edge, whose branches recompile the loop. The warm-up compiles on this
    // thread, so that the measured frames run the optimised loop under callgrind too (bench/instructions).
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_OFFTHREAD_COMPILATION_ENABLE, 0);
    for (int warm = 0; warm < 300; ++warm) core->callOwnerFunction(scene, "update", dt);
    JS_SetGlobalJitCompilerOption(cx, JSJITCOMPILER_OFFTHREAD_COMPILATION_ENABLE, 1);
    for (auto _ : state) updateFrame(core, scene, dt);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
// 1,000 reactions a frame, each job run by the host's checkpoint: items/s counts reactions.
constexpr int kReactions = 1000;
void PromiseReactions(benchmark::State& state) {
    run(state, "thenLoop(1000)");
    state.SetItemsProcessed(state.iterations() * kReactions);
}
// The same through `await`: an async function's call, its wait and its continuation a reaction.
void AwaitContinuations(benchmark::State& state) {
    run(state, "awaitLoop(1000)");
    state.SetItemsProcessed(state.iterations() * kReactions);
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
BENCHMARK(BunnymarkUpdate);
BENCHMARK(PromiseReactions);
BENCHMARK(AwaitContinuations);
BENCHMARK(PointAdd);
BENCHMARK(PlainScriptFunctionBaseline);
BENCHMARK(ScriptPointAddBaseline);

} // namespace

BENCHMARK_MAIN();
