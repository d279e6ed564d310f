// The point, size and colour conversions read and write through property keys the host makes once; a
// context without them looks names up. Both ways give the same values, the same order of reads (getters,
// proxies, prototypes) and the same failures.
#include "ScriptTestFixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include "scripting/js-bindings/manual/host/JSBPropertyKeys.h"
#include "scripting/js-bindings/manual/host/JSEngineSetup.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class PropertyKeyConversions : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        startHost();
    }
    void TearDown() override {
        if (cx() && !JSBPropertyKeys::has(cx())) JSBPropertyKeys::attach(cx());
        ScriptTest::TearDown();
    }

    // What a conversion of the script's value gave: "ok x y" or "failed", the reads it caused, and the
    // pending exception's text.
    std::string readPoint(const char* script, bool (*convert)(JSContext*, JS::HandleValue, Vec2*)) {
        core()->evalString("var reads = [];");
        JS::RootedValue v(cx());
        EXPECT_TRUE(core()->evalString(script, &v)) << script;
        Vec2 out(-1, -1);
        std::string text = convert(cx(), v, &out) ? "ok " + number(out.x) + " " + number(out.y) : "failed";
        text += " reads:" + evalToString("reads.join()");
        if (JS_IsExceptionPending(cx())) {
            JS::RootedValue exception(cx());
            JS_GetPendingException(cx(), &exception);
            JS_ClearPendingException(cx());
            JS_SetProperty(cx(), global(), "thrown", exception);
            text += " threw:" + evalToString("String(thrown)");
        }
        return text;
    }

    static std::string number(float f) {
        if (std::isnan(f)) return "NaN";
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
        return buffer;
    }
};

TEST_F(PropertyKeyConversions, ReadsGiveTheSameWithAndWithoutTheKeyTable) {
    ASSERT_TRUE(JSBPropertyKeys::has(cx()));
    struct Case {
        const char* script;
        const char* point; // jsval_to_point: NaN accepted
        const char* vec2;  // jsval_to_Vec2: NaN refused
    } cases[] = {
        {"({x: 1.5, y: -2})", "ok 1.5 -2 reads:", "ok 1.5 -2 reads:"},
        {"({y: 4, x: '3'})", "ok 3 4 reads:", "ok 3 4 reads:"},
        {"({x: 1})", "ok 1 NaN reads:", "failed reads:"},
        // Getters run in the order x, y.
        {"({get y() { reads.push('y'); return 2; }, get x() { reads.push('x'); return 1; }})", "ok 1 2 reads:x,y",
         "ok 1 2 reads:x,y"},
        // A proxy sees each read by its name.
        {"new Proxy({}, {get: function (t, k) { reads.push(String(k)); return k === 'x' ? 5 : 6; }})",
         "ok 5 6 reads:x,y", "ok 5 6 reads:x,y"},
        // Values on the prototype count.
        {"Object.create({x: 7, y: 8})", "ok 7 8 reads:", "ok 7 8 reads:"},
        {"(function () { function P() {} P.prototype.y = 9; var p = new P(); p.x = 1; return p; })()",
         "ok 1 9 reads:", "ok 1 9 reads:"},
        // valueOf runs during the read of its property, before the next one.
        {"({x: {valueOf: function () { reads.push('vx'); return 2; }}, get y() { reads.push('y'); return 3; }})",
         "ok 2 3 reads:vx,y", "ok 2 3 reads:vx,y"},
        // A throwing getter stops the conversion with its exception.
        {"({get x() { reads.push('x'); throw new Error('no x'); }, get y() { reads.push('y'); return 1; }})",
         "failed reads:x threw:Error: no x", "failed reads:x threw:Error: no x"},
        {"5", "failed reads:", "failed reads:"},
    };
    for (bool withTable : {true, false}) {
        if (!withTable) JSBPropertyKeys::detach(cx());
        ASSERT_EQ(JSBPropertyKeys::has(cx()), withTable);
        for (const Case& c : cases) {
            EXPECT_EQ(readPoint(c.script, &jsval_to_point), c.point) << c.script << " table " << withTable;
            EXPECT_EQ(readPoint(c.script, &jsval_to_Vec2), c.vec2) << c.script << " table " << withTable;
        }
    }
}

