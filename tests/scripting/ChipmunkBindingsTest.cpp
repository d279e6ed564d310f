// The rigid-body namespace cp: the generated plain functions (counts, conversions, flags and collision types,
// handle forms), the hand-written ones, collision handlers in the function form, the physics node classes,
// and a hostile table of calls the library would stop the process on.
#include <fstream>
#include <iterator>
#include <string>

#include "DirectorBindingsFixture.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkObjects.h"
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"

namespace chipmunk_bindings_test {

// A statement and what it gives: its value as text, or "throws: <message>".
struct CpCase {
    const char* statement;
    const char* expected;
};

class ChipmunkBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&talvik2d::jsb_cp_register_namespace);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        // A space with a static floor (type 1) and a dynamic ball (type 2) above it; nothing added yet.
        ASSERT_TRUE(core()->evalString(R"JS(
var space = cp.spaceNew();
cp.spaceSetGravity(space, {x: 0, y: -98});
var floor = cp.segmentShapeNew(cp.spaceGetStaticBody(space), {x: -100, y: 0}, {x: 100, y: 0}, 0);
cp.shapeSetCollisionType(floor, 1);
var ball = cp.bodyNew(1, cp.momentForCircle(1, 0, 5, {x: 0, y: 0}));
cp.bodySetPosition(ball, {x: 0, y: 10});
var ballShape = cp.circleShapeNew(ball, 5, {x: 0, y: 0});
cp.shapeSetCollisionType(ballShape, 2);
function dropBall(steps) {
    cp.spaceAddShape(space, floor);
    cp.spaceAddBody(space, ball);
    cp.spaceAddShape(space, ballShape);
    for (var i = 0; i < steps; ++i) cp.spaceStep(space, 1 / 60);
    return cp.bodyGetPosition(ball).y;
}
)JS"));
    }
    void TearDown() override {
        core()->evalString("if (cp.spaceIsLocked && space) cp.spaceFree(space);"
                           "try { cp.shapeFree(ballShape); cp.bodyFree(ball); } catch (e) {}");
        DirectorBindings::TearDown();
    }
    std::string outcome(const std::string& statement) {
        std::string message = thrownMessage("__cpValue = (function () { " + std::string(statement) + " })();");
        if (message != "no error") return "throws: " + message;
        return evalToString("String(__cpValue)");
    }
    template <size_t N> void expectCases(const CpCase (&cases)[N]) {
        for (const CpCase& row : cases) EXPECT_EQ(outcome(row.statement), row.expected) << row.statement;
    }
};

TEST_F(ChipmunkBindings, TheNamespaceHoldsEveryFunctionWithItsDeclaredLengthAndAttributes) {
    const CpCase cases[] = {
        {"return [cp.spaceNew.length, cp.dampedSpringNew.length, cp.spaceAddCollisionHandler.length, "
         "cp.momentForSegment.length, cp.message.length].join()",
         "0,7,8,4,6"},
        {"return Object.keys(cp).length", "320"},
        {"return Object.keys(cp).filter(function (k) { return typeof cp[k] !== 'function'; }).length", "0"},
        {"var f = cp.vadd; cp.vadd = 1; return cp.vadd === f", "true"},
        {"return delete cp.vadd", "false"},
        {"var f = cp.areaForPoly; cp.areaForPoly = 1; var replaced = cp.areaForPoly === 1; cp.areaForPoly = f; "
         "return replaced + ',' + delete cp.areaForPoly",
         "true,false"},
        {"return [typeof zq.PhysicsSprite, typeof zq.PhysicsDebugNode, typeof zq.PhysicsSprite.extend].join()",
         "function,function,function"},
        {"return Object.getPrototypeOf(zq.PhysicsSprite.prototype) === zq.Sprite.prototype && "
         "Object.getPrototypeOf(zq.PhysicsDebugNode.prototype) === zq.DrawNode.prototype",
         "true"},
    };
    expectCases(cases);
}

// Every generated function of the manifest is on cp with its length, and answers a wrong count with the
// message (functions without parameters are called with one argument too many).
TEST_F(ChipmunkBindings, EveryManifestFunctionChecksItsCount) {
    std::ifstream in(TALVIK_CHIPMUNK_MANIFEST);
    std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(manifest.empty());
    JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), manifest));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "manifestText", text));
    std::string problems;
    captureLog([&] {
        problems = evalToString(R"JS(
(function () {
    var m = JSON.parse(manifestText), problems = [];
    m.functions.forEach(function (f) {
        var fn = cp[f.name];
        if (typeof fn !== 'function') { problems.push(f.name + ' missing'); return; }
        if (fn.length !== f.length) problems.push(f.name + ' length ' + fn.length);
        var args = []; for (var i = 0; i < f.length + 1; ++i) args.push(0);
        try { fn.apply(null, args); problems.push(f.name + ' took ' + args.length); }
        catch (e) { if (e.message !== 'Invalid number of arguments') problems.push(f.name + ': ' + e.message); }
    });
    return problems.length ? problems.join('; ') : 'clean ' + m.functions.length;
})())JS");
    });
    EXPECT_EQ(problems, "clean 309");
}

