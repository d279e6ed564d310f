// The class form of the rigid-body namespace: cp.Base ... cp.PolyShape. Records and the handle table, frees
// from either side, ownership under collection (also inside a step), space membership, iteration, queries,
// post-step callbacks, method-form collision handlers, a hostile table and a host restart.
#include <fstream>
#include <iterator>
#include <string>

#include "DirectorBindingsFixture.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkClasses.h"
#include "scripting/js-bindings/manual/chipmunk/JSBChipmunkObjects.h"
#include "scripting/js-bindings/manual/chipmunk/js_bindings_chipmunk_manual.h"

namespace chipmunk_classes_test {

namespace cpo = talvik2d::jsb::cp;

struct CpCase {
    const char* statement;
    const char* expected;
};

class ChipmunkClasses : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&talvik2d::jsb_cp_register_namespace);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        // A space with a static floor (type 1) and a dynamic ball (type 2) above it, in the class form.
        ASSERT_TRUE(core()->evalString(R"JS(
var space = new cp.Space();
space.setGravity({x: 0, y: -98});
var floor = new cp.SegmentShape(space.getStaticBody(), {x: -100, y: 0}, {x: 100, y: 0}, 0);
floor.setCollisionType(1);
var ball = new cp.Body(1, cp.momentForCircle(1, 0, 5, {x: 0, y: 0}));
ball.setPosition({x: 0, y: 10});
var ballShape = new cp.CircleShape(ball, 5, {x: 0, y: 0});
ballShape.setCollisionType(2);
function dropBall(steps) {
    space.addShape(floor);
    space.addBody(ball);
    space.addShape(ballShape);
    for (var i = 0; i < steps; ++i) space.step(1 / 60);
    return ball.getPosition().y;
}
)JS"));
    }
    std::string outcome(const std::string& statement) {
        std::string message = thrownMessage("__cpValue = (function () { " + statement + " })();");
        if (message != "no error") return "throws: " + message;
        return evalToString("String(__cpValue)");
    }
    template <size_t N> void expectCases(const CpCase (&cases)[N]) {
        for (const CpCase& row : cases) EXPECT_EQ(outcome(row.statement), row.expected) << row.statement;
    }
    void collect() { core()->evalString("forceGC();"); }
    // What collection let go of is freed at the frame's end.
    void endFrame() { director->mainLoop(); }
};

TEST_F(ChipmunkClasses, TheClassesHangOnCpWithTheirParents) {
    const CpCase cases[] = {
        {"var names = ['Base', 'Constraint', 'GrooveJoint', 'SimpleMotor', 'PivotJoint', 'PinJoint', 'SlideJoint', "
         "'GearJoint', 'DampedRotarySpring', 'DampedSpring', 'RatchetJoint', 'RotaryLimitJoint', 'Arbiter', 'Space', "
         "'Body', 'Shape', 'CircleShape', 'SegmentShape', 'PolyShape']; "
         "return names.filter(function (n) { return typeof cp[n] === 'function'; }).length",
         "19"},
        {"return Object.getPrototypeOf(cp.GrooveJoint.prototype) === cp.Constraint.prototype && "
         "Object.getPrototypeOf(cp.Constraint.prototype) === cp.Base.prototype && "
         "Object.getPrototypeOf(cp.PolyShape.prototype) === cp.Shape.prototype && "
         "Object.getPrototypeOf(cp.Space.prototype) === cp.Base.prototype",
         "true"},
        {"return [typeof cp.Space.prototype.segmentQueryFirst, typeof cp.Space.prototype.getVerts, "
         "typeof cp.PolyShape.prototype.getVerts, typeof new cp.Space().pointQueryNearest].join()",
         "function,undefined,function,function"},
        {"return [cp.Space.prototype.addCollisionHandler.length, cp.Space.prototype.setDefaultCollisionHandler.length, "
         "cp.Shape.prototype.segmentQuery.length, cp.Body.prototype.updateVelocity.length].join()",
         "2,2,4,3"},
        {"return Object.keys(cp).filter(function (k) { return typeof cp[k] !== 'function'; }).length", "0"},
    };
    expectCases(cases);
}