TEST_F(PropertyKeyConversions, ResultsGiveTheSameWithAndWithoutTheKeyTable) {
    // Keys in order, and every property enumerable, writable and permanent.
    const char* describe = "Object.keys(converted).map(function (k) { var d = Object.getOwnPropertyDescriptor("
                           "converted, k); return k + '=' + d.value + (d.enumerable ? 'e' : '') + (d.writable ? "
                           "'w' : '') + (d.configurable ? 'c' : ''); }).join() + ' ' + "
                           "(Object.getPrototypeOf(converted) === Object.prototype)";
    const char* expected[] = {"x=1.5ew,y=-2ew true", "width=3ew,height=4ew true", "r=1ew,g=2ew,b=3ew,a=4ew true"};
    for (bool table : {true, false}) {
        if (!table) JSBPropertyKeys::detach(cx());
        JS::RootedValue v(cx());
        for (int i = 0; i < 3; ++i) {
            v = i == 0   ? Vec2_to_jsval(cx(), Vec2(1.5f, -2))
                : i == 1 ? Size_to_jsval(cx(), Size(3, 4))
                         : Color4B_to_jsval(cx(), Rgba8Color(1, 2, 3, 4));
            JS_SetProperty(cx(), global(), "converted", v);
            EXPECT_EQ(evalToString(describe), expected[i]) << "table " << table;
        }
    }
}

// Records copy their layout from a template made once per realm: each is a fresh object of the realm it is made
// in, and what a script does to one never reaches the next.
TEST_F(PropertyKeyConversions, RecordsAreFreshObjectsOfTheirOwnRealm) {
    JS::RootedValue first(cx(), Vec2_to_jsval(cx(), Vec2(1, 2)));
    JS_SetProperty(cx(), global(), "first", first);
    core()->evalString("first.x = 10; first.z = 3; delete first.y;");
    JS_GC(cx());
    JS::RootedValue second(cx(), Vec2_to_jsval(cx(), Vec2(4, 5)));
    JS_SetProperty(cx(), global(), "second", second);
    EXPECT_EQ(evalToString("[first.x, first.y, first.z, second.x, second.y, 'z' in second, first !== second].join()"),
              "10,2,3,4,5,false,true");

    JS::RootedObject other(cx(), JSEngineSetup::newGlobalObject(cx(), false));
    ASSERT_TRUE(other);
    for (int round = 0; round < 2; ++round) { // back and forth: each realm's template is made again
        {
            JSAutoRealm inOther(cx(), other);
            JS::RootedValue made(cx(), Vec2_to_jsval(cx(), Vec2(7, 8)));
            ASSERT_TRUE(made.isObject());
            JS::RootedObject proto(cx());
            JS::RootedObject obj(cx(), &made.toObject());
            ASSERT_TRUE(JS_GetPrototype(cx(), obj, &proto));
            EXPECT_EQ(JS::GetObjectRealmOrNull(obj), JS::GetObjectRealmOrNull(other)) << round;
            JS::RootedObject otherObjectPrototype(cx(), JS::GetRealmObjectPrototype(cx()));
            EXPECT_EQ(proto, otherObjectPrototype) << round;
        }
        JS::RootedValue here(cx(), Rect_to_jsval(cx(), Rect(1, 2, 3, 4)));
        JS_SetProperty(cx(), global(), "here", here);
        EXPECT_EQ(evalToString("[Object.getPrototypeOf(here) === Object.prototype, JSON.stringify(here)].join(' ')"),
                  "true {\"x\":1,\"y\":2,\"width\":3,\"height\":4}")
            << round;
    }
}

// A point the engine made reads back from its slots while it keeps its first shape; whatever a script does
// to it, the conversions give what reading its properties gives.
TEST_F(PropertyKeyConversions, EngineMadePointsReadLikeAnyOther) {
    struct Case {
        const char* change; // run on p, a point the engine made as (1.5, -2)
        const char* point;
        const char* vec2;
    } cases[] = {
        {"", "ok 1.5 -2 reads:", "ok 1.5 -2 reads:"},
        {"p.x = 7; p.y = 0.25;", "ok 7 0.25 reads:", "ok 7 0.25 reads:"},
        {"p.x = '3';", "ok 3 -2 reads:", "ok 3 -2 reads:"},
        {"p.y = NaN;", "ok 1.5 NaN reads:", "failed reads:"},
        {"p.x = {valueOf: function () { reads.push('vx'); return 4; }};", "ok 4 -2 reads:vx", "ok 4 -2 reads:vx"},
        {"p.z = 9; p.x = 5;", "ok 5 -2 reads:", "ok 5 -2 reads:"},
        {"Object.defineProperty(p, 'y', {value: 8, writable: false});", "ok 1.5 8 reads:", "ok 1.5 8 reads:"},
        {"Object.freeze(p);", "ok 1.5 -2 reads:", "ok 1.5 -2 reads:"},
    };
    for (const Case& c : cases) {
        JS::RootedValue made(cx(), Vec2_to_jsval(cx(), Vec2(1.5f, -2)));
        ASSERT_TRUE(made.isObject());
        JS_SetProperty(cx(), global(), "p", made);
        const std::string script = std::string("reads = []; ") + c.change + " p";
        EXPECT_EQ(readPoint(script.c_str(), &jsval_to_point), c.point) << c.change;
        EXPECT_EQ(readPoint(script.c_str(), &jsval_to_Vec2), c.vec2) << c.change;
    }
    // A size record has its own template: a point's shape is not one.
    JS::RootedValue size(cx(), Size_to_jsval(cx(), Size(3, 4)));
    JS_SetProperty(cx(), global(), "s", size);
    EXPECT_EQ(readPoint("s", &jsval_to_point), "ok NaN NaN reads:");
}