TEST_F(ChipmunkBindings, PlainFunctionsConvertByTheLibrarysTypes) {
    const CpCase cases[] = {
        {"return cp.bBArea({l: 0, b: 0, r: 2, t: 3})", "6"},
        {"return cp.bBNew(0, 0, 1)", "throws: Invalid number of arguments"},
        {"return cp.bBContainsVect({l: 0, b: 0, r: 2, t: 2}, {x: 1, y: 1})", "1"},
        {"return cp.bBIntersects({l: 0, b: 0, r: 1, t: 1}, {l: 5, b: 5, r: 6, t: 6})", "0"},
        {"return typeof cp.bBContainsBB({l: 0, b: 0, r: 1, t: 1}, {l: 0, b: 0, r: 1, t: 1})", "number"},
        {"var a = cp.transformNewTranspose(1, 0, 5, 0, 1, 6), b = cp.transformNew(1, 0, 0, 1, 5, 6);"
         "return JSON.stringify(a) === JSON.stringify(b) && a.tx === 5 && a.ty === 6",
         "true"},
        {"return [cp.veql({x: 1, y: 2}, {x: 1, y: 2}), cp.veql({x: 1, y: 2}, {x: 1, y: 3}), "
         "cp.vnear({x: 1, y: 1}, {x: 1, y: 1}, 0)].join()",
         "1,0,0"},
        {"return [cp.fclamp01(2), cp.fclamp01(-1), cp.fabs(-0.5)].join()", "1,0,0.5"},
        {"return cp.vadd({x: 0.1, y: 0.2}, {x: 0, y: 0}).y", "0.20000000298023224"},
        {"return cp.vlength({x: 1})", "NaN"},
        {"return cp.vlength(5)", "NaN"},
        {"return cp.vlength(null)", "throws: Not a valid JS object"},
        {"return cp.flerp(0, '2.5', 1)", "2.5"},
        {"return cp.flerp(undefined, 0, 1)", "NaN"},
        {"return cp.bodyGetSpace(ball).join()", "0,0"},
        {"return cp.bodyNew(1)", "throws: Invalid number of arguments"},
        {"cp.bodySetType(ball, '2'); var t = cp.bodyGetType(ball); cp.bodySetType(ball, 0); return t", "2"},
        {"return cp.bodySetType(ball, undefined)", "throws: Error processing arguments"},
        {"return cp.spaceNew(0)", "throws: Invalid number of arguments"},
        {"cp.shapeSetCollisionType(ballShape, 7.9); var t = cp.shapeGetCollisionType(ballShape);"
         "cp.shapeSetCollisionType(ballShape, 2); return typeof t + ' ' + t",
         "string 7"},
        {"return [256, 1, -1, true].map(function (v) { cp.shapeSetSensor(ballShape, v); "
         "return cp.shapeGetSensor(ballShape); }).join()",
         "0,1,255,1"},
        {"cp.shapeSetSensor(ballShape, 0); cp.shapeSetFriction(ballShape, 0.1); return cp.shapeGetFriction(ballShape)",
         "0.10000000149011612"},
        {"cp.spaceSetCollisionPersistence(space, 2147483648); return cp.spaceGetCollisionPersistence(space)",
         "2147483648"},
        {"var f = cp.shapeFilterNew(12.5, 1, 2); return [f.group, f.categories, f.mask].join()", "12,1,2"},
        {"var f = cp.shapeFilterNew(0, 4294967295, -1); return [f.categories, f.mask].join()", "4294967295,0"},
        {"var a = cp.spaceAddBody(space, ball); var same = a !== ball && a.join() === ball.join();"
         "var st = cp.bodyNewStatic(); var r = [same, cp.spaceContainsBody(space, a), cp.spaceContainsBody(space, st)];"
         "cp.spaceRemoveBody(space, ball); cp.bodyFree(st); return r.join()",
         "true,1,0"},
        {"var h1 = cp.spaceGetStaticBody(space), h2 = cp.spaceGetStaticBody(space);"
         "return (h1 !== h2) + ',' + (h1.join() === h2.join())",
         "true,true"},
        {"return cp.message('c', 'f', 1, 0, 0, '100%s done')", "undefined"},
        {"return cp.message('c', 'f', 1, 0, 0)", "throws: Invalid number of arguments"},
        {"return cp.momentForBox2(2, {l: -1, b: -1, r: 1, t: 1}) > 0", "true"},
        {"return cp.momentForSegment(2.9, {x: 0, y: 0}, {x: 1, y: 0}) === cp.momentForSegment(2, {x: 0, y: 0}, "
         "{x: 1, y: 0})",
         "true"},
        {"return cp.areaForPoly([])", "0"},
        {"return cp.areaForPoly([0, 0, 10])", "throws: Array lenght should be even"},
        {"return cp.areaForPoly([0, 0, 10, 0, 10, 10])", "50"},
        {"return cp.centroidForPoly([0, 0, 3, 0, 0, 3]).x", "1"},
        {"return cp.recenterPoly([])", "throws: cp.recenterPoly is not available"},
    };
    expectCases(cases);
}

TEST_F(ChipmunkBindings, HandlesAreTypedArraysOfLiveObjectsOfTheRightKind) {
    const CpCase cases[] = {
        {"return cp.bodyGetMass(new Float64Array(new Uint32Array(ball).buffer))", "1"},
        {"return cp.bodyGetMass(new Uint32Array(3))", "throws: Invalid Typed Array length"},
        {"return cp.bodyGetMass(null)", "throws: Error converting value to object"},
        {"return cp.bodyGetMass({})", "throws: Not a TypedArray object"},
        {"return cp.bodyGetMass(new Uint32Array([0, 4096]))", "throws: Invalid handle"},
        {"return cp.bodyGetMass(new Uint32Array(2))", "throws: Invalid handle"},
        {"return cp.bodyGetMass(space)", "throws: Invalid handle"},
        {"return cp.circleShapeGetRadius(floor)", "throws: Invalid handle"},
        {"return cp.circleShapeGetRadius(ballShape)", "5"},
        {"return cp.constraintIsPinJoint(floor)", "throws: Invalid handle"},
        {"var pin = cp.pinJointNew(ball, cp.spaceGetStaticBody(space), {x: 0, y: 0}, {x: 0, y: 0});"
         "var r = [cp.constraintIsPinJoint(pin), cp.constraintIsSlideJoint(pin)];"
         "cp.constraintSetCollideBodies(pin, 256); r.push(cp.constraintGetCollideBodies(pin));"
         "cp.constraintSetCollideBodies(pin, -1); r.push(cp.constraintGetCollideBodies(pin));"
         "r.push(cp.constraintGetSpace(pin).join()); cp.constraintFree(pin); return r.join()",
         "1,0,0,255,0,0"},
        {"var b = cp.bodyNew(1, 1); cp.bodyFree(b); return cp.bodyGetMass(b)", "throws: Invalid handle"},
        // A handle is checked after every argument converted.
        {"return cp.slideJointNew(ball, ball, null, {x: 0, y: 0}, 0, 1)", "throws: Not a valid JS object"},
    };
    expectCases(cases);
}

// The library integrates positions with the old velocity, then velocities: after N steps of h from rest,
// y = y0 + g h^2 N(N-1)/2, exact in single precision for h = 1/64.
TEST_F(ChipmunkBindings, AFallingBodyFollowsTheLibrarysIntegrationInNarrowedNumbers) {
    ASSERT_TRUE(core()->evalString("cp.bodySetPosition(ball, {x: 0, y: 1000}); cp.spaceAddBody(space, ball);"));
    const double h = 1.0 / 64.0;
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(core()->evalString("cp.spaceStep(space, 1 / 64);"));
        const double y = 1000.0 + -98.0 * h * h * n * (n - 1) / 2.0;
        EXPECT_EQ(evalToString("cp.bodyGetPosition(ball).y"), evalToString("Math.fround(" + std::to_string(y) + ")"));
        EXPECT_EQ(evalToString("cp.bodyGetVelocity(ball).y"), evalToString(std::to_string(-98.0 * h * n)));
    }
}

