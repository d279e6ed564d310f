// Point, box, ray, matrix and quaternion functions on zq and zq.math.
#include "ScriptTestFixture.h"

#include <string>

#include "math_functions.hpp"
#include "scripting/js-bindings/manual/objects/JSBNativeRefs.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

void registerMath(JSContext* cx, JS::HandleObject global) {
    JS::RootedObject zq(cx), math(cx);
    ASSERT_TRUE(jsb_get_or_create_object(cx, global, "zq", &zq));
    jsb_register_point_functions(cx, zq);
    ASSERT_TRUE(jsb_get_or_create_object(cx, zq, "math", &math));
    jsb_register_math_functions(cx, math);
    jsb_register_obb_globals(cx, global, math);
}

// A call that fails: the message it raises and the function its log line names.
struct Reported {
    const char* expression;
    const char* message;
    const char* function;
};

class MathFunctions : public ScriptTest {
protected:
    template <size_t N> void expectReported(const Reported (&cases)[N]) {
        for (const Reported& c : cases) {
            std::string message;
            std::string out = captureLog([&] { message = thrownMessage(c.expression); });
            EXPECT_EQ(message, c.message) << c.expression;
            EXPECT_NE(out.find(std::string("Function: ") + c.function), std::string::npos) << c.expression << out;
        }
    }
    void SetUp() override {
        ScriptTest::SetUp();
        core()->addRegistrationCallback(&registerMath);
        startHost();
        // Shared by the cases: f rounds to 32-bit floats; near compares with a tolerance.
        evalToString("var f = Math.fround; function near(a, b) { return Math.abs(a - b) < 1e-6; }"
                     "function nearAll(a, b) { return a.every(function (v, i) { return near(v, b[i]); }); }");
    }
};

TEST_F(MathFunctions, PointFunctionsComputeInSinglePrecision) {
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"JSON.stringify(zq.pAdd({x: 1, y: 2}, {x: 3, y: 4}))", R"({"x":4,"y":6})"},
        {"zq.pAdd({x: 0.1, y: 0}, {x: 0.2, y: 0}).x === f(f(0.1) + f(0.2))", "true"},
        {"JSON.stringify(zq.pSub({x: 1, y: 2}, {x: 3, y: 5}))", R"({"x":-2,"y":-3})"},
        {"var n = zq.pNeg({x: 0, y: 2}); Object.is(n.x, -0) && n.y === -2", "true"},
        {"var m = zq.pMult({x: 1, y: 3}, 0.1); m.x === f(0.1) && m.y === f(3 * f(0.1))", "true"},
        {"zq.pMult({x: 1, y: 2}, NaN).x", "NaN"},
        {"JSON.stringify(zq.pMidpoint({x: 1, y: 2}, {x: 4, y: -2}))", R"({"x":2.5,"y":0})"},
        {"zq.pDot({x: 0.1, y: 0.2}, {x: 0.1, y: 0.2}) === f(f(f(0.1) * f(0.1)) + f(f(0.2) * f(0.2)))", "true"},
        {"zq.pCross({x: 1, y: 0}, {x: 0, y: 1})", "1"},
        {"zq.pCross({x: 0, y: 1}, {x: 1, y: 0})", "-1"},
        {"JSON.stringify(zq.pPerp({x: 1, y: 2}))", R"({"x":-2,"y":1})"},
        {"JSON.stringify(zq.pRPerp({x: 1, y: 2}))", R"({"x":2,"y":-1})"},
        {"JSON.stringify(zq.pProject({x: 2, y: 3}, {x: 0, y: 2}))", R"({"x":0,"y":3})"},
        {"var p = zq.pProject({x: 1, y: 1}, {x: 0, y: 0}); isNaN(p.x) && isNaN(p.y)", "true"},
        {"JSON.stringify(zq.pRotate({x: 1, y: 0}, {x: 0, y: 1}))", R"({"x":0,"y":1})"},
        {"JSON.stringify(zq.pNormalize({x: 0, y: 0}))", R"({"x":0,"y":0})"},
        {"var u = zq.pNormalize({x: 3, y: 4}); u.x === f(0.6) && u.y === f(0.8)", "true"},
        {"JSON.stringify(zq.pClamp({x: 5, y: -5}, {x: 10, y: 0}, {x: 0, y: 3}))", R"({"x":5,"y":0})"},
        {"JSON.stringify(zq.pClamp({x: 20, y: 1}, {x: 0, y: 0}, {x: 10, y: 3}))", R"({"x":10,"y":1})"},
        {"zq.pClamp({x: NaN, y: 0}, {x: 1, y: 0}, {x: 2, y: 0}).x", "2"},
        {"zq.pLengthSQ({x: 3, y: 4})", "25"},
        {"zq.pLength({x: 3, y: 4})", "5"},
        {"zq.pLength({x: 1, y: 1}) === f(Math.SQRT2)", "true"},
        {"zq.pDistanceSQ({x: 1, y: 1}, {x: 4, y: 5})", "25"},
        {"zq.pDistance({x: 1, y: 1}, {x: 4, y: 5})", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(evalToString(c.expression), c.expected) << c.expression;
}