// Every class method of the manifest is on its prototype with its length; generated ones refuse a wrong
// count and a `this` that is not one of the classes' objects.
TEST_F(ChipmunkClasses, EveryManifestMethodIsThereAndChecksItsCountAndThis) {
    std::ifstream in(TALVIK_CHIPMUNK_MANIFEST);
    std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(manifest.empty());
    JS::RootedValue text(cx(), talvik2d::std_string_to_jsval(cx(), manifest));
    ASSERT_TRUE(JS_SetProperty(cx(), global(), "manifestText", text));
    EXPECT_EQ(evalToString(R"JS(
(function () {
    var m = JSON.parse(manifestText), problems = [], methods = 0;
    m.classes.forEach(function (c) {
        var proto = cp[c.name].prototype;
        c.methods.forEach(function (f) {
            ++methods;
            var fn = proto[f.name];
            if (typeof fn !== 'function' || !Object.prototype.hasOwnProperty.call(proto, f.name))
                return problems.push(c.name + '.' + f.name + ' missing');
            if (fn.length !== f.length) problems.push(c.name + '.' + f.name + ' length ' + fn.length);
            if (f.hand) return;
            // One argument too many (the script's count may differ from the declared length).
            var args = [], most = f.arguments ? f.arguments[1] : f.length;
            for (var i = 0; i <= most; ++i) args.push(0);
            if (f.counted !== false) {
                try { fn.apply(ball, args); problems.push(c.name + '.' + f.name + ' took a wrong count'); }
                catch (e) { if (String(e.message) !== 'Invalid number of arguments') problems.push(f.name + ': ' + e); }
            }
            var plainThis = f.this === 'strict' ? 'Invalid private object' : 'Invalid jsthis object';
            try { fn.apply({}, args.slice(1)); problems.push(c.name + '.' + f.name + ' took a plain this'); }
            catch (e) { if (String(e.message) !== plainThis) problems.push(f.name + ': ' + e); }
        });
    });
    return methods + ' ' + problems.join('; ');
})()
)JS"),
              "231 ");
}