TEST_F(ChipmunkBindings, HandlerPhasesReachScriptsInTheFunctionForm) {
    ASSERT_TRUE(core()->evalString(R"JS(
var phases = [], thisIsSpace = true, arbiterSeen = null, shapesMatch = false, countInside = 0;
function note(name) { return function (arb, sp) {
    if (phases[phases.length - 1] !== name) phases.push(name);
    thisIsSpace = thisIsSpace && this === space && sp.join() === space.join();
    if (name === 'begin') {
        arbiterSeen = arb; countInside = cp.arbiterGetCount(arb);
        var s = cp.arbiterGetShapes(arb);
        shapesMatch = (s[0].join() === floor.join() && s[1].join() === ballShape.join()) ||
                      (s[1].join() === floor.join() && s[0].join() === ballShape.join());
    }
}; }
cp.spaceAddCollisionHandler(space, 1, 2, note('begin'), note('pre'), note('post'), note('separate'));
var restedAt = dropBall(60);
cp.spaceRemoveShape(space, ballShape);
)JS"));
    // Pre-solve and post-solve repeat for every step the ball rests on the floor.
    EXPECT_TRUE(evalToBool("/^begin(,pre,post)+,separate$/.test(phases.join())")) << evalToString("phases.join()");
    EXPECT_TRUE(evalToBool("thisIsSpace && shapesMatch && countInside >= 1"));
    EXPECT_TRUE(evalToBool("restedAt > 3"));
    // The arbiter went stale at separation.
    EXPECT_EQ(outcome("return cp.arbiterGetCount(arbiterSeen)"), "throws: Invalid handle");
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 1u);
    // (2, 1) is the same unordered pair: the record is replaced, not added.
    ASSERT_TRUE(core()->evalString("cp.spaceAddCollisionHandler(space, 2, 1, null, null, null, null);"));
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 1u);
}

struct BeginCase {
    const char* name;
    const char* begin;
    bool collides;
    bool logsError;
};

class ChipmunkBeginTest : public ChipmunkBindings, public ::testing::WithParamInterface<BeginCase> {};

TEST_P(ChipmunkBeginTest, TheBeginAnswerDecidesTheContact) {
    const BeginCase& c = GetParam();
    JS::RootedValue out(cx());
    std::string log = captureLog([&] {
        ASSERT_TRUE(core()->evalString(("cp.spaceAddCollisionHandler(space, 1, 2, " + std::string(c.begin) +
                                        ", null, null, null); var y = dropBall(60);")
                                           .c_str()));
    });
    EXPECT_EQ(evalToBool("y > 3"), c.collides);
    EXPECT_EQ(evalToBool("y < -20"), !c.collides);
    EXPECT_EQ(log.find("Error calling collision callback: begin") != std::string::npos, c.logsError) << log;
    // The step went on: no exception reached the script that stepped.
    EXPECT_EQ(takeError(), "<none>");
}

INSTANTIATE_TEST_SUITE_P(Answers, ChipmunkBeginTest,
                         ::testing::Values(BeginCase{"Nothing", "function () {}", true, false},
                                           BeginCase{"Zero", "function () { return 0; }", true, false},
                                           BeginCase{"False", "function () { return false; }", false, false},
                                           BeginCase{"Throws", "function () { throw new Error('boom'); }", false, true},
                                           BeginCase{"NullKeepsTheDefault", "null", true, false},
                                           BeginCase{"CollectsInside", "function () { forceGC(); return true; }", true,
                                                     false}),
                         [](const ::testing::TestParamInfo<BeginCase>& info) { return std::string(info.param.name); });

TEST_F(ChipmunkBindings, RemovingAHandlerBringsBackTheLibrarysCollisions) {
    ASSERT_TRUE(core()->evalString("cp.spaceAddCollisionHandler(space, 1, 2, function () { return false; }, "
                                   "null, null, null);"
                                   "cp.spaceRemoveCollisionHandler(space, 2, 1); var y = dropBall(60);"));
    EXPECT_TRUE(evalToBool("y > 3"));
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 0u);
}