// A point a script wrote as a literal `{x: .., y: ..}` reads from its slots while it keeps the literal's
// layout; anything else about it sends the conversions through its properties, with the same results.
TEST_F(PropertyKeyConversions, ScriptLiteralPointsReadLikeAnyOther) {
    struct Case {
        const char* script;
        const char* point;
        const char* vec2;
    } cases[] = {
        {"({x: 1.5, y: -2})", "ok 1.5 -2 reads:", "ok 1.5 -2 reads:"},
        {"({x: -0, y: NaN})", "ok -0 NaN reads:", "failed reads:"},
        {"({x: 1e39, y: -3.5e38})", "ok inf -inf reads:", "ok inf -inf reads:"},
        {"({x: 7, y: 0.1})", "ok 7 0.1 reads:", "ok 7 0.1 reads:"},
        {"var p = {x: 1, y: 2}; p.x = 7; p", "ok 7 2 reads:", "ok 7 2 reads:"},
        {"({x: '3', y: 2})", "ok 3 2 reads:", "ok 3 2 reads:"},
        {"({x: {valueOf: function () { reads.push('vx'); return 4; }}, y: 2})", "ok 4 2 reads:vx", "ok 4 2 reads:vx"},
        {"var p = {x: 1, y: 2}; p.x = undefined; p", "ok NaN 2 reads:", "failed reads:"},
        {"var p = {x: 1, y: 2}; delete p.x; p", "ok NaN 2 reads:", "failed reads:"},
        {"var p = {x: 1, y: 2}; delete p.y; p.y = 5; p", "ok 1 5 reads:", "ok 1 5 reads:"},
        {"var p = {x: 1, y: 2}; Object.defineProperty(p, 'x', {get: function () { reads.push('x'); return 4; }}); p",
         "ok 4 2 reads:x", "ok 4 2 reads:x"},
        {"var p = {x: 1, y: 2}; Object.setPrototypeOf(p, {x: 8}); delete p.x; p", "ok 8 2 reads:", "ok 8 2 reads:"},
        {"Object.freeze({x: 1, y: 2})", "ok 1 2 reads:", "ok 1 2 reads:"},
        {"({y: 2, x: 1})", "ok 1 2 reads:", "ok 1 2 reads:"},
        {"({x: 1, y: 2, z: 3})", "ok 1 2 reads:", "ok 1 2 reads:"},
        {"({x: 1})", "ok 1 NaN reads:", "failed reads:"},
        // Made by compiled code, as a game's loop makes its points.
        {"(function () { var q; for (var i = 0; i < 5000; i++) q = {x: i, y: -i / 2}; return q; })()",
         "ok 4999 -2499.5 reads:", "ok 4999 -2499.5 reads:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readPoint(c.script, &jsval_to_point), c.point) << c.script;
        EXPECT_EQ(readPoint(c.script, &jsval_to_Vec2), c.vec2) << c.script;
    }
    // The layouts move with their objects in a compacting collection.
    compactingGC();
    EXPECT_EQ(readPoint("({x: 2, y: 3})", &jsval_to_point), "ok 2 3 reads:");
    EXPECT_EQ(readPoint("({y: 3, x: 2})", &jsval_to_point), "ok 2 3 reads:");
    // A size literal has the layout of its own names: a point's is not one.
    EXPECT_EQ(readPoint("({width: 3, height: 4})", &jsval_to_point), "ok NaN NaN reads:");
    Size size;
    JS::RootedValue v(cx());
    ASSERT_TRUE(core()->evalString("({width: 3, height: 4})", &v));
    ASSERT_TRUE(jsval_to_Size(cx(), v, &size));
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 4);
}