TEST_F(ChipmunkClasses, MethodsConvertByTheLibrarysTypes) {
    const CpCase cases[] = {
        {"return new cp.CircleShape(ball, 10, {x: 0, y: 0}).getRadius()", "10"},
        {"return new cp.CircleShape(ball, 10)", "throws: Invalid number of arguments"},
        {"var s = new cp.CircleShape(ball, 1, {x: 0, y: 0}); s.setCollisionType('7'); var a = s.getCollisionType(); "
         "s.setCollisionType(7); return typeof a + a + s.getCollisionType()",
         "string77"},
        {"var s = new cp.CircleShape(ball, 1, {x: 0, y: 0}); s.setSensor(true); var a = s.getSensor(); "
         "s.setSensor(512); var b = s.getSensor(); s.setSensor(-1); return [a, b, s.getSensor()].join()",
         "1,0,255"},
        {"var s = new cp.CircleShape(ball, 1, {x: 0, y: 0}); return s.getBody() === ball", "true"},
        {"return typeof ball.getRotation() + typeof ball.getAngle()", "objectnumber"},
        {"return ball.updateVelocity({x: 0, y: 0}, 1)", "throws: Invalid number of arguments"},
        {"var j = new cp.PinJoint(ball, space.getStaticBody(), {x: 0, y: 0}, {x: 0, y: 0}); "
         "return [j.getBodyA() === ball, j.getBodyB() === space.getStaticBody(), j.isPinJoint(), "
         "j.isSlideJoint()].join()",
         "true,true,1,0"},
        {"var j = new cp.PinJoint(ball, ball, {x: 0, y: 0}, {x: 1, y: 0}); j.setCollideBodies(true); "
         "var a = j.getCollideBodies(); j.setCollideBodies(256); var b = j.getCollideBodies(); "
         "j.setCollideBodies(-1); return [a, b, j.getCollideBodies()].join()",
         "1,0,255"},
        {"return new cp.PinJoint(ball, ball, {x: 0, y: 0})", "throws: Invalid number of arguments"},
        {"return new cp.PinJoint(ball, ball, null, {x: 0, y: 0})", "throws: Not a valid JS object"},
        {"var g = new cp.GrooveJoint(ball, ball, {x: 0, y: 0}, {x: 1, y: 0}, {x: 0, y: 0}); return g.getMaxForce()",
         "Infinity"},
        {"return new cp.PinJoint(ball, ball, {x: 0, y: 0}, {x: 1, y: 0}).getMaxForce(1)",
         "throws: Invalid number of arguments"},
        {"return new cp.Constraint()", "throws: No constructor"},
        {"return new cp.Constraint(1)", "throws: Invalid number of arguments"},
        {"return new cp.Shape()", "throws: No constructor"},
        {"return new cp.Arbiter()", "throws: No constructor"},
        {"return new cp.Space(1)", "throws: Invalid number of arguments"},
        {"return space.getStaticBody() === space.getStaticBody()", "true"},
        {"return space.init()", "throws: Space is not destroyed"},
        {"return space.containsBody(ball)", "0"},
        {"space.setCollisionPersistence(4294967295); return space.getCollisionPersistence()", "4294967295"},
        {"return space.useSpatialHash(50)", "throws: Invalid number of arguments"},
        {"space.useSpatialHash(50, 100); return space.getIterations()", "10"},
        {"return ball.getSpace()", "null"},
        {"var b = new cp.Body(Infinity, Infinity); return b.getType()", "2"},
        {"return new cp.Body(1, Infinity).getMoment()", "Infinity"},
        {"var p = new cp.PolyShape(ball, [0, 0, 10, 0, 10, 10, 0, 10], {x: 5, y: 5}); "
         "return [p.getCount(), p.getVerts().length, p.getVert(0).x, p.getVert(0).y, p.getRadius()].join()",
         "4,8,5,5,0"},
        {"return new cp.PolyShape(ball, [0, 0, 1, 0, 1, 1], {x: 0, y: 0}).getVert('x')",
         "throws: Error processing arguments"},
        {"var p = new cp.PolyShape(ball, [0, 0, 2, 0, 2, 2], {a: 1, b: 0, c: 0, d: 1, tx: 1, ty: 0}, 1); "
         "return p.getRadius() + ',' + p.getVert(0).x",
         "1,1"},
        {"var s = new cp.SegmentShape(ball, {x: 0, y: 0}, {x: 4, y: 0}, 1); var f = s.filterNew(3, 5); "
         "return [f.categories, f.mask, s.getB().x, s.getNormal().y].join()",
         "3,5,4,-1"},
        // A filter's numbers are read whole: a float would round a group or categories past 2^24.
        {"var s = new cp.SegmentShape(ball, {x: 0, y: 0}, {x: 4, y: 0}, 1); "
         "s.setFilter({group: 16777217, categories: 16777217, mask: 4294967295}); var f = s.getFilter(); "
         "return [f.group, f.categories, f.mask].join()",
         "16777217,16777217,4294967295"},
        {"var q = ballShape.segmentQuery({x: -20, y: 10}, {x: 20, y: 10}); return q.shape === ballShape", "true"},
        // The shape's world geometry is what the library cached last.
        {"ballShape.cacheBB(); var q = ballShape.pointQuery({x: 0, y: 30}); return q.shape === ballShape && "
         "q.distance",
         "15"},
    };
    expectCases(cases);
}