// Every row would stop the process inside the library; each is refused with its reason instead.
TEST_F(ChipmunkBindings, AHostileTableIsRefusedAndTheProcessLives) {
    const CpCase cases[] = {
        {"return cp.bodyNew(NaN, 1)", "throws: Error processing arguments"},
        {"return cp.bodyNew(-1, 1)", "throws: Mass must be finite and not negative"},
        {"return cp.bodyNew(Infinity, Infinity)", "throws: Mass must be finite and not negative"},
        {"var b = cp.bodyNew(1, Infinity); var m = cp.bodyGetMoment(b); cp.bodyFree(b); return m", "Infinity"},
        {"return cp.bodySetMass(cp.spaceGetStaticBody(space), 1)", "throws: Body is not dynamic"},
        {"return cp.bodySetMass(ball, Infinity)", "throws: Error processing arguments"},
        {"return cp.bodySetMoment(ball, -1)", "throws: Value must not be negative"},
        {"return cp.bodySetPosition(ball, {x: Infinity, y: 0})", "throws: Error processing arguments"},
        {"return cp.bodySetAngle(ball, NaN)", "throws: Error processing arguments"},
        {"return cp.bodySetType(ball, 7)", "throws: Unknown body type"},
        // The space's own static body: the library stops the process when it meets it among the space's bodies.
        {"return cp.bodySetType(cp.spaceGetStaticBody(space), 0)", "throws: The space's static body stays static"},
        {"return cp.bodySetType(cp.spaceGetStaticBody(space), 1)", "throws: The space's static body stays static"},
        {"var g = cp.spaceGetStaticBody(space); cp.bodySetType(g, 2); return cp.bodyGetType(g)", "2"},
        {"var s = cp.bodyNewStatic(); cp.bodySetType(s, 0); var t = cp.bodyGetType(s); cp.bodyFree(s); return t", "0"},
        // What hangs on another space's static body was freed with that space while still in this one.
        {"var other = cp.spaceNew(); var s = cp.circleShapeNew(cp.spaceGetStaticBody(other), 1, {x: 0, y: 0}); "
         "try { return cp.spaceAddShape(space, s); } finally { cp.spaceFree(other); }",
         "throws: Shape is on another space's static body"},
        {"var other = cp.spaceNew(); var j = cp.pinJointNew(ball, cp.spaceGetStaticBody(other), {x: 0, y: 0}, "
         "{x: 1, y: 0}); cp.spaceAddBody(space, ball); try { return cp.spaceAddConstraint(space, j); } finally { "
         "cp.spaceRemoveBody(space, ball); cp.spaceFree(other); }",
         "throws: Constraint is on another space's static body"},
        {"var s = cp.circleShapeNew(cp.spaceGetStaticBody(space), 1, {x: 0, y: 0}); cp.spaceAddShape(space, s); "
         "var inside = cp.spaceContainsShape(space, s); cp.spaceRemoveShape(space, s); cp.shapeFree(s); return inside",
         "1"},
        {"return cp.bodySleep(ball)", "throws: Body is in no space"},
        {"cp.spaceAddBody(space, ball); try { return cp.bodySleep(ball); } finally { cp.spaceRemoveBody(space, ball); "
         "}",
         "throws: Sleeping is not enabled in the space"},
        {"return cp.bodyActivateStatic(ball, new Uint32Array(2))", "throws: Body is not static"},
        {"cp.spaceAddBody(space, ball); try { return cp.spaceAddBody(space, ball); } finally { "
         "cp.spaceRemoveBody(space, ball); }",
         "throws: Body is already in a space"},
        {"return cp.spaceRemoveBody(space, ball)", "throws: Body is not in the space"},
        {"return cp.spaceRemoveBody(space, cp.spaceGetStaticBody(space))",
         "throws: The space's static body stays in it"},
        {"return cp.spaceRemoveShape(space, ballShape)", "throws: Shape is not in the space"},
        {"return cp.spaceSetIterations(space, 0)", "throws: Value must be above 0"},
        {"return cp.spaceSetDamping(space, -1)", "throws: Value must not be negative"},
        {"return cp.spaceSetGravity(space, {x: NaN, y: 0})", "throws: Error processing arguments"},
        {"return cp.spaceUseSpatialHash(space, 10, 1e9)", "throws: Cell count out of range"},
        {"return cp.spaceStep(space, NaN)", "throws: Error processing arguments"},
        {"return cp.spaceStep(space, -1)", "throws: Time step must be finite and not negative"},
        {"var b = cp.spaceAddBody(space, cp.bodyNew(0, 0)); try { return cp.spaceStep(space, 0.1); } finally { "
         "cp.spaceRemoveBody(space, b); cp.bodyFree(b); }",
         "throws: A dynamic body needs a mass and a moment above 0"},
        {"return cp.shapeSetElasticity(ballShape, -1)", "throws: Value must not be negative"},
        {"return cp.shapeSetFriction(ballShape, -1)", "throws: Value must not be negative"},
        {"var box = cp.boxShapeNew(ball, 1, 1, 0); try { return cp.polyShapeGetVert(box, 4); } finally { "
         "cp.shapeFree(box); }",
         "throws: Index out of range"},
        {"var box = cp.boxShapeNew(ball, 2, 2, 0); var v = cp.polyShapeGetVert(box, 1.7); cp.shapeFree(box);"
         "return Math.abs(v.x)",
         "1"},
        {"return cp.polyShapeGetVert(ballShape, 0)", "throws: Invalid handle"},
        {"return cp.segmentShapeSetNeighbors(ballShape, {x: 0, y: 0}, {x: 0, y: 0})", "throws: Invalid handle"},
        {"var pin = cp.pinJointNew(ball, ball, {x: 0, y: 0}, {x: 0, y: 0}); try { "
         "return cp.constraintSetMaxForce(pin, -1); } finally { cp.constraintFree(pin); }",
         "throws: Value must not be negative"},
        {"cp.spaceAddBody(space, ball); try { return cp.bodyFree(ball); } finally { cp.spaceRemoveBody(space, ball); }",
         "throws: Body is in a space"},
        {"return cp.bodyFree(ball)", "throws: Body still has shapes or constraints"},
        // A live constraint holds its bodies as a shape does; a destroyed one holds nothing.
        {"var b = cp.bodyNew(1, 1); var j = cp.pinJointNew(b, ball, {x: 0, y: 0}, {x: 0, y: 0}); "
         "try { return cp.bodyFree(b); } finally { cp.constraintFree(j); cp.bodyFree(b); }",
         "throws: Body still has shapes or constraints"},
        {"var b = cp.bodyNew(1, 1); var j = cp.pinJointNew(ball, b, {x: 0, y: 0}, {x: 0, y: 0}); "
         "cp.constraintDestroy(j); var r = cp.bodyFree(b); cp.constraintFree(j); return r",
         "undefined"},
        {"cp.spaceAddBody(space, ball); cp.spaceAddShape(space, ballShape); try { return cp.shapeSetBody(ballShape, "
         "ball); } finally { cp.spaceRemoveShape(space, ballShape); cp.spaceRemoveBody(space, ball); }",
         "throws: Shape is in a space"},
        {"var b = cp.bodyNew(1, 1); cp.bodyDestroy(b); try { return cp.bodyGetMass(b); } finally { cp.bodyFree(b); }",
         "throws: Invalid handle"},
        {"var b = cp.bodyNew(1, 1); try { return cp.bodyInit(b, 1, 1); } finally { cp.bodyFree(b); }",
         "throws: Body is not destroyed"},
        {"var b = cp.bodyNew(1, 1); cp.bodyDestroy(b); var c = cp.bodyInit(b, 2, 1); var m = cp.bodyGetMass(c);"
         "cp.bodyFree(b); return m",
         "2"},
        {"var s = cp.spaceNew(); cp.spaceDestroy(s); try { return cp.spaceDestroy(s); } finally { cp.spaceFree(s); }",
         "throws: Space is destroyed"},
    };
    expectCases(cases);
}