// The layout a literal gets is learnt in each realm from the host's own code, so a game that changed the
// language's objects before its first point is read gets its points read as written.
TEST_F(PropertyKeyConversions, LiteralLayoutIsLearntWithoutTheGamesGlobals) {
    JS::RootedObject other(cx(), JSEngineSetup::newGlobalObject(cx(), false));
    ASSERT_TRUE(other);
    JSAutoRealm inOther(cx(), other);
    const char* hostile = "Object.defineProperty(Object.prototype, 'x', {get: function () { return 99; },"
                          " set: function () { throw new Error('set x'); }, configurable: true});"
                          "Function.prototype.call = Function.prototype.apply = null; Object = null; Array = null;"
                          "var points = [{x: 1, y: 2}, {y: 3}, {x: -0, y: 5}];";
    JS::CompileOptions options(cx());
    options.setFileAndLine("hostile", 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    ASSERT_TRUE(text.init(cx(), hostile, std::strlen(hostile), JS::SourceOwnership::Borrowed));
    JS::RootedValue ignored(cx());
    ASSERT_TRUE(JS::Evaluate(cx(), options, text, &ignored));
    JS::RootedValue points(cx());
    JS::RootedObject otherGlobal(cx(), other);
    ASSERT_TRUE(JS_GetProperty(cx(), otherGlobal, "points", &points));
    JS::RootedObject list(cx(), &points.toObject());
    const float expected[][2] = {{1, 2}, {99, 3}, {-0.0f, 5}};
    for (uint32_t i = 0; i < 3; ++i) {
        JS::RootedValue point(cx());
        ASSERT_TRUE(JS_GetElement(cx(), list, i, &point));
        Vec2 out(-1, -1);
        ASSERT_TRUE(jsval_to_point(cx(), point, &out)) << i;
        EXPECT_EQ(out.x, expected[i][0]) << i;
        EXPECT_EQ(std::signbit(out.x), std::signbit(expected[i][0])) << i;
        EXPECT_EQ(out.y, expected[i][1]) << i;
    }
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    // The engine's own points there are still plain records with their own x.
    JS::RootedValue made(cx(), Vec2_to_jsval(cx(), Vec2(4, 6)));
    ASSERT_TRUE(made.isObject());
    Vec2 back;
    ASSERT_TRUE(jsval_to_Vec2(cx(), made, &back));
    EXPECT_EQ(back, Vec2(4, 6));
}

// Points of two realms read in turn: each switch learns the layouts of the realm again, a compacting
// collection moves them, and every point still reads as its own numbers, never through another realm's layout.
TEST_F(PropertyKeyConversions, PointsOfTwoRealmsReadInTurn) {
    JS::RootedObject other(cx(), JSEngineSetup::newGlobalObject(cx(), false));
    ASSERT_TRUE(other);
    JS::RootedObject host(cx(), global());
    struct Step {
        bool inOther;
        const char* literal; // null: a point the engine makes from x and y
        float x, y;
    } steps[] = {
        {false, "({x: 1.5, y: -2})", 1.5f, -2},
        {true, "({x: -0, y: 7})", -0.0f, 7},
        {false, nullptr, 3, 4},
        {true, nullptr, 5, -6},
        {true, "({x: 8, y: 9})", 8, 9},
        {false, "({x: 10, y: 0.25})", 10, 0.25f},
        {false, nullptr, -0.0f, 11},
        {true, "({x: 1e39, y: -1})", INFINITY, -1},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Step& step : steps) {
            JSAutoRealm in(cx(), step.inOther ? other : host);
            JS::RootedValue point(cx());
            if (step.literal) {
                JS::CompileOptions options(cx());
                options.setFileAndLine("turns", 1);
                JS::SourceText<mozilla::Utf8Unit> text;
                ASSERT_TRUE(text.init(cx(), step.literal, std::strlen(step.literal), JS::SourceOwnership::Borrowed));
                ASSERT_TRUE(JS::Evaluate(cx(), options, text, &point));
            } else {
                point = Vec2_to_jsval(cx(), Vec2(step.x, step.y));
            }
            Vec2 out(-1, -1);
            ASSERT_TRUE(jsval_to_point(cx(), point, &out)) << round << (step.literal ? step.literal : " made");
            EXPECT_EQ(out.x, step.x) << round;
            EXPECT_EQ(std::signbit(out.x), std::signbit(step.x)) << round;
            EXPECT_EQ(out.y, step.y) << round;
        }
        compactingGC();
    }
}

TEST_F(PropertyKeyConversions, TheTableBelongsToTheContextThatMadeIt) {
    EXPECT_TRUE(JSBPropertyKeys::has(cx()));
    EXPECT_FALSE(JSBPropertyKeys::has(nullptr));
    int otherContext = 0;
    JSBPropertyKeys::detach(reinterpret_cast<JSContext*>(&otherContext)); // not the table's: no effect
    EXPECT_TRUE(JSBPropertyKeys::has(cx()));
    EXPECT_STREQ(JSBPropertyKeys::name(JSBKey::attribSizeBytes), "attribSizeBytes");
    EXPECT_STREQ(JSBPropertyKeys::name(JSBKey::x), "x");
}

} // namespace