// One native, two names: freeing it through the plain functions empties the script object, and a destroy
// through the object leaves the handle refused; collection afterwards frees nothing twice (ASan).
TEST_F(ChipmunkClasses, AFreeFromEitherSideLeavesTheOtherRefusing) {
    const CpCase cases[] = {
        {"var b = new cp.Body(1, 1); cp.bodyFree(b.getHandle()); return b.getMass()", "throws: Invalid handle"},
        {"var b = new cp.Body(1, 1); var h = b.getHandle(); b.destroy(); return cp.bodyGetMass(h)",
         "throws: Invalid handle"},
        {"var b = new cp.Body(1, 1); b.destroy(); return b.getMass()", "throws: Invalid handle"},
        {"var b = new cp.Body(1, 1); b.destroy(); return b.destroy()", "throws: Body is destroyed"},
        // Init brings back a destroyed static body too (its memory would stop the library's init).
        {"var b = new cp.Body(Infinity, Infinity); b.destroy(); return b.init(1, 1).getType()", "0"},
        {"var b = new cp.Body(1, 1); b.destroy(); return b.init(2, 5) === b && b.getMass()", "2"},
        {"var s = new cp.Space(); cp.spaceFree(s.getHandle()); return s.step(1)", "throws: Invalid handle"},
        {"var s = new cp.Space(); s.destroy(); return cp.spaceStep(s.getHandle(), 1)", "throws: Invalid handle"},
        {"var s = new cp.Space(); var b = s.addBody(new cp.Body(1, 1)); return s.destroy() + ',' + b.getSpace()",
         "undefined,null"},
        {"var b = new cp.Body(1, 1); space.addBody(b); return b.destroy()", "throws: Body is in a space"},
        {"var b = new cp.Body(1, 1); space.addBody(b); return cp.bodyFree(b.getHandle())",
         "throws: Body is in a space"},
    };
    expectCases(cases);
    const size_t before = cpo::trackedCount();
    collect();
    EXPECT_GT(cpo::releasedCount(), 0u);
    endFrame();
    EXPECT_LT(cpo::trackedCount(), before);
    EXPECT_EQ(cpo::releasedCount(), 0u);
}

// The frame watch that frees what scripts let go of comes back after the dispatcher let go of it (every listener
// removed, as a game's reset does): the next object made watches again, and the frame's end frees again.
TEST_F(ChipmunkClasses, WhatScriptsLetGoOfIsFreedAgainAfterEveryListenerWasRemoved) {
    director->getEventDispatcher()->removeAllEventListeners();
    ASSERT_TRUE(core()->evalString("(function () { new cp.PinJoint(ball, ball, {x: 0, y: 0}, {x: 1, y: 0}); })();"));
    const size_t before = cpo::trackedCount();
    collect();
    ASSERT_EQ(cpo::releasedCount(), 1u);
    endFrame();
    EXPECT_EQ(cpo::releasedCount(), 0u);
    EXPECT_EQ(cpo::trackedCount(), before - 1);
}

// The frame watch let go of by the dispatcher at a game's reset is no pointer kept loose: the host's end, which
// takes the watch away, leaves alone the next game's listeners, one of them made where a freed watch would lie.
TEST_F(ChipmunkClasses, TheFrameWatchTakenAwayAfterAResetLeavesTheNextGamesListenersAlone) {
    talvik2d::EventDispatcher* dispatcher = director->getEventDispatcher();
    ASSERT_TRUE(dispatcher->isEnabled());
    drainPool(); // the frame that made the watch ended
    dispatcher->removeAllEventListeners();
    // As many as the listeners the reset freed: the allocator hands the last freed block out first.
    constexpr int kListeners = 64;
    int heard[kListeners] = {};
    for (int i = 0; i < kListeners; ++i)
        ASSERT_NE(dispatcher->addCustomEventListener("cp-test-next-game",
                                                     [&heard, i](talvik2d::EventCustom*) { ++heard[i]; }),
                  nullptr);
    restartHostWithModules();
    dispatcher->dispatchCustomEvent("cp-test-next-game");
    dispatcher->removeCustomEventListeners("cp-test-next-game");
    for (int i = 0; i < kListeners; ++i) EXPECT_EQ(heard[i], 1) << "listener " << i;
}