// Results are new plain objects whose x and y are enumerable, writable and permanent, whatever made the
// arguments (a literal, which is read from its slots, the engine, or anything else) and whatever their values.
TEST_F(MathFunctions, PointResultsArePlainRecordsForAnyArguments) {
    evalToString(scripttest::kDescribeRecordScript);
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"describeRecord(zq.pAdd({x: 1, y: 2}, {x: 3, y: 4}))", "x=4ew,y=6ew plain"},
        {"describeRecord(zq.pAdd({x: -0, y: 0}, {x: -0, y: -0}))", "x=-0ew,y=0ew plain"},
        {"describeRecord(zq.pAdd({x: NaN, y: 1}, {x: 1, y: -Infinity}))", "x=NaNew,y=-Infinityew plain"},
        // Beyond the float range: the components become infinite before the sum.
        {"describeRecord(zq.pAdd({x: 3e38, y: 1e39}, {x: 3e38, y: -1e39}))", "x=Infinityew,y=NaNew plain"},
        {"describeRecord(zq.pAdd({x: 1e-46, y: 16777217}, {x: 0, y: 0}))", "x=0ew,y=16777216ew plain"},
        {"describeRecord(zq.pNeg({x: 0, y: -0}))", "x=-0ew,y=0ew plain"},
        // Engine-made, reshaped and foreign arguments.
        {"describeRecord(zq.pAdd(zq.pAdd({x: 1, y: 2}, {x: 0, y: 0}), {x: 0.5, y: 0.5}))", "x=1.5ew,y=2.5ew plain"},
        {"var q = zq.pNeg({x: 1, y: 2}); q.x = '4'; describeRecord(zq.pAdd(q, {y: 1, x: 1}))", "x=5ew,y=-1ew plain"},
        {"describeRecord(zq.pSub(Object.freeze({x: 1, y: 2}), Object.create({x: 1, y: 1})))", "x=0ew,y=1ew plain"},
        {"describeRecord(zq.pAdd({x: 1, y: 2, z: 3}, [1, 2]))", "x=NaNew,y=NaNew plain"},
        // Every call makes a new object, and what a script does to one never reaches another.
        {"var a = {x: 1, y: 1}; var r1 = zq.pAdd(a, a); var r2 = zq.pAdd(a, a); delete r1.x; r1.x = 9; r1.w = 1;"
         " describeRecord(r1) + ' ' + describeRecord(r2) + ' ' + (r1 !== r2)",
         "x=9ew,y=2ew,w=1ewc plain x=2ew,y=2ew plain true"},
        {"'use strict'; var r = zq.pAdd({x: 1, y: 1}, {x: 1, y: 1}); try { delete r.y; } catch (e) {"
         " r.caught = e instanceof TypeError; } describeRecord(r)",
         "x=2ew,y=2ew,caught=trueewc plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(evalToString(c.expression), c.expected) << c.expression;
}