// The library divides by what a constraint's two bodies give its solver and stops the process when that is 0:
// no dynamic body for any constraint, no dynamic body of finite moment for the rotary ones.
TEST_F(ChipmunkBindings, ConstraintsNoBodyCanMoveOrTurnAreRefusedBeforeTheLibraryStopsTheProcess) {
    ASSERT_TRUE(core()->evalString(R"JS(
var made = [], joints = [];
// A body of a kind in the space: dynamic, stiff (dynamic of infinite moment), kinematic or static.
function body(kind) {
    var b = kind === 'kinematic' ? cp.bodyNewKinematic() : kind === 'static' ? cp.bodyNewStatic()
          : cp.bodyNew(1, kind === 'stiff' ? Infinity : 1);
    made.push(b);
    return cp.spaceAddBody(space, b);
}
function joint(j) { joints.push(j); return j; }
function add(j) { cp.spaceAddConstraint(space, joint(j)); return 'added'; }
function stepped() { for (var i = 0; i < 30; ++i) cp.spaceStep(space, 1 / 60); return 'stepped'; }
function tidy() {
    joints.forEach(function (j) {
        if (cp.spaceContainsConstraint(space, j)) cp.spaceRemoveConstraint(space, j);
        cp.constraintFree(j);
    });
    made.forEach(function (b) { if (cp.spaceContainsBody(space, b)) cp.spaceRemoveBody(space, b); cp.bodyFree(b); });
    made = []; joints = [];
}
var o = {x: 0, y: 0}, e = {x: 1, y: 0};
var KINEMATIC = 1, STATIC = 2;
)JS"));
    const char* linear = "throws: A constraint needs a dynamic body";
    const char* rotary = "throws: A rotary constraint needs a dynamic body of finite moment";
    const CpCase cases[] = {
        {"return add(cp.pinJointNew(body('kinematic'), cp.spaceGetStaticBody(space), o, e))", linear},
        {"return add(cp.slideJointNew(body('kinematic'), body('kinematic'), o, e, 0, 2))", linear},
        {"return add(cp.pivotJointNew(body('static'), body('kinematic'), o))", linear},
        {"return add(cp.grooveJointNew(body('kinematic'), body('static'), o, e, o))", linear},
        {"return add(cp.dampedSpringNew(cp.spaceGetStaticBody(space), body('kinematic'), o, e, 1, 1, 1))", linear},
        {"return add(cp.dampedRotarySpringNew(body('stiff'), cp.spaceGetStaticBody(space), 0, 1, 1))", rotary},
        {"return add(cp.rotaryLimitJointNew(body('kinematic'), body('static'), 0, 1))", rotary},
        {"return add(cp.ratchetJointNew(body('stiff'), body('stiff'), 0, 1))", rotary},
        {"return add(cp.gearJointNew(body('kinematic'), cp.spaceGetStaticBody(space), 0, 1))", rotary},
        {"return add(cp.simpleMotorNew(body('stiff'), body('kinematic'), 1))", rotary},
        // What the solver can take.
        {"add(cp.pinJointNew(body('stiff'), cp.spaceGetStaticBody(space), o, e)); return stepped()", "stepped"},
        {"add(cp.pivotJointNew(body('kinematic'), body('dynamic'), o)); return stepped()", "stepped"},
        {"add(cp.dampedRotarySpringNew(body('dynamic'), body('static'), 0, 1, 1)); return stepped()", "stepped"},
        {"add(cp.gearJointNew(body('stiff'), body('dynamic'), 0, 1)); return stepped()", "stepped"},
        // Types and moments changed under a constraint in a space.
        {"var b = body('dynamic'); add(cp.pinJointNew(b, cp.spaceGetStaticBody(space), o, e)); "
         "return cp.bodySetType(b, KINEMATIC)",
         linear},
        {"var b = body('dynamic'); add(cp.pivotJointNew(b, body('kinematic'), o)); "
         "return cp.bodySetType(b, STATIC)",
         linear},
        {"var b = body('dynamic'); add(cp.slideJointNew(b, body('dynamic'), o, e, 0, 2)); "
         "cp.bodySetType(b, STATIC); return stepped()",
         "stepped"},
        {"var b = body('dynamic'); add(cp.simpleMotorNew(b, cp.spaceGetStaticBody(space), 1)); "
         "return cp.bodySetMoment(b, Infinity)",
         rotary},
        {"var b = body('dynamic'); add(cp.pinJointNew(b, cp.spaceGetStaticBody(space), o, e)); "
         "cp.bodySetMoment(b, Infinity); return stepped()",
         "stepped"},
        // Out of a space a constraint is never solved: the add decides.
        {"var b = body('dynamic'); var j = joint(cp.pinJointNew(b, body('static'), o, e)); "
         "cp.bodySetType(b, KINEMATIC); return cp.spaceAddConstraint(space, j)",
         linear},
    };
    for (const CpCase& row : cases) {
        EXPECT_EQ(outcome(std::string("try { ") + row.statement + " } finally { tidy(); }"), row.expected)
            << row.statement;
    }
}

// Asleep already, a body may only be put to sleep again in its own group; the library stops the process else.
TEST_F(ChipmunkBindings, ABodyAsleepSleepsAgainOnlyInItsOwnGroup) {
    ASSERT_TRUE(core()->evalString(R"JS(
var dorm, a, b, made = [];
function napping() {
    dorm = cp.spaceNew();
    cp.spaceSetSleepTimeThreshold(dorm, 1);
    [a, b] = [0, 5].map(function (x) {
        var body = cp.spaceAddBody(dorm, cp.bodyNew(1, 1));
        made.push(body, cp.spaceAddShape(dorm, cp.circleShapeNew(body, 1, {x: x, y: 0})));
        return body;
    });
}
function wake() {
    cp.spaceFree(dorm);
    made.forEach(function (o, i) { if (i % 2) cp.shapeFree(o); });
    made.forEach(function (o, i) { if (!(i % 2)) cp.bodyFree(o); });
    made = [];
}
)JS"));
    const CpCase cases[] = {
        {"cp.bodySleep(a); return cp.bodySleep(a)", "throws: Body is already asleep in another group"},
        {"cp.bodySleep(a); cp.bodySleep(b); return cp.bodySleepWithGroup(b, a)",
         "throws: Body is already asleep in another group"},
        {"cp.bodySleep(a); cp.bodySleepWithGroup(b, a); cp.bodySleepWithGroup(b, a); return cp.bodyIsSleeping(b)", "1"},
        {"cp.bodySleep(a); cp.bodySleepWithGroup(a, a); return cp.bodyIsSleeping(a)", "1"},
    };
    for (const CpCase& row : cases)
        EXPECT_EQ(outcome(std::string("napping(); try { ") + row.statement + " } finally { wake(); }"), row.expected)
            << row.statement;
}

// A mass-0 body given an impulse moves at a speed that is no number; the library stops the process in the next
// setter that looks at the body, so the setters refuse it while reading it still works.
TEST_F(ChipmunkBindings, ABodyWhoseStateIsNotFiniteRefusesItsSetters) {
    ASSERT_TRUE(core()->evalString("var flung = cp.bodyNew(0, 60);"
                                   "cp.bodyApplyImpulseAtWorldPoint(flung, {x: 1, y: 0}, {x: 1, y: 0});"));
    const CpCase cases[] = {
        {"return cp.bodySetForce(flung, {x: 1, y: 0})", "throws: A body's state is not finite"},
        {"return cp.bodySetVelocity(flung, {x: 0, y: 0})", "throws: A body's state is not finite"},
        {"return cp.bodySetPosition(flung, {x: 0, y: 0})", "throws: A body's state is not finite"},
        {"return cp.bodySetAngle(flung, 1)", "throws: A body's state is not finite"},
        {"var calm = cp.bodyNew(0, 60); cp.bodySetPosition(calm, {x: 2, y: 3}); var p = cp.bodyGetPosition(calm);"
         " cp.bodyFree(calm); return p.x + ',' + p.y",
         "2,3"},
    };
    expectCases(cases);
}

// The step itself checks every constraint of the space, sleeping bodies' too, whatever put it there.
TEST_F(ChipmunkBindings, AStepOverAConstraintNoBodyCanMoveIsRefused) {
    namespace cpo = talvik2d::jsb::cp;
    struct StepCase {
        const char* what;
        cpBodyType typeA;
        cpBodyType typeB;
        bool rotary;
        const char* reason; // null: the step may go
    };
    const StepCase cases[] = {
        {"kinematic and static", CP_BODY_TYPE_KINEMATIC, CP_BODY_TYPE_STATIC, false,
         "A constraint needs a dynamic body"},
        {"two kinematic, rotary", CP_BODY_TYPE_KINEMATIC, CP_BODY_TYPE_KINEMATIC, true,
         "A rotary constraint needs a dynamic body of finite moment"},
        {"dynamic and static", CP_BODY_TYPE_DYNAMIC, CP_BODY_TYPE_STATIC, false, nullptr},
        {"dynamic and static, rotary", CP_BODY_TYPE_DYNAMIC, CP_BODY_TYPE_STATIC, true, nullptr},
    };
    for (const StepCase& row : cases) {
        SCOPED_TRACE(row.what);
        cpSpace* space = cpSpaceNew();
        cpBody* a = cpSpaceAddBody(space, cpBodyNew(1, 1));
        cpBody* b = cpSpaceAddBody(space, cpBodyNew(1, 1));
        cpBodySetType(a, row.typeA);
        cpBodySetType(b, row.typeB);
        cpConstraint* joint = row.rotary ? cpSimpleMotorNew(a, b, 1) : cpPinJointNew(a, b, cpvzero, cpv(1, 0));
        cpSpaceAddConstraint(space, joint);
        const char* why = cpo::steppable(space, 1.0 / 60);
        if (row.reason)
            EXPECT_STREQ(why ? why : "(none)", row.reason);
        else
            EXPECT_EQ(why, nullptr) << why;
        cpSpaceRemoveConstraint(space, joint);
        cpConstraintFree(joint);
        cpSpaceRemoveBody(space, a);
        cpSpaceRemoveBody(space, b);
        cpBodyFree(a);
        cpBodyFree(b);
        cpSpaceFree(space);
    }
}

// Finite but extreme values for every setter of a body, a shape, a constraint and a space: the library checks
// a body's state after it integrated it and stops the process when a value overflowed (a stiff spring, a huge
// force, a tiny mass), and stops it on a mass matrix it cannot invert. Each such value is refused by its
// setter or its step (the bodies then keep the state they had), and the world steps on finite.
TEST_F(ChipmunkBindings, ExtremeFiniteValuesInEverySetterNeverEndTheProcess) {
    ASSERT_TRUE(core()->evalString(R"JS(
var w = null;
// Two boxes of mass 1 over a static floor, held by one constraint of each kind, their anchors apart.
function world() {
    var s = cp.spaceNew();
    cp.spaceSetGravity(s, {x: 0, y: -100});
    var ground = cp.spaceGetStaticBody(s);
    var floorShape = cp.spaceAddShape(s, cp.segmentShapeNew(ground, {x: -500, y: 0}, {x: 500, y: 0}, 1));
    function box(x) {
        var b = cp.spaceAddBody(s, cp.bodyNew(1, cp.momentForBox(1, 10, 10)));
        cp.bodySetPosition(b, {x: x, y: 20});
        return b;
    }
    var a = box(0), b = box(30);
    var sa = cp.spaceAddShape(s, cp.boxShapeNew(a, 10, 10, 0)), sb = cp.spaceAddShape(s, cp.boxShapeNew(b, 10, 10, 0));
    var o = {x: 0, y: 0}, r = {x: 5, y: 0};
    var j = {
        spring: cp.dampedSpringNew(a, b, o, r, 5, 10, 1),
        rotarySpring: cp.dampedRotarySpringNew(a, b, 0, 10, 1),
        pin: cp.pinJointNew(a, b, o, r),
        slide: cp.slideJointNew(a, b, o, r, 10, 40),
        pivot: cp.pivotJointNew2(a, ground, r, {x: 5, y: 20}),
        groove: cp.grooveJointNew(ground, b, {x: -50, y: 20}, {x: 50, y: 20}, o),
        gear: cp.gearJointNew(a, b, 0, 1),
        motor: cp.simpleMotorNew(a, b, 1),
        ratchet: cp.ratchetJointNew(a, b, 0, 1),
        limit: cp.rotaryLimitJointNew(a, b, -1, 1),
    };
    for (var k in j) cp.spaceAddConstraint(s, j[k]);
    return {space: s, a: a, b: b, sa: sa, sb: sb, floor: floorShape, j: j, more: []};
}
// A shape a setter adds, freed with the world.
function more(w, shape) { w.more.push(shape); return shape; }
function unmake(w) {
    for (var k in w.j) { cp.spaceRemoveConstraint(w.space, w.j[k]); cp.constraintFree(w.j[k]); }
    [w.sa, w.sb, w.floor].concat(w.more).forEach(function (sh) {
        if (cp.spaceContainsShape(w.space, sh)) cp.spaceRemoveShape(w.space, sh);
        cp.shapeFree(sh);
    });
    [w.a, w.b].forEach(function (b) { cp.spaceRemoveBody(w.space, b); cp.bodyFree(b); });
    cp.spaceFree(w.space);
}
// The library's own state (scripts read it narrowed to single precision): a body's setters refuse a body whose
// state is not finite. The force is 0 after a step anyway.
function finiteState(b) {
    try { cp.bodySetForce(b, {x: 0, y: 0}); return true; } catch (e) { return false; }
}
// Sets one value, steps a second; answers what was refused and whether every body stayed finite.
function run(set, dt) {
    w = world();
    var refused = [], why = '';
    try { set(w); } catch (e) { refused.push('set: ' + e.message); }
    for (var i = 0; i < 60; ++i) {
        try { cp.spaceStep(w.space, dt || 1 / 60); } catch (e) { refused.push('step: ' + e.message); }
        if (!finiteState(w.a) || !finiteState(w.b)) why = ' state not finite after step ' + i;
    }
    unmake(w);
    w = null;
    var kinds = {};
    refused.forEach(function (r) { kinds[r] = true; });
    return Object.keys(kinds).join(' | ') + why;
}
)JS"));
    // Every setter a script can give a number, with the value as `v` (a vector setter takes {x: v, y: v / 2}).
    const char* setters[] = {
        "cp.dampedSpringSetStiffness(w.j.spring, v)", "cp.dampedSpringSetDamping(w.j.spring, v)",
        "cp.dampedSpringSetRestLength(w.j.spring, v)", "cp.dampedSpringSetAnchorA(w.j.spring, V)",
        "cp.dampedSpringSetAnchorB(w.j.spring, V)", "cp.dampedRotarySpringSetStiffness(w.j.rotarySpring, v)",
        "cp.dampedRotarySpringSetDamping(w.j.rotarySpring, v)", "cp.dampedRotarySpringSetRestAngle(w.j.rotarySpring, v)",
        "cp.constraintSetMaxForce(w.j.pivot, v)", "cp.constraintSetMaxBias(w.j.pin, v)",
        "cp.constraintSetErrorBias(w.j.slide, v)", "cp.constraintSetErrorBias(w.j.spring, v)",
        "cp.gearJointSetRatio(w.j.gear, v)", "cp.gearJointSetPhase(w.j.gear, v)", "cp.simpleMotorSetRate(w.j.motor, v)",
        "cp.pinJointSetDist(w.j.pin, v)", "cp.pinJointSetAnchorA(w.j.pin, V)", "cp.slideJointSetMin(w.j.slide, v)",
        "cp.slideJointSetMax(w.j.slide, v)", "cp.slideJointSetAnchorB(w.j.slide, V)",
        "cp.pivotJointSetAnchorA(w.j.pivot, V)", "cp.pivotJointSetAnchorB(w.j.pivot, V)",
        "cp.grooveJointSetGrooveA(w.j.groove, V)", "cp.grooveJointSetGrooveB(w.j.groove, V)",
        "cp.grooveJointSetAnchorB(w.j.groove, V)", "cp.ratchetJointSetAngle(w.j.ratchet, v)",
        "cp.ratchetJointSetPhase(w.j.ratchet, v)", "cp.ratchetJointSetRatchet(w.j.ratchet, v)",
        "cp.rotaryLimitJointSetMin(w.j.limit, v)", "cp.rotaryLimitJointSetMax(w.j.limit, v)",
        "cp.bodySetMass(w.a, v)", "cp.bodySetMoment(w.a, v)", "cp.bodySetVelocity(w.a, V)",
        "cp.bodySetAngularVelocity(w.a, v)", "cp.bodySetForce(w.a, V)", "cp.bodySetTorque(w.a, v)",
        "cp.bodySetPosition(w.a, V)", "cp.bodySetAngle(w.a, v)", "cp.bodySetCenterOfGravity(w.a, V)",
        "cp.bodyApplyForceAtWorldPoint(w.a, V, {x: 0, y: 0})", "cp.bodyApplyImpulseAtLocalPoint(w.b, V, {x: 1, y: 1})",
        // A script integrating a body itself, over and over: the library checks the state it leaves.
        "for (var i = 0; i < 80; ++i) cp.bodyUpdateVelocity(w.a, {x: 1, y: 1}, v, v)",
        "cp.bodySetVelocity(w.b, {x: 1, y: 0}); "
        "for (var i = 0; i < 80; ++i) { cp.bodyUpdateVelocity(w.b, {x: 0, y: 0}, Math.abs(v), 0); "
        "cp.bodyUpdatePosition(w.b, 3e38); }",
        "cp.shapeSetMass(w.sa, v)", "cp.shapeSetDensity(w.sb, v)", "cp.shapeSetElasticity(w.sa, v)",
        "cp.shapeSetFriction(w.sa, v)", "cp.shapeSetSurfaceVelocity(w.sa, V)", "cp.shapeSetMass(w.sa, v); cp.shapeSetMass(w.sb, v)",
        "var extra = more(w, cp.circleShapeNew(w.a, 5, V)); cp.shapeSetMass(extra, 1); cp.spaceAddShape(w.space, extra)",
        "var big = more(w, cp.circleShapeNew(w.b, Math.abs(v), {x: 0, y: 0})); cp.shapeSetMass(big, 1); "
        "cp.spaceAddShape(w.space, big)",
        // A spatial hash would walk every cell of a shape's box: past a million squared, without end.
        "cp.spaceUseSpatialHash(w.space, 1, 1000); "
        "cp.spaceAddShape(w.space, more(w, cp.circleShapeNew(w.b, Math.abs(v), {x: 0, y: 0})))",
        "cp.spaceSetGravity(w.space, V)", "cp.spaceSetDamping(w.space, v)", "cp.spaceSetIterations(w.space, v)",
        "cp.spaceSetCollisionBias(w.space, v)", "cp.spaceSetCollisionSlop(w.space, v)",
        "cp.spaceSetIdleSpeedThreshold(w.space, v)", "cp.spaceSetSleepTimeThreshold(w.space, v)",
        "cp.spaceSetCollisionPersistence(w.space, v)", "STEP",
    };
    // Numbers past single precision are refused as arguments; 3e38 is near its end.
    const char* values[] = {"2147483648", "-2147483649", "1e6", "1e9", "3e38", "-3e38", "1e300", "-1e300",
                            "1e-300", "5e-324", "1.7976931348623157e308", "-1.7976931348623157e308"};
    // What a refusal may say.
    const char* refusals[] = {"Error processing arguments", "Mass must be finite and not negative", "Value must not be negative", "Value must be above 0",
                              "Value must be at most", "Mass and moment must be 0 or invertible",
                              "The body's mass and moment from its shapes would not be finite",
                              "The step would not keep every body's state finite", "A body's state is not finite",
                              "The body's new velocity would not be finite", "The body's new position would not be finite",
                              "A dynamic body needs", "Time step must be finite and not negative"};
    int refusedSteps = 0;
    for (const char* setter : setters) {
        for (const char* value : values) {
            const std::string v = value;
            std::string statement = setter;
            std::string dt;
            if (statement == "STEP") {
                statement = "";
                dt = v;
            }
            const std::string expression = "run(function (w) { var v = " + v + ", V = {x: v, y: v / 2}; " +
                                           statement + "; }" + (dt.empty() ? "" : ", " + dt) + ")";
            const std::string outcome = evalToString(expression);
            SCOPED_TRACE(expression);
            EXPECT_EQ(outcome.find("not finite after step"), std::string::npos) << outcome;
            // Each refusal names one of the reasons.
            size_t at = 0;
            while (at < outcome.size()) {
                size_t end = outcome.find(" | ", at);
                if (end == std::string::npos) end = outcome.size();
                const std::string one = outcome.substr(at, end - at);
                bool known = false;
                for (const char* reason : refusals) known = known || one.find(reason) != std::string::npos;
                EXPECT_TRUE(known) << one;
                if (one.find("The step would not keep") != std::string::npos) ++refusedSteps;
                at = end + 3;
            }
        }
    }
    // Not a check that cannot fail: some values are refused only by the step.
    EXPECT_GT(refusedSteps, 10);
    // The finding itself: a spring of stiffness 2^31 between bodies whose anchors lie apart flings them further
    // each step until a step would overflow; that step and the ones after it are refused, each leaving the
    // bodies as they were, and once the game calms its spring and bodies the world goes on.
    EXPECT_EQ(evalToString(R"JS((function () {
        var s = cp.spaceNew(), said = [], kept = true;
        cp.spaceSetGravity(s, {x: 0, y: -100});
        var a = cp.spaceAddBody(s, cp.bodyNew(1, cp.momentForBox(1, 10, 10)));
        var b = cp.spaceAddBody(s, cp.bodyNew(1, cp.momentForBox(1, 10, 10)));
        var spring = cp.spaceAddConstraint(s, cp.dampedSpringNew(a, b, {x: 0, y: 0}, {x: 10, y: 0}, 5, 10, 1));
        cp.dampedSpringSetStiffness(spring, 2147483648);
        for (var i = 0; i < 200; ++i) {
            var before = cp.bodyGetPosition(b);
            try { cp.spaceStep(s, 1 / 60); } catch (e) {
                said.push(e.message);
                var after = cp.bodyGetPosition(b);
                kept = kept && after.x === before.x && after.y === before.y;
            }
        }
        cp.dampedSpringSetStiffness(spring, 10);
        [a, b].forEach(function (b, i) {
            cp.bodySetPosition(b, {x: 30 * i, y: 20});
            cp.bodySetVelocity(b, {x: 0, y: 0});
            cp.bodySetAngle(b, 0);
            cp.bodySetAngularVelocity(b, 0);
        });
        var clean = 0;
        for (var i = 0; i < 20; ++i) {
            try { cp.spaceStep(s, 1 / 60); ++clean; } catch (e) {}
        }
        var moved = cp.bodyGetPosition(b).y < 20;
        cp.spaceRemoveConstraint(s, spring); cp.constraintFree(spring);
        [a, b].forEach(function (b) { cp.spaceRemoveBody(s, b); cp.bodyFree(b); });
        cp.spaceFree(s);
        return [said.length > 100, said[0], kept, clean, moved].join(', ');
    })())JS"),
              "true, The step would not keep every body's state finite: the bodies are back as they were, true, 20, "
              "true");
}

TEST_F(ChipmunkBindings, CallsFromInsideAStepThatWouldChangeTheSpaceAreRefused) {
    ASSERT_TRUE(core()->evalString(R"JS(
var inside = [];
function tryAll(arb) {
    [function () { cp.spaceStep(space, 0.1); },
     function () { cp.spaceRemoveShape(space, ballShape); },
     function () { var st = cp.bodyNewStatic(); try { cp.spaceAddBody(space, st); } finally { cp.bodyFree(st); } },
     function () { cp.spaceFree(space); },
     function () { cp.spaceReindexStatic(space); },
     function () { cp.arbiterGetDepth(arb, 99); },
     function () { cp.spaceAddCollisionHandler(space, 3, 4, null, null, null, null); }].forEach(function (f) {
        try { f(); inside.push('ran'); } catch (e) { inside.push(e.message); }
    });
    return true;
}
cp.spaceAddCollisionHandler(space, 1, 2, tryAll, null, null, null);
var y = dropBall(60);
)JS"));
    EXPECT_EQ(evalToString("inside.join()"),
              "Space is locked,Space is locked,Space is locked,Space is locked,Space is locked,Index out of range,"
              "Space is locked");
    EXPECT_TRUE(evalToBool("y > 3"));
}

TEST_F(ChipmunkBindings, FreeingASpaceEmptiesItAndDropsItsHandlers) {
    ASSERT_TRUE(core()->evalString("cp.spaceAddCollisionHandler(space, 1, 2, function () {}, null, null, null);"
                                   "dropBall(10); var node = zq.PhysicsDebugNode._create(space); node.retain();"
                                   "cp.spaceFree(space); var freed = space; space = null;"));
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 0u);
    const CpCase cases[] = {
        {"return cp.spaceStep(freed, 0.1)", "throws: Invalid handle"},
        // The floor hung on the space's static body and went with it; the ball and its shape are out.
        {"return cp.shapeGetBody(floor)", "throws: Invalid handle"},
        {"return [cp.bodyGetSpace(ball).join(), cp.shapeGetSpace(ballShape).join()].join()", "0,0,0,0"},
        {"var h = node.getSpace().join(); node.release(); return h", "0,0"},
    };
    expectCases(cases);
}

TEST_F(ChipmunkBindings, PhysicsNodeClassesTieBodiesAndSpaces) {
    const CpCase cases[] = {
        {"var s = new zq.PhysicsSprite(); s._setCPBody(ball); return s.getCPBody().join() === ball.join()", "true"},
        {"var s = new zq.PhysicsSprite(); return s.getCPBody()", "null"},
        {"return zq.PhysicsSprite.createWithSpriteFrameName('no such frame')", "null"},
        {"return zq.PhysicsSprite.create('a', {x: 0, y: 0, width: 1, height: 1}, 3)",
         "throws: JSPROXY_ZQPhysicsSprite_spriteWithFile_rect__static : wrong number of arguments"},
        {"return zq.PhysicsSprite.createWithSpriteFrameName()",
         "throws: wrong number of arguments: 0, was expecting 1"},
        {"var s = new zq.PhysicsSprite(); return s._setCPBody(new Uint32Array([0, 64]))", "throws: Invalid handle"},
        {"return new zq.PhysicsDebugNode().getSpace().join()", "0,0"},
        {"return zq.PhysicsDebugNode._create(space).getSpace().join() === space.join()", "true"},
        // The debug node takes a zero handle as no space, and refuses a handle of nothing live.
        {"var n = zq.PhysicsDebugNode._create(space); n._setSpace(new Uint32Array([0, 0])); "
         "return n.getSpace().join()",
         "0,0"},
        {"return new zq.PhysicsDebugNode()._setSpace(new Uint32Array([0, 64]))", "throws: Invalid handle"},
        {"return zq.PhysicsDebugNode._create(new Uint32Array([0, 64]))", "throws: Invalid handle"},
        {"return cp.spaceRemoveCollisionHandler(new Uint32Array([0, 0]), 1, 2)", "throws: Invalid handle"},
        {"var Ball = zq.PhysicsSprite.extend({ctor: function () { this._super(); this.made = true; }});"
         "var b = new Ball(); b._setCPBody(ball); cp.bodySetPosition(ball, {x: 12, y: 7});"
         "return [b.made, b instanceof zq.PhysicsSprite, b.getPositionX(), b.getIgnoreBodyRotation()].join()",
         "true,true,12,false"},
        {"var s = new zq.PhysicsSprite(); s._setCPBody(ball); s.setRotation(90); return "
         "cp.bodyGetAngle(ball).toFixed(4)",
         "-1.5708"},
    };
    expectCases(cases);
}

// The library's default handler added while contacts exist breaks their next separation: every space the
// bindings make has it from the start, so adding it later only finds the one that is there.
TEST_F(ChipmunkBindings, TheDefaultHandlerExistsBeforeAnyContact) {
    ASSERT_TRUE(core()->evalString("var y = dropBall(30);"));
    JS::RootedValue handle(cx());
    ASSERT_TRUE(JS_GetProperty(cx(), global(), "space", &handle));
    void* pointer = nullptr;
    ASSERT_TRUE(talvik2d::jsval_to_opaque(cx(), handle, &pointer));
    auto* space = static_cast<cpSpace*>(pointer);
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space);
    handler->beginFunc = [](cpArbiter*, cpSpace*, cpDataPointer) -> cpBool { return cpTrue; };
    // The separation of the resting contact runs through the handler taken now.
    ASSERT_TRUE(core()->evalString("cp.spaceRemoveShape(space, ballShape); cp.spaceStep(space, 1 / 60);"));
    EXPECT_TRUE(evalToBool("y > 3"));
}