// A made joint no script holds is freed; one added to a space is kept; a space collected empties itself
// and leaves the objects it held usable.
TEST_F(ChipmunkClasses, CollectionFreesWhatScriptsOwnAndKeepsWhatIsInASpace) {
    ASSERT_TRUE(core()->evalString("(function () { new cp.PinJoint(ball, ball, {x: 0, y: 0}, {x: 1, y: 0}); })();"));
    size_t before = cpo::trackedCount();
    collect();
    endFrame();
    EXPECT_EQ(cpo::trackedCount(), before - 1);
    ASSERT_TRUE(core()->evalString(
        "(function () { space.addConstraint(new cp.PinJoint(ball, space.getStaticBody(), {x: 0, y: 0}, "
        "{x: 0, y: 0})); })();"));
    before = cpo::trackedCount();
    collect();
    endFrame();
    EXPECT_EQ(cpo::trackedCount(), before);
    EXPECT_EQ(evalToString("var n = 0; space.eachConstraint(function (c) { n += c.isPinJoint(); }); n"), "1");
    // A space no script holds: its finalizer hands it over, the frame's end frees it with what held on it.
    ASSERT_TRUE(core()->evalString("var kept = new cp.Body(1, 1); var keptShape = new cp.CircleShape(kept, 1, "
                                   "{x: 0, y: 0}); (function () { var s = new cp.Space(); s.addBody(kept); "
                                   "s.addShape(keptShape); })();"));
    before = cpo::trackedCount();
    collect();
    EXPECT_EQ(cpo::releasedCount(), 1u);
    endFrame();
    EXPECT_EQ(cpo::releasedCount(), 0u);
    // The space and its static body went.
    EXPECT_EQ(cpo::trackedCount(), before - 2);
    EXPECT_EQ(evalToString("[kept.getSpace(), keptShape.getSpace(), kept.getMass()].join()"), ",,1");
}

TEST_F(ChipmunkClasses, HandlersIteratorsQueriesAndPostStepCallbacksInTheClassForm) {
    ASSERT_TRUE(core()->evalString(R"JS(
var seen = [];
space.addCollisionHandler(1, 2, function (arbiter, s) {
    seen.push('begin', arbiter instanceof cp.Arbiter, s === space, arbiter.getShapes()[1] === ballShape,
              arbiter.getBodies()[1] === ball, arbiter.getCount() > 0);
    return true;
}, null, function (arbiter) { if (seen.indexOf('post') < 0) seen.push('post'); }, null);
var y = dropBall(90);
)JS"));
    EXPECT_EQ(evalToString("seen.join()"), "begin,true,true,true,true,true,post");
    EXPECT_TRUE(evalToBool("y > 4 && y < 6"));
    // A begin answering false lets the ball fall through.
    ASSERT_TRUE(core()->evalString("space.addCollisionHandler(2, 1, function () { return false; }, null, null, null);"
                                   "ball.setPosition({x: 0, y: 10}); ball.setVelocity({x: 0, y: 0});"
                                   "for (var i = 0; i < 90; ++i) space.step(1 / 60);"));
    EXPECT_TRUE(evalToBool("ball.getPosition().y < -5"));
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 1u);
    const CpCase cases[] = {
        {"var n = []; space.eachShape(function (s) { n.push(s === floor || s === ballShape); }); return n.join()",
         "true,true"},
        {"var n = 0; space.eachBody(function (b) { n += b === ball; }); return n", "1"},
        {"var n = 0; ball.eachShape(function (s) { n += s === ballShape; }); return n", "1"},
        {"var q = space.pointQueryNearest({x: 0, y: -300}, 0, {group: 0, categories: 4294967295, mask: 4294967295}); "
         "return q",
         "null"},
        {"var q = space.segmentQueryFirst({x: 20, y: 5}, {x: 20, y: -5}, 0, {group: 0, categories: 4294967295, "
         "mask: 4294967295}); return q && q.shape === floor",
         "true"},
        // Two registrations of one function run it twice, after the step; removing there is allowed.
        {"var runs = 0; function later() { ++runs; if (space.containsBody(ball)) { space.removeShape(ballShape); "
         "space.removeBody(ball); } } space.addPostStepCallback(later); space.addPostStepCallback(later); "
         "space.step(1 / 60); return runs + ',' + space.containsBody(ball)",
         "2,0"},
        {"return space.addPostStepCallback(1)",
         "throws: JSB_cpSpace_addPostStepCallback : argument 1 is not a function"},
    };
    expectCases(cases);
    EXPECT_EQ(talvik2d::jsb_cp_post_step_count(), 0u);
    // The default handler in the method form sees a pair without a handler of its own.
    ASSERT_TRUE(
        core()->evalString("space.removeCollisionHandler(1, 2); var defaults = 0; ballShape.setCollisionType(5);"
                           "space.setDefaultCollisionHandler(function (a, s) { defaults += s === space; "
                           "return true; }, null, null, null);"
                           "ball.setPosition({x: 0, y: 10}); ball.setVelocity({x: 0, y: 0});"
                           "space.addBody(ball); space.addShape(ballShape);"
                           "for (var i = 0; i < 60; ++i) space.step(1 / 60);"));
    EXPECT_TRUE(evalToBool("defaults >= 1"));
}