TEST_F(MathFunctions, MatrixAndQuaternionFunctions) {
    evalToString("var T = zq.math.mat4CreateTranslation({x: 1, y: 2, z: 3});"
                 "var R = zq.math.mat4CreateRotation({x: 0, y: 0, z: Math.SQRT1_2, w: Math.SQRT1_2});");
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"T.join()", "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1"},
        {"zq.math.mat4CreateRotation({x: 0, y: 0, z: 1, w: 0}).join()", "-1,0,0,0,0,-1,0,0,0,0,1,0,0,0,0,1"},
        // Directions ignore the translation, points get it; arguments past the second are ignored.
        {"JSON.stringify(zq.math.mat4MultiplyVec3(T, {x: 5, y: 6, z: 7}))", R"({"x":5,"y":6,"z":7})"},
        {"JSON.stringify(zq.math.mat4TransformPoint(T, {x: 5, y: 6, z: 7}, 'ignored'))", R"({"x":6,"y":8,"z":10})"},
        {"JSON.stringify(zq.math.mat4TransformVector(T, {x: 5, y: 6, z: 7, w: 1}))", R"({"x":6,"y":8,"z":10,"w":1})"},
        {"JSON.stringify(zq.math.mat4TransformVector(T, {x: 5, y: 6, z: 7, w: 0}))", R"({"x":5,"y":6,"z":7,"w":0})"},
        // m1 * m2 applies m2 first.
        {"var p = zq.math.mat4TransformPoint(zq.math.mat4Multiply(T, R), {x: 1, y: 0, z: 0});"
         "nearAll([p.x, p.y, p.z], [1, 3, 3])",
         "true"},
        {"var p = zq.math.mat4TransformPoint(zq.math.mat4Multiply(R, T), {x: 1, y: 0, z: 0});"
         "nearAll([p.x, p.y, p.z], [-2, 2, 3])",
         "true"},
        {"zq.math.mat4GetInversed(T).join()", "1,0,0,0,0,1,0,0,0,0,1,0,-1,-2,-3,1"},
        {"var z = []; for (var i = 0; i < 16; ++i) z.push(0); zq.math.mat4GetInversed(z).join()",
         "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
        // i * j = k, j * i = -k.
        {"JSON.stringify(zq.math.quatMultiply({x: 1, y: 0, z: 0, w: 0}, {x: 0, y: 1, z: 0, w: 0}))",
         R"({"x":0,"y":0,"z":1,"w":0})"},
        {"JSON.stringify(zq.math.quatMultiply({x: 0, y: 1, z: 0, w: 0}, {x: 1, y: 0, z: 0, w: 0}))",
         R"({"x":0,"y":0,"z":-1,"w":0})"},
    };
    for (const Case& c : cases) EXPECT_EQ(evalToString(c.expression), c.expected) << c.expression;
}

TEST_F(MathFunctions, WrongCountsAndBadArgumentsAreReported) {
    const Reported cases[] = {
        {"zq.pAdd({x: 1, y: 2})", "wrong number of arguments: 1, was expecting 2", "js_talvik2dx_zqpAdd"},
        {"zq.pClamp({x: 1, y: 2}, {x: 1, y: 2})", "wrong number of arguments: 2, was expecting 3",
         "js_talvik2dx_zqpClamp"},
        {"zq.pNeg()", "wrong number of arguments: 0, was expecting 1", "js_talvik2dx_zqpNeg"},
        {"zq.math.mat4TransformPoint(zq.math.mat4CreateTranslation({x: 0, y: 0, z: 0}))",
         "wrong number of arguments: 1, was expecting 2", "js_talvik2dx_zqmat4TransformPoint"},
        {"zq.math.quatMultiply({x: 0, y: 0, z: 0, w: 1}, {x: 0, y: 0, z: 0, w: 1}, 3)",
         "wrong number of arguments: 3, was expecting 2", "js_talvik2dx_zqquatMultiply"},
        {"zq.pAdd(5, {x: 1, y: 1})", "Error processing arguments", "js_talvik2dx_zqpAdd"},
        {"zq.pAdd({x: 1, y: 1}, null)", "Error processing arguments", "js_talvik2dx_zqpAdd"},
        // pNormalize refuses NaN components; the other point functions take them.
        {"zq.pNormalize({x: NaN, y: 1})", "Error processing arguments", "js_talvik2dx_zqpNormalize"},
        {"zq.math.mat4CreateTranslation({x: 1, y: 2})", "Error processing arguments",
         "js_talvik2dx_zqmat4CreateTranslation"},
        // The matrix conversion raises its own message; the binding logs but raises nothing over it.
        {"zq.math.mat4GetInversed([1, 2, 3])", "array length error: 3, was expecting 16",
         "js_talvik2dx_zqmat4GetInversed"},
    };
    expectReported(cases);
    // A conversion that throws stops the others: the getter of the second point never runs.
    EXPECT_EQ(evalToString("var touched = false; (function () { try { zq.pAdd({get x() { throw new Error('boom'); }, "
                           "y: 0}, {get x() { touched = true; return 0; }, y: 0}); } catch (e) { return e.message + "
                           "',' + touched; } })()"),
              "boom,false");
}