// A restart drops the script functions the handlers hold and builds cp again; the library objects the old
// world made are freed with it (no script can reach their handles any more).
TEST_F(ChipmunkBindings, ARestartedHostHasTheNamespaceAgainWithoutTheOldHandlers) {
    namespace cpo = talvik2d::jsb::cp;
    ASSERT_TRUE(
        core()->evalString("cp.spaceAddCollisionHandler(space, 1, 2, function () { return false; }, null, null, null);"
                           "var loose = cp.bodyNew(1, 1), looseShape = cp.circleShapeNew(loose, 2, {x: 0, y: 0});"
                           "cp.spaceAddBody(space, ball); cp.spaceAddShape(space, ballShape);"));
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 1u);
    EXPECT_GT(cpo::trackedCount(), 4u);
    void* oldSpace = nullptr;
    {
        JS::RootedValue handle(cx());
        ASSERT_TRUE(JS_GetProperty(cx(), global(), "space", &handle));
        ASSERT_TRUE(talvik2d::jsval_to_opaque(cx(), handle, &oldSpace));
    }
    restartHostWithModules();
    ASSERT_TRUE(core()->isStarted());
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 0u);
    // Spaces with what they held, and the loose body and shape: nothing of the old world is left.
    EXPECT_EQ(cpo::trackedCount(), 0u);
    EXPECT_EQ(cpo::lookup(oldSpace, cpo::kSpace, true), nullptr);
    EXPECT_EQ(evalToString("Object.keys(cp).length"), "320");
    EXPECT_EQ(evalToString("typeof zq.PhysicsSprite + typeof cp.spaceAddCollisionHandler"), "functionfunction");
}

} // namespace chipmunk_bindings_test