// Objects collected during a collision callback are freed after the step, never inside it.
TEST_F(ChipmunkClasses, ACollectionInsideAStepWaitsForItsEnd) {
    ASSERT_TRUE(core()->evalString(R"JS(
(function () {
    var loose = new cp.Body(1, 1);
    loose.setPosition({x: 500, y: 500});
    looseHandle = loose.getHandle();
    cp.spaceAddBody(space.getHandle(), looseHandle);   // in the space, but rooted by nothing
})();
var looseHandle, releasedInside = -1;
space.addCollisionHandler(1, 2, function () { forceGC(); releasedInside = 1; return true; }, null, null, null);
)JS"));
    ASSERT_TRUE(core()->evalString("dropBall(60);"));
    EXPECT_EQ(evalToInt("releasedInside"), 1);
    EXPECT_EQ(cpo::releasedCount(), 0u);
    EXPECT_EQ(outcome("return cp.bodyGetMass(looseHandle)"), "throws: Invalid handle");
    EXPECT_EQ(evalToString("var n = 0; space.eachBody(function () { ++n; }); n"), "1");
}

// Each row would stop the process in the library or read a foreign object as a record.
TEST_F(ChipmunkClasses, AHostileTableIsRefusedAndTheProcessLives) {
    const CpCase cases[] = {
        {"return cp.Body.prototype.getMass.call({})", "throws: Invalid jsthis object"},
        {"return cp.Body.prototype.getMass.call(floor)", "throws: Invalid handle"},
        {"return cp.Body.prototype.getMass.call(zq.Node.create())", "throws: Invalid jsthis object"},
        {"return cp.Space.prototype.addBody.call(ball, ball)", "throws: Invalid handle"},
        {"return space.addBody({})", "throws: Error processing arguments"},
        {"return space.addBody(floor)", "throws: Invalid handle"},
        {"var forged = new cp.Base(new Uint32Array([0, 4096])); return cp.Body.prototype.getMass.call(forged)",
         "throws: Invalid handle"},
        {"var forged = new cp.Base(new Uint32Array([0, 4096])); return space.addBody(forged)",
         "throws: Invalid handle"},
        {"return new cp.Base(1, 2)", "throws: Invalid arguments. Expecting 1"},
        {"return new cp.Body(NaN, 1)", "throws: Error processing arguments"},
        {"return new cp.Body(-1, 1)", "throws: Mass must be finite and not negative"},
        {"return ball.setMass(-1)", "throws: Mass must be finite and not negative"},
        {"return space.getStaticBody().setMass(1)", "throws: Body is not dynamic"},
        {"return ball.setPosition({x: NaN, y: 0})", "throws: Error processing arguments"},
        {"return ball.setType(9)", "throws: Unknown body type"},
        {"return space.getStaticBody().setType(0)", "throws: The space's static body stays static"},
        {"return space.getStaticBody().setType(1)", "throws: The space's static body stays static"},
        {"var other = new cp.Space(); var s = new cp.CircleShape(other.getStaticBody(), 1, {x: 0, y: 0}); "
         "try { return space.addShape(s); } finally { other.destroy(); }",
         "throws: Shape is on another space's static body"},
        {"return ball.sleep()", "throws: Body is in no space"},
        {"return space.getStaticBody().activateStatic(null) + ',' + ball.activateStatic(null)",
         "throws: Body is not static"},
        {"space.addBody(ball); try { return space.addBody(ball); } finally { space.removeBody(ball); }",
         "throws: Body is already in a space"},
        {"return space.removeBody(ball)", "throws: Body is not in the space"},
        {"return space.removeShape(floor)", "throws: Shape is not in the space"},
        {"return space.removeBody(space.getStaticBody())", "throws: The space's static body stays in it"},
        {"return space.setIterations(0)", "throws: Value must be above 0"},
        {"return space.step(NaN)", "throws: Error processing arguments"},
        {"return space.reindexShape(floor)", "throws: Shape is not in the space"},
        {"var b = new cp.Body(0, 0); space.addBody(b); try { return space.step(1); } finally { space.removeBody(b); }",
         "throws: A dynamic body needs a mass and a moment above 0"},
        {"space.addShape(floor); try { return floor.setBody(ball); } finally { space.removeShape(floor); }",
         "throws: Shape is in a space"},
        // A joint no body can move or turn: the library would stop the process at the next step.
        {"var k = new cp.Body(1, 1); k.setType(1); space.addBody(k); "
         "var j = new cp.PinJoint(k, space.getStaticBody(), {x: 0, y: 0}, {x: 1, y: 0}); "
         "try { return space.addConstraint(j); } finally { space.removeBody(k); }",
         "throws: A constraint needs a dynamic body"},
        {"space.addBody(ball); var m = new cp.SimpleMotor(ball, space.getStaticBody(), 1); space.addConstraint(m); "
         "try { return ball.setMoment(Infinity); } finally { space.removeConstraint(m); space.removeBody(ball); }",
         "throws: A rotary constraint needs a dynamic body of finite moment"},
        {"space.addBody(ball); var p = new cp.PivotJoint(ball, space.getStaticBody(), {x: 0, y: 0}); "
         "space.addConstraint(p); try { return ball.setType(2); } finally { space.removeConstraint(p); "
         "space.removeBody(ball); }",
         "throws: A constraint needs a dynamic body"},
        {"return new cp.PolyShape(ball, [0, 0, 1, 1], {x: 0, y: 0})", "throws: A polygon needs 3 vertices"},
        {"return new cp.PolyShape(ball, [0, 0, 1, NaN, 1, 1], {x: 0, y: 0})", "throws: Error processing arguments"},
        {"return new cp.PolyShape(ball, [0, 0, 1, 1, 1], {x: 0, y: 0})", "throws: Array lenght should be even"},
        {"return new cp.PolyShape({}, [0, 0, 1, 0, 1, 1], {x: 0, y: 0})", "throws: Error processing arguments"},
        {"return new cp.PolyShape(ball, [0, 0, 1, 0, 1, 1], {x: 0, y: 0}).getVert(3)", "throws: Index out of range"},
        {"return ballShape.segmentQuery({x: 0, y: 0}, {x: Infinity, y: 0})", "throws: Error processing arguments"},
        {"return space.segmentQueryFirst()", "throws: Not a valid JS object"},
        {"var s = new cp.Space(); s.destroy(); s.destroy(); return 1", "throws: Space is destroyed"},
        {"var s = cp.spaceNew(); cp.spaceDestroy(s); cp.spaceInit(s); var n = cp.spaceGetIterations(s); "
         "cp.spaceFree(s); return n",
         "10"},
        {"var s = new cp.Space(); s.destroy(); return s.init() === s && s.getIterations()", "10"},
        // The library walks its list of post-step callbacks while they run: no free, destroy or step then.
        {"var why = []; space.addPostStepCallback(function () { "
         "try { space.destroy(); } catch (e) { why.push(e.message); } "
         "try { space.step(1); } catch (e) { why.push(e.message); } "
         "try { cp.spaceFree(space.getHandle()); } catch (e) { why.push(e.message); } }); "
         "space.step(1 / 60); return why.join('|') + ',' + space.getIterations()",
         "Space is running its post-step callbacks|Space is running its post-step callbacks|"
         "Space is running its post-step callbacks,10"},
        // Calls that change a locked space, from inside its step.
        {"var why = []; space.addCollisionHandler(1, 2, function (a, s) { "
         "try { s.removeBody(ball); } catch (e) { why.push(e.message); } "
         "try { s.addBody(new cp.Body(1, 1)); } catch (e) { why.push(e.message); } "
         "try { s.step(1); } catch (e) { why.push(e.message); } "
         "try { s.useSpatialHash(1, 1); } catch (e) { why.push(e.message); } "
         "try { s.addCollisionHandler(3, 4, null, null, null, null); } catch (e) { why.push(e.message); } "
         "try { a.getPointA(5); } catch (e) { why.push(e.message); } "
         "return true; }, null, null, null); dropBall(60); space.removeCollisionHandler(1, 2); "
         "return why.slice(0, 6).join('|')",
         "Space is locked|Space is locked|Space is locked|Space is locked|Space is locked|Index out of range"},
    };
    expectCases(cases);
    // An arbiter kept past its separation goes stale.
    ASSERT_TRUE(core()->evalString("var keptArbiter = null; space.addCollisionHandler(1, 2, function (a) { "
                                   "keptArbiter = a; return true; }, null, null, null);"
                                   "ball.setPosition({x: 0, y: 10}); for (var i = 0; i < 30; ++i) space.step(1 / 60);"
                                   "space.removeShape(ballShape); space.step(1 / 60);"));
    EXPECT_EQ(outcome("return keptArbiter.getCount()"), "throws: Invalid handle");
    collect();
    endFrame();
}

// A restart frees what the old host's scripts made and gives the new one its classes again.
TEST_F(ChipmunkClasses, ARestartedHostHasTheClassesAgainAndNothingOfTheOld) {
    ASSERT_TRUE(core()->evalString("space.addCollisionHandler(1, 2, function () { return true; }, null, null, null);"
                                   "dropBall(10); var loose = new cp.Body(1, 1);"
                                   "space.addPostStepCallback(function () {});"));
    EXPECT_GT(cpo::recordCount(), 4u);
    talvik2d::ScriptingCore::Hooks hooks;
    hooks.relaunch = [&] {
        installReferencePrepareScript();
        registerModules();
        core()->start();
    };
    core()->setHooks(hooks);
    core()->restartVM();
    core()->setHooks(talvik2d::ScriptingCore::Hooks());
    ASSERT_TRUE(core()->isStarted());
    EXPECT_EQ(cpo::trackedCount(), 0u);
    EXPECT_EQ(talvik2d::jsb_cp_post_step_count(), 0u);
    EXPECT_EQ(talvik2d::jsb_cp_handler_record_count(), 0u);
    EXPECT_EQ(outcome("var s = new cp.Space(); var b = s.addBody(new cp.Body(1, 1)); s.step(0.5); "
                      "return (b instanceof cp.Body) + ',' + b.getSpace().getIterations()"),
              "true,10");
}

} // namespace chipmunk_classes_test