// Boxes are {center, xAxis, yAxis, zAxis, extents, extentX, extentY, extentZ}; box(c, h, angle) is centred at c
// with half sizes h, turned by angle (radians) about z.
TEST_F(MathFunctions, BoxCornersBoxOverlapAndRaysAgainstTurnedBoxes) {
    ASSERT_EQ(evalToString(R"JS(
        function v(x, y, z) { return {x: x, y: y, z: z}; }
        function scale(a, s) { return v(a.x * s, a.y * s, a.z * s); }
        function box(c, h, angle) {
            var co = Math.cos(angle || 0), si = Math.sin(angle || 0);
            var X = v(co, si, 0), Y = v(-si, co, 0), Z = v(0, 0, 1);
            return {center: c, xAxis: X, yAxis: Y, zAxis: Z, extents: h,
                    extentX: scale(X, h.x), extentY: scale(Y, h.y), extentZ: scale(Z, h.z)};
        }
        function ray(o, d) { return {origin: o, direction: d}; }
        function orient(c, X, Y, Z, h) {
            return {center: c, xAxis: X, yAxis: Y, zAxis: Z, extents: h,
                    extentX: scale(X, h.x), extentY: scale(Y, h.y), extentZ: scale(Z, h.z)};
        }
        // Two thin sticks turned 45 degrees about their own length, crossing at right angles one above the
        // other: only the cross product of their long edges (z) can tell them apart.
        var r = Math.SQRT1_2;
        function stickAlongX() { return orient(v(0, 0, 0), v(1, 0, 0), v(0, r, r), v(0, -r, r), v(1, 0.05, 0.05)); }
        function stickAlongY(z) { return orient(v(0, 0, z), v(r, 0, -r), v(0, 1, 0), v(r, 0, r), v(0.05, 1, 0.05)); }

        var cube = box(v(0, 0, 0), v(0.5, 0.5, 0.5));
        'ready')JS"),
              "ready");
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"zq.math.obbGetCorners(box(v(1, 2, 3), v(1, 2, 3))).map(function (p) { return [p.x, p.y, p.z].join(' '); })"
         ".join()",
         "0 4 6,0 0 6,2 0 6,2 4 6,2 4 0,2 0 0,0 0 0,0 4 0"},
        // Touching faces overlap; a hair apart they do not.
        {"zq.math.obbIntersectsObb(cube, box(v(1, 0, 0), v(0.5, 0.5, 0.5)))", "true"},
        {"zq.math.obbIntersectsObb(cube, box(v(1.0001, 0, 0), v(0.5, 0.5, 0.5)))", "false"},
        {"zq.math.obbIntersectsObb(cube, box(v(0, 0, 0), v(0.5, 0.5, 0.5), Math.PI / 4))", "true"},
        // Boxes apart along a diagonal, turned and not, and overlapping corners.
        {"zq.math.obbIntersectsObb(cube, box(v(1.1, 1.1, 0), v(0.5, 0.5, 0.5), Math.PI / 4))", "false"},
        {"zq.math.obbIntersectsObb(cube, box(v(1.1, 1.1, 0), v(0.5, 0.5, 0.5)))", "false"},
        {"zq.math.obbIntersectsObb(cube, box(v(0.9, 0.9, 0), v(0.5, 0.5, 0.5)))", "true"},
        {"zq.math.obbIntersectsObb(stickAlongX(), stickAlongY(0.15))", "false"},
        {"zq.math.obbIntersectsObb(stickAlongY(0.15), stickAlongX())", "false"},
        {"zq.math.obbIntersectsObb(stickAlongX(), stickAlongY(0.13))", "true"},
        {"zq.math.rayIntersectsObb(ray(v(0, 0, -5), v(0, 0, 7)), cube)", "true"},
        {"zq.math.rayIntersectsObb(ray(v(0, 0, -5), v(0, 1, 0)), cube)", "false"},
        {"zq.math.rayIntersectsObb(ray(v(0, 0, -5), v(0, 0, -1)), cube)", "false"},
        // x = 0.6 misses the cube but crosses the same cube turned by 45 degrees (half diagonal 0.707).
        {"zq.math.rayIntersectsObb(ray(v(0.6, 0, -5), v(0, 0, 1)), cube)", "false"},
        {"zq.math.rayIntersectsObb(ray(v(0.6, 0, -5), v(0, 0, 1)), box(v(0, 0, 0), v(0.5, 0.5, 0.5), Math.PI / 4))",
         "true"},
        {"zq.math.rayIntersectsObb(ray(v(0.1, 0.1, 0.1), v(1, 0, 0)), box(v(3, 0, 0), v(0.5, 0.5, 0.5)))", "true"},
        // The same three as global functions.
        {"[obbGetCorners === zq.math.obbGetCorners, obbIntersectsObb === zq.math.obbIntersectsObb,"
         " rayIntersectsObb === zq.math.rayIntersectsObb].join()",
         "true,true,true"},
        {"obbIntersectsObb(cube, box(v(1.0001, 0, 0), v(0.5, 0.5, 0.5))) + ' ' +"
         " rayIntersectsObb(ray(v(0, 0, -5), v(0, 0, 7)), cube) + ' ' + obbGetCorners(cube).length",
         "false true 8"},
    };
    for (const Case& c : cases) EXPECT_EQ(evalToString(c.expression), c.expected) << c.expression;
    const Reported failures[] = {
        {"zq.math.obbIntersectsObb(cube)", "wrong number of arguments: 1, was expecting 2",
         "js_talvik2dx_zqobbIntersects"},
        {"zq.math.obbGetCorners()", "wrong number of arguments: 0, was expecting 1", "js_talvik2dx_zqobbGetCorners"},
        // Every property must be there and be a vector.
        {"var b = box(v(0, 0, 0), v(1, 1, 1)); delete b.extentZ; zq.math.obbGetCorners(b)",
         "Error processing arguments", "js_talvik2dx_zqobbGetCorners"},
        {"zq.math.rayIntersectsObb({origin: v(0, 0, 0)}, cube)", "Error processing arguments",
         "js_talvik2dx_zqrayIntersectsObb"},
    };
    expectReported(failures);
}

TEST_F(MathFunctions, FunctionsAreReadOnlyPermanentWithTheirArities) {
    struct Case {
        const char* object;
        const char* name;
        int arity;
    } cases[] = {
        {"zq", "pAdd", 1},
        {"zq", "pSub", 0},
        {"zq", "pClamp", 2},
        {"zq", "pLength", 1},
        {"zq", "pNormalize", 0},
        {"zq.math", "mat4TransformPoint", 3},
        {"zq.math", "mat4Multiply", 2},
        {"zq.math", "mat4GetInversed", 1},
        {"zq.math", "obbGetCorners", 1},
        {"zq.math", "obbIntersectsObb", 1},
        {"zq.math", "rayIntersectsObb", 1},
    };
    for (const Case& c : cases) {
        std::string expression = std::string("(function () { var d = Object.getOwnPropertyDescriptor(") + c.object +
                                 ", '" + c.name + "'); return [d.writable, d.configurable, d.enumerable, " + c.object +
                                 "." + c.name + ".length].join(); })()";
        EXPECT_EQ(evalToString(expression), "false,false,false," + std::to_string(c.arity)) << c.name;
    }
}

} // namespace
