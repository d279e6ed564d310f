// The 3D physics and navigation modules (jsb) over a running director: shapes from script arrays, bodies
// from description objects, a scene's world stepped with a collision callback and rays, the constraint
// classes, objects made by scripts without a library object, navigation meshes from the baked fixtures with
// an agent walking under its callback, the failure texts and the manifests' hostile calls.
#include <string>

#include "DirectorBindingsFixture.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "scripting/js-bindings/manual/navmesh/JSBNavMeshManual.h"
#include "scripting/js-bindings/manual/physics3d/JSBPhysics3DManual.h"
#include "scripting/js-bindings/manual/3d/JSB3DManual.h"
#include "scripting/js-bindings/manual/conversions/js_manual_conversions.h"

void js_talvik2dx_3d_register_all(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_physics3d_register(JSContext* cx, JS::Handle<JSObject*> global);
void js_talvik2dx_navmesh_register(JSContext* cx, JS::Handle<JSObject*> global);

namespace physics3d_bindings_test {

using scripttest::FailureCase;
using scripttest::ResultCase;

class Physics3DBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_3d_register_all);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_3d_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_physics3d_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_physics3d_register_manual);
        core()->addRegistrationCallback(&js_talvik2dx_navmesh_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_navmesh_register_manual);
    }
    void SetUp() override {
        talvik2d::Physics3DWorld::installSceneFactory();
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), std::string(TALVIK_FIXTURES_DIR)));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "fixtures", value));
        // A world of the scene's kind, a static ground box and a unit box above it; y of a body's transform.
        ASSERT_TRUE(core()->evalString(R"JS(
            function at(x, y, z) { return [1,0,0,0, 0,1,0,0, 0,0,1,0, x,y,z,1]; }
            function yOf(body) { return body.getWorldTransform()[13]; }
            var physicsScene = new zq.Scene(); physicsScene.initWithPhysics(); physicsScene.retain();
            var world = physicsScene.getPhysics3DWorld();
            var ground = jsb.Physics3DRigidBody.create({mass: 0, shape: jsb.Physics3DShape.createBox({x: 10, y: 1, z: 10}),
                                                         originalTransform: at(0, 0, 0)});
            var box = jsb.Physics3DRigidBody.create({mass: 1, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}),
                                                      originalTransform: at(0, 4, 0), disableSleep: true});
        )JS"));
    }
    void TearDown() override {
        core()->evalString("physicsScene.release();");
        DirectorBindings::TearDown();
        talvik2d::Scene::setPhysics3DWorldFactory(nullptr);
    }
};

TEST_F(Physics3DBindings, ClassesAndTheirRegistration) {
    const ResultCase cases[] = {
        {"Object.getPrototypeOf(jsb.Physics3DRigidBody.prototype) === jsb.Physics3DObject.prototype", "true"},
        {"Object.getPrototypeOf(jsb.Physics3DComponent.prototype) === zq.Component.prototype", "true"},
        {"Object.getPrototypeOf(jsb.PhysicsSprite3D.prototype) === jsb.Sprite3D.prototype", "true"},
        {"Object.getPrototypeOf(jsb.NavMeshAgent.prototype) === zq.Component.prototype", "true"},
        {"['Physics3DHingeConstraint', 'Physics3DSliderConstraint', 'Physics3DConeTwistConstraint',"
         " 'Physics3D6DofConstraint', 'Physics3DPointToPointConstraint'].every(function (n) {"
         " return Object.getPrototypeOf(jsb[n].prototype) === jsb.Physics3DConstraint.prototype; })",
         "true"},
        {"[jsb.Physics3DShape.prototype._className, jsb.NavMesh.prototype._className,"
         " jsb.Physics3DWorld.prototype.__is_ref].join()",
         "Physics3DShape,NavMesh,true"},
        // The hand-written functions sit on the generated classes, fixed.
        {"var d = Object.getOwnPropertyDescriptor(jsb.Physics3DShape, 'createHeightfield');"
         "[typeof d.value, d.value.length, d.writable, d.configurable, d.enumerable].join()",
         "function,8,false,false,false"},
        {"var m = Object.getOwnPropertyDescriptor(jsb.NavMeshAgent.prototype, 'move');"
         "[m.value.length, m.enumerable, m.configurable].join()",
         "2,true,false"},
        {"[jsb.Physics3DComponent.getPhysics3DComponentName(), jsb.NavMeshAgent.getNavMeshAgentComponentName(),"
         " jsb.NavMeshObstacle.getNavMeshObstacleComponentName()].join()",
         "___Physics3DComponent___,___NavMeshAgentComponent___,___NavMeshObstacleComponent___"},
        // A script subclass's _ctor runs once with the construction's arguments.
        {"var S = jsb.Physics3DShape.extend({_ctor: function (a, b) { this.seen = [a, b].join(); }});"
         "var s = new S(1, 2); [s.seen, s.getShapeType(), s.getbtShape()].join()",
         "1,2,0,"},
        {"world instanceof jsb.Physics3DWorld && physicsScene.getPhysics3DWorld() === world", "true"},
        {"[String(new zq.Scene().getNavMesh()), String(new zq.Scene().getPhysics3DWorld())].join()", "null,null"},
    };
    expectResults(cases);
    expectRefused("new jsb.Physics3DObject()");
}

TEST_F(Physics3DBindings, ShapesFromScriptArraysAreCheckedAgainstTheirCounts) {
    const ResultCase cases[] = {
        {"var pts = [{x: 0, y: 0, z: 0}, {x: 1, y: 0, z: 0}, {x: 0, y: 1, z: 0}, {x: 0, y: 0, z: 1}];"
         "var hull = jsb.Physics3DShape.createConvexHull(pts, 4); [hull.getShapeType(), typeof "
         "hull.getbtShape()].join()",
         "5,object"},
        {"var h2 = new jsb.Physics3DShape(); [h2.initConvexHull(pts, 3), h2.getShapeType(), h2.initBox({x: 1, y: 1, z: "
         "1}),"
         " h2.getShapeType()].join()",
         "true,5,false,5"},
        {"jsb.Physics3DShape.createMesh(pts.slice(0, 3), 1).getShapeType()", "6"},
        // No triangles make no mesh (the library's tree build crashed on an empty one).
        {"[jsb.Physics3DShape.createMesh([], 0), new jsb.Physics3DShape().initMesh([], 0)].join()", ",false"},
        {"var m2 = new jsb.Physics3DShape(); [m2.initMesh([{x: 0, y: 0, z: 0}, 'no point', {x: 1, y: 1, z: 1}], 1),"
         " m2.getShapeType()].join()",
         "true,6"},
        {"var zeros = []; for (var i = 0; i < 16; i++) zeros.push(0);"
         "jsb.Physics3DShape.createHeightfield(4, 4, zeros, 1, -1, 1, true, false).getShapeType()",
         "7"},
        {"var hf = new jsb.Physics3DShape(); [hf.initHeightfield(4, 4, zeros, 1, 0, 1, false, false, true),"
         " hf.getShapeType()].join()",
         "true,7"},
        {"[jsb.Physics3DShape.createSphere(1).getShapeType(), jsb.Physics3DShape.createCapsule(1, 2).getShapeType(),"
         " jsb.Physics3DShape.createCylinder(1, 2).getShapeType(), new jsb.Physics3DShape().initCapsule('1.5', "
         "1)].join()",
         "2,4,3,true"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"jsb.Physics3DShape.createConvexHull(pts, 5)",
         "js_talvik2dx_physics3d_Physics3DShape_createConvexHull : Error processing arguments", true},
        {"jsb.Physics3DShape.createConvexHull(pts, -1)",
         "js_talvik2dx_physics3d_Physics3DShape_createConvexHull : Error processing arguments", true},
        // A bound object is no point list (its memory is never read as points).
        {"new jsb.Physics3DShape().initConvexHull(jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}), 1)",
         "js_talvik2dx_physics3d_Physics3DShape_initConvexHull : Error processing arguments", true},
        {"jsb.Physics3DShape.createConvexHull(pts)",
         "js_talvik2dx_physics3d_Physics3DShape_createConvexHull : wrong number of arguments", false},
        {"jsb.Physics3DShape.createMesh(pts.slice(0, 3), 2)",
         "js_talvik2dx_physics3d_Physics3dShape_createMesh : Error processing arguments", true},
        {"jsb.Physics3DShape.createMesh(pts, 'abc')",
         "js_talvik2dx_physics3d_Physics3dShape_createMesh : Error processing arguments", true},
        {"new jsb.Physics3DShape().initMesh(pts)",
         "js_talvik2dx_physics3d_Physics3DShape_initMesh : wrong number of arguments", false},
        {"jsb.Physics3DShape.prototype.initMesh.call({}, pts, 1)",
         "js_talvik2dx_physics3d_Physics3DShape_initMesh : Invalid Native Object", true},
        {"jsb.Physics3DShape.createHeightfield(4, 4, zeros.slice(1), 1, -1, 1, true, false)",
         "js_talvik2dx_physics3d_Physics3DShape_createHeightfield : Error processing arguments", true},
        {"jsb.Physics3DShape.createHeightfield(0, 4, zeros, 1, -1, 1, true, false)",
         "js_talvik2dx_physics3d_Physics3DShape_createHeightfield : Error processing arguments", true},
        {"jsb.Physics3DShape.createHeightfield(4, 4, zeros, 1, -1, 1, true)",
         "js_talvik2dx_physics3d_Physics3DShape_createHeightfield : wrong number of arguments", false},
        {"new jsb.Physics3DShape().initHeightfield(65536, 65536, zeros, 1, -1, 1, true, false)",
         "js_talvik2dx_physics3d_Physics3DShape_initHeightfield : Error processing arguments", true},
        {"new jsb.Physics3DShape().initCapsule(1)",
         "js_talvik2dx_physics3d_Physics3DShape_initCapsule : wrong number of arguments: 1, was expecting 2", false},
        {"new jsb.Physics3DShape().initCapsule('abc', 1)",
         "js_talvik2dx_physics3d_Physics3DShape_initCapsule : Error processing arguments", true},
        {"jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}, 2)",
         "js_talvik2dx_physics3d_Physics3DShape_createBox : wrong number of arguments", false},
    };
    expectFailures(failures);
}

// Heights asked for as bytes reach the library as bytes: a field of 200s at scale 0.01 between 0 and 2
// stands 2 high, its middle at the body's origin, so a ray from above meets it at y = 1.
TEST_F(Physics3DBindings, HeightFieldsOfBytesAndFloatsStopRaysAtTheirHeight) {
    const char* const cast = R"JS(
        (function (useFloat, value, scale) {
            var hs = []; for (var i = 0; i < 25; i++) hs.push(value);
            var field = jsb.Physics3DShape.createHeightfield(5, 5, hs, scale, 0, 2, useFloat, false);
            var body = jsb.Physics3DRigidBody.create({shape: field});
            world.addPhysics3DObject(body);
            world.stepSimulate(1 / 60);
            var hit = world.rayCast({x: 0.3, y: 10, z: 0.3}, {x: 0.3, y: -10, z: 0.3});
            world.removePhysics3DObject(body);
            return hit && hit.hitObj === body ? hit.hitPosition.y.toFixed(2) : 'miss';
        }))JS";
    EXPECT_EQ(evalToString(std::string(cast) + "(false, 200, 0.01)"), "1.00");
    EXPECT_EQ(evalToString(std::string(cast) + "(true, 1.5, 1)"), "0.50");
}

// Finite but extreme values for the setters of a rigid body, a constraint and the world, each stepped half a
// second: the library's checks are compiled out and its broadphase drops a body whose box overflows, so no
// value ends, hangs or corrupts the process, and the world steps a plain box onto the ground afterwards.
TEST_F(Physics3DBindings, ExtremeFiniteValuesInEverySetterLeaveTheWorldStepping) {
    EXPECT_EQ(evalToString(R"JS((function () {
        function unit() { return jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1}); }
        var values = [2147483648, -2147483649, 1e6, 1e9, 3.5e38, 1e300, -1e300, 1e-300, 5e-324, 1.7976931348623157e308];
        var setters = [
            function (b, c, j, v) { b.setMassProps(v, {x: 1, y: 1, z: 1}); },
            function (b, c, j, v) { b.setMassProps(1, {x: v, y: v, z: v}); },
            function (b, c, j, v) { b.setLinearVelocity({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.setAngularVelocity({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.applyCentralForce({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.applyImpulse({x: v, y: v, z: v}, {x: 1, y: 0, z: 0}); },
            function (b, c, j, v) { b.applyTorque({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.applyTorqueImpulse({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.setGravity({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.setDamping(v, v); },
            function (b, c, j, v) { b.setFriction(v); b.setRestitution(v); b.setRollingFriction(v); },
            function (b, c, j, v) { b.setLinearFactor({x: v, y: v, z: v}); b.setAngularFactor(v); },
            function (b, c, j, v) { b.setInvInertiaDiagLocal({x: v, y: v, z: v}); },
            function (b, c, j, v) { b.setCcdMotionThreshold(v); b.setCcdSweptSphereRadius(v); },
            function (b, c, j, v) { b.setCenterOfMassTransform(at(v, v, v)); },
            function (b, c, j, v) { j.setPivotPointInA({x: v, y: v, z: v}); },
            function (b, c, j, v) { j.setBreakingImpulse(v); },
            function (b, c, j, v) { j.setOverrideNumSolverIterations(v); },
            function (b, c, j, v) { world.setGravity({x: v, y: v, z: v}); },
            function (b, c, j, v) { world.stepSimulate(v); },
        ];
        var cases = 0;
        setters.forEach(function (set) {
            values.forEach(function (v) {
                var b = jsb.Physics3DRigidBody.create({mass: 1, shape: unit(), originalTransform: at(0, 3, 0)});
                var c = jsb.Physics3DRigidBody.create({mass: 1, shape: unit(), originalTransform: at(0, 5, 0)});
                world.addPhysics3DObject(b);
                world.addPhysics3DObject(c);
                var j = jsb.Physics3DPointToPointConstraint.create(b, c, {x: 0, y: 1, z: 0}, {x: 0, y: -1, z: 0});
                world.addPhysics3DConstraint(j);
                try { set(b, c, j, v); } catch (e) {}
                for (var i = 0; i < 30; ++i) world.stepSimulate(1 / 60);
                world.removePhysics3DConstraint(j);
                world.removePhysics3DObject(b);
                world.removePhysics3DObject(c);
                world.setGravity({x: 0, y: -9.8, z: 0});
                ++cases;
            });
        });
        world.addPhysics3DObject(ground);
        world.addPhysics3DObject(box);
        for (var i = 0; i < 180; i++) world.stepSimulate(1 / 60);
        return cases + ' ' + (Math.abs(yOf(box) - 1) < 0.05);
    })())JS"),
              "200 true");
}

TEST_F(Physics3DBindings, ABoxFallsOntoTheGroundWithCallbacksAndRays) {
    ASSERT_TRUE(core()->evalString(R"JS(
        var contacts = [], target = {name: 'target'};
        box.setCollisionCallback(function (info) {
            contacts.push([this === target, (info.objA === box && info.objB === ground) ||
                           (info.objA === ground && info.objB === box), info.collisionPointList.length > 0,
                           typeof info.collisionPointList[0].worldNormalOnB.y].join());
        }, target);
        world.addPhysics3DObject(ground);
        world.addPhysics3DObject(box);
        for (var i = 0; i < 180; i++) world.stepSimulate(1 / 60);
    )JS"));
    const ResultCase cases[] = {
        {"Math.abs(yOf(box) - 1) < 0.05", "true"},
        {"contacts.length > 0 && contacts.every(function (c) { return c === 'true,true,true,number'; })", "true"},
        {"box.needCollisionCallback() + ',' + String(box.getCollisionCallback()) + ',' + String(box.getUserData())",
         "true,null,null"},
        {"var hit = world.rayCast({x: 0, y: 10, z: 0}, {x: 0, y: -10, z: 0}, 'ignored');"
         "[hit.hitObj === box, hit.hitPosition.y.toFixed(2), hit.hitNormal.y.toFixed(2)].join()",
         "true,1.50,1.00"},
        {"world.rayCast({x: 50, y: 10, z: 50}, {x: 50, y: -10, z: 50})", "false"},
        // The world lists the body; the body names a world only when told.
        {"var named = String(box.getPhysicsWorld()); box.setPhysicsWorld(world);"
         "[named, box.getPhysicsWorld() === world, box.getObjType(), box instanceof jsb.Physics3DRigidBody].join()",
         "null,true,1,true"},
        // A second callback replaces the first.
        {"var other = 0; box.setCollisionCallback(function () { other++; }, null); var before = contacts.length;"
         "world.stepSimulate(1 / 60); [other > 0, contacts.length === before].join()",
         "true,true"},
    };
    expectResults(cases);
    // A callback that throws is reported; the step goes on and the callback runs again.
    std::string result;
    const std::string log = captureLog([&] {
        result = evalToString(
            "var throws = 0; box.setCollisionCallback(function () { throws++; throw new Error('thrown'); },"
            " null); world.stepSimulate(1 / 60); world.stepSimulate(1 / 60);"
            "[throws > 1, Math.abs(yOf(box) - 1) < 0.05].join()");
    });
    EXPECT_EQ(result, "true,true");
    EXPECT_NE(log.find("thrown"), std::string::npos) << log;
    const FailureCase failures[] = {
        {"world.rayCast({x: 0, y: 1, z: 0})",
         "js_talvik2dx_physics3d_Physics3DWorld_rayCast : wrong number of arguments: 1, was expecting 2", false},
        {"world.rayCast(5, {x: 0, y: 1, z: 0})",
         "js_talvik2dx_physics3d_Physics3DWorld_rayCast : Error processing arguments", true},
        {"box.setCollisionCallback(function () {})",
         "jsb_talvik2d_Physics3DObject_setCollisionCallback : wrong number of arguments", false},
        {"box.setUserData(1)", "js_talvik2dx_physics3d_Physics3DObject_setUserData : Error processing arguments", true},
        {"box.setPhysicsWorld(undefined)",
         "js_talvik2dx_physics3d_Physics3DObject_setPhysicsWorld : Error processing arguments", true},
        {"box.setPhysicsWorld({})", "Invalid Native Object", true},
        {"box.setAngularFactor('abc')",
         "js_talvik2dx_physics3d_Physics3DRigidBody_setAngularFactor : wrong number of arguments", false},
        {"box.removeConstraint(undefined)",
         "js_talvik2dx_physics3d_Physics3DRigidBody_removeConstraint : wrong number of arguments", false},
        {"box.addConstraint(null)",
         "js_talvik2dx_physics3d_Physics3DRigidBody_addConstraint : Error processing arguments", true},
        {"world.init({})", "js_talvik2dx_physics3d_Physics3DWorld_init : Error processing arguments", true},
        {"jsb.Physics3DWorld.create({})", "js_talvik2dx_physics3d_Physics3DWorld_create : Error processing arguments",
         true},
        {"world.sweepShape(jsb.Physics3DShape.createSphere(1), at(0, 0, 0), at(0, 1, 0), {})",
         "js_talvik2dx_physics3d_Physics3DWorld_sweepShape : Error processing arguments", true},
        {"world.addPhysics3DConstraint()",
         "js_talvik2dx_physics3d_Physics3DWorld_addPhysics3DConstraint : wrong number of arguments: 0, was expecting 1",
         false},
        {"jsb.Physics3DComponent.create(undefined)",
         "js_talvik2dx_physics3d_Physics3DComponent_create : wrong number of arguments", false},
        {"jsb.PhysicsSprite3D.create('x')", "js_talvik2dx_physics3d_PhysicsSprite3D_create : wrong number of arguments",
         false},
        {"jsb.Physics3DRigidBody.create()",
         "js_talvik2dx_physics3d_Physics3DRigidBody_create : wrong number of arguments", false},
    };
    expectFailures(failures);
}

TEST_F(Physics3DBindings, BodiesComponentsAndSpritesFromDescriptions) {
    const ResultCase cases[] = {
        {"String(jsb.Physics3DRigidBody.create({mass: 1}))", "null"},
        {"var b0 = jsb.Physics3DRigidBody.create({shape: jsb.Physics3DShape.createSphere(1)});"
         "[b0.getInvMass(), b0 instanceof jsb.Physics3DRigidBody, typeof b0.getRigidBody()].join()",
         "0,true,object"},
        {"box.setAngularFactor(0.5); var f = box.getAngularFactor(); [f.x, f.y, f.z].join()", "0.5,0.5,0.5"},
        {"box.setAngularFactor({x: 1, y: 0, z: 1}); f = box.getAngularFactor(); [f.x, f.y, f.z].join()", "1,0,1"},
        {"box.setFriction(0.25); box.setRestitution('0.5'); [box.getFriction(), box.getRestitution()].join()",
         "0.25,0.5"},
        // Made by a script: no library body, defaults everywhere, and init makes it once.
        {"var bare = new jsb.Physics3DRigidBody(); bare.setActive(true); bare.applyForce({x: 1, y: 0, z: 0}, {x: 0, y: "
         "0, z: 0});"
         "[bare.getObjType(), bare.getFriction(), bare.isKinematic(), String(bare.getRigidBody()),"
         " bare.getConstraintCount(), String(bare.getConstraint(0)), bare.getLinearVelocity().x].join()",
         "0,0,false,null,0,null,0"},
        {"bare.removeConstraint(0); bare.removeConstraint(null); bare.removeConstraint(4294967295); bare.init({mass: "
         "2})",
         "false"},
        {"[bare.init({mass: 2, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1})}), bare.getObjType(),"
         " bare.getInvMass(), bare.init({mass: 3, shape: jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1})}),"
         " bare.getInvMass()].join()",
         "true,1,0.5,false,0.5"},
        {"var c0 = jsb.Physics3DComponent.create(box); var c1 = jsb.Physics3DComponent.create(null);"
         "[c0.getPhysics3DObject() === box, String(c1.getPhysics3DObject()), c0 instanceof zq.Component].join()",
         "true,null,true"},
        {"c1.setSyncFlag(7); c1.addToPhysicsWorld(null); c1.syncNodeToPhysics(); c1.syncPhysicsToNode(); 'ok'", "ok"},
        // A world made by a script has no library world: it answers defaults and simulates nothing.
        {"var w0 = new jsb.Physics3DWorld(); w0.setGravity({x: 0, y: -10, z: 0}); w0.addPhysics3DObject(bare);"
         "w0.stepSimulate(1); w0.setDebugDrawEnable(true); w0.debugDraw(null); w0.collisionChecking();"
         "[w0.getGravity().y, w0.isDebugDrawEnabled(), w0.rayCast({x: 0, y: 1, z: 0}, {x: 0, y: -1, z: 0}),"
         " String(w0.getPhysicsObject(null)), String(bare.getPhysicsWorld())].join()",
         "0,false,false,null,null"},
        {"var sp = new jsb.PhysicsSprite3D(); sp.syncNodeToPhysics(); sp.setSyncFlag(3); String(sp.getPhysicsObj())",
         "null"},
        {"String(jsb.PhysicsSprite3D.create(fixtures + '/models/none.z3b', {mass: 1, shape: "
         "jsb.Physics3DShape.createBox({x: 1, y: 1, z: 1})}))",
         "null"},
    };
    expectResults(cases);
}

TEST_F(Physics3DBindings, ConstraintsOfEveryKind) {
    ASSERT_TRUE(core()->evalString("world.addPhysics3DObject(ground); world.addPhysics3DObject(box);"));
    const ResultCase cases[] = {
        {"var h1 = jsb.Physics3DHingeConstraint.create(box, {x: 0, y: 0, z: 0}, {x: 0, y: 1, z: 0});"
         "var h3 = jsb.Physics3DHingeConstraint.create(box, at(0, 0, 0));"
         "var h4 = jsb.Physics3DHingeConstraint.create(box, at(0, 0, 0), true);"
         "var h7 = jsb.Physics3DHingeConstraint.create(box, ground, at(0, 0, 0), at(0, 1, 0));"
         "[h1.getConstraintType(), String(h1.getBodyB()), h1.getBodyA() === box, h1.getBodyA() === h1.getBodyA(),"
         " h4.getUseFrameOffset() !== undefined, h7.getBodyB() === ground, h3 instanceof "
         "jsb.Physics3DHingeConstraint].join()",
         "2,null,true,true,true,true,true"},
        {"h1.setLimit(-1, 1); [h1.getLowerLimit().toFixed(3), h1.getUpperLimit().toFixed(3)].join()", "-1.000,1.000"},
        {"h1.setMotorTarget(0.5, 1 / 60); h1.setMotorTarget({x: 0, y: 0, z: 0, w: 1}, 1 / 60);"
         "h1.enableAngularMotor(true, 2, 3); [h1.getEnableAngularMotor(), h1.getMotorTargetVelosity(),"
         " h1.getMaxMotorImpulse()].join()",
         "true,2,3"},
        {"world.addPhysics3DConstraint(h7); [box.getConstraintCount(), box.getConstraint(0) === h7,"
         " box.getConstraint(0) instanceof jsb.Physics3DHingeConstraint, String(box.getConstraint(5))].join()",
         "1,true,true,null"},
        // Null names no constraint (it is not the index 0); an index past the list removes nothing.
        {"box.removeConstraint(null); box.removeConstraint(1); var kept = box.getConstraintCount();"
         "box.removeConstraint(0); [kept, box.getConstraintCount()].join()",
         "1,0"},
        {"box.addConstraint(h7); world.removePhysics3DConstraint(h7); world.removePhysics3DConstraint(null);"
         "box.getConstraintCount()",
         "0"},
        // Null bodies, or bodies without a library body, make nothing.
        {"[String(jsb.Physics3DHingeConstraint.create(null, at(0, 0, 0))),"
         " String(jsb.Physics3DSliderConstraint.create(null, null, at(0, 0, 0), at(0, 0, 0), true)),"
         " String(jsb.Physics3DPointToPointConstraint.create(new jsb.Physics3DRigidBody(), {x: 0, y: 0, z: "
         "0}))].join()",
         "null,null,null"},
        {"var sl = jsb.Physics3DSliderConstraint.create(box, ground, at(0, 0, 0), at(0, 0, 0), true);"
         "sl.setLowerAngLimit(4); sl.setSoftnessDirLin(0.25); [sl.getConstraintType(), "
         "sl.getLowerAngLimit().toFixed(4),"
         " sl.getSoftnessDirLin(), sl.getUseLinearReferenceFrameA()].join()",
         "3,-2.2832,0.25,true"},
        {"var ct = jsb.Physics3DConeTwistConstraint.create(box, at(0, 0, 0)); ct.setLimit(0.5, 0.25, 0.125);"
         "var pt = ct.GetPointForAngle(0, 1); [ct.getConstraintType(), String(ct.getBodyB()), ct.getSwingSpan1(),"
         " ct.getTwistSpan(), typeof pt.x].join()",
         "4,null,0.5,0.125,number"},
        {"var d6 = jsb.Physics3D6DofConstraint.create(box, at(0, 0, 0), false);"
         "d6.setLinearLowerLimit({x: 0, y: 0, z: 0}); d6.setLinearUpperLimit({x: 1, y: 1, z: 1});"
         "[d6.getConstraintType(), String(d6.getBodyA()), d6.getBodyB() === box, d6.isLimited(0), d6.isLimited(6),"
         " d6.isLimited(-1), d6.isLimited(2147483647)].join()",
         "5,null,true,true,false,false,false"},
        {"var p2 = jsb.Physics3DPointToPointConstraint.create(box, {x: 0, y: 1, z: 0});"
         "[p2.getConstraintType(), p2.getPivotPointInA().y, typeof p2.getbtContraint()].join()",
         "1,1,object"},
        // Made by scripts: the kind and defaults, no library constraint; the point-to-point init gives one.
        {"var e = [new jsb.Physics3DHingeConstraint(), new jsb.Physics3DSliderConstraint(),"
         " new jsb.Physics3DConeTwistConstraint(), new jsb.Physics3D6DofConstraint()];"
         "e.forEach(function (c) { c.setEnabled(true); c.setBreakingImpulse(1); });"
         "e.map(function (c) { return [c.getConstraintType(), String(c.getbtContraint()), c.isEnabled(),"
         " c.getBreakingImpulse(), String(c.getBodyA())].join(':'); }).join()",
         "2:null:false:0:null,3:null:false:0:null,4:null:false:0:null,5:null:false:0:null"},
        {"var pe = new jsb.Physics3DPointToPointConstraint(); [pe.getConstraintType(), String(pe.getbtContraint()),"
         " pe.init(box, {x: 0, y: 0, z: 0}), typeof pe.getbtContraint(), pe.init(box, {x: 0, y: 0, z: 0})].join()",
         "1,null,true,object,false"},
        {"e[0].setLimit(-1, 1); e[0].setFrames(at(0, 0, 0), at(0, 0, 0)); e[3].isLimited(3) + ',' + "
         "e[0].getHingeAngle()",
         "false,0"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"new jsb.Physics3DConstraint()",
         "Constructor for the requested class is not available, please refer to the API reference.", false},
        {"jsb.Physics3DHingeConstraint.create(box)",
         "js_talvik2dx_physics3d_Physics3DHingeConstraint_create : wrong number of arguments", false},
        {"jsb.Physics3DHingeConstraint.create(5, at(0, 0, 0))",
         "js_talvik2dx_physics3d_Physics3DHingeConstraint_create : wrong number of arguments", false},
        {"jsb.Physics3DHingeConstraint.create({}, at(0, 0, 0))", "Invalid Native Object", true},
        {"h1.setLimit(-1)",
         "js_talvik2dx_physics3d_Physics3DHingeConstraint_setLimit : wrong number of arguments: 1, was expecting 2",
         false},
        {"h1.setLimit(-1, 'abc')",
         "js_talvik2dx_physics3d_Physics3DHingeConstraint_setLimit : Error processing arguments", true},
        {"h1.setMotorTarget(0.5)",
         "js_talvik2dx_physics3d_Physics3DHingeConstraint_setMotorTarget : wrong number of arguments", false},
        {"h1.setBreakingImpulse(NaN)",
         "js_talvik2dx_physics3d_Physics3DConstraint_setBreakingImpulse : Error processing arguments", true},
        {"h1.setUserData(1)", "js_talvik2dx_physics3d_Physics3DConstraint_setUserData : Error processing arguments",
         true},
        {"jsb.Physics3DSliderConstraint.create(1, ground, at(0, 0, 0), at(0, 0, 0), true)",
         "js_talvik2dx_physics3d_Physics3DSliderConstraint_create : Error processing arguments", true},
        {"jsb.Physics3DSliderConstraint.create(box, ground, at(0, 0, 0), at(0, 0, 0))",
         "js_talvik2dx_physics3d_Physics3DSliderConstraint_create : wrong number of arguments", false},
        {"ct.setLimit(1, 2)",
         "js_talvik2dx_physics3d_Physics3DConeTwistConstraint_setLimit : wrong number of arguments: 2, was expecting 3",
         false},
        {"d6.isLimited('abc')", "js_talvik2dx_physics3d_Physics3D6DofConstraint_isLimited : Error processing arguments",
         true},
    };
    expectFailures(failures);
}

TEST_F(Physics3DBindings, AnAgentWalksTheSceneNavMeshUnderItsCallback) {
    ASSERT_TRUE(core()->evalString(R"JS(
        var mesh = jsb.NavMesh.create(fixtures + '/navmesh/floor_pillar.bin', fixtures + '/navmesh/floor_pillar.gset');
        var running = director.getRunningScene();
        running.setNavMesh(mesh);
        var walker = new zq.Node(); walker.setPosition3D({x: -8, y: 0, z: -8});
        var agent = jsb.NavMeshAgent.create({radius: 0.5, height: 2, maxAcceleration: 20, maxSpeed: 4,
            collisionQueryRange: 6, pathOptimizationRange: 15, separationWeight: 2, updateFlags: 27,
            obstacleAvoidanceType: 3, queryFilterType: 0});
        walker.addComponent(agent);
        running.addChild(walker);
        var calls = [], selfSeen = true;
        agent.move({x: 8, y: 0, z: 8}, function (a, time) {
            selfSeen = selfSeen && this === agent && a === agent;
            calls.push(time);
        });
    )JS"));
    frames(40);
    const ResultCase cases[] = {
        {"running.getNavMesh() === mesh && mesh instanceof jsb.NavMesh", "true"},
        {"running.setPhysics3DDebugCamera(running.getDefaultCamera()); running.setNavMeshDebugCamera(null);"
         "running.setNavMeshDebugCamera(running.getDefaultCamera()); mesh.setDebugDrawEnable(true); 'set'",
         "set"},
        {"[calls.length > 10, selfSeen, calls[calls.length - 1] > calls[1]].join()", "true,true,true"},
        {"var p = walker.getPosition3D(); Math.hypot(p.x - 8, p.z - 8) < 1", "true"},
        // One argument drops the callback.
        {"var n = calls.length; agent.move({x: -8, y: 0, z: -8}); calls.length === n", "true"},
        {"[agent.getRadius(), agent.getMaxSpeed(), agent.getObstacleAvoidanceType(), agent.isOnOffMeshLink()].join()",
         "0.5,4,3,false"},
        {"agent.setObstacleAvoidanceType(258); agent.getObstacleAvoidanceType()", "2"},
        {"var link = agent.getCurrentOffMeshLinkData(); typeof link.startPosition.x + typeof link.endPosition.z",
         "numbernumber"},
        // Parameters read with ToNumber: absent floats are NaN, bytes keep their low 8 bits.
        {"var a2 = jsb.NavMeshAgent.create({radius: 0.5, updateFlags: 300, obstacleAvoidanceType: 7.9});"
         "[a2.getRadius(), a2.getHeight(), a2.getObstacleAvoidanceType()].join()",
         "0.5,NaN,7"},
        {"var ob = jsb.NavMeshObstacle.create(1, 2); mesh.addNavMeshObstacle(ob); mesh.removeNavMeshObstacle(ob);"
         "[ob.getRadius(), ob.getHeight(), ob.initWith(3, 4), ob.getRadius(), ob.getSyncFlag()].join()",
         "1,2,true,3,3"},
        {"String(jsb.NavMesh.create(fixtures + '/navmesh/none.bin', fixtures + '/navmesh/none.gset'))", "null"},
        // Made by scripts: nothing loaded, an agent on no mesh.
        {"var m0 = new jsb.NavMesh(); var a0 = new jsb.NavMeshAgent(); m0.addNavMeshAgent(a0); m0.update(0.1);"
         "m0.setDebugDrawEnable(true); m0.debugDraw(null); m0.removeNavMeshAgent(a0); a0.move({x: 1, y: 0, z: 1});"
         "var v = a0.getVelocity(); [v.x, m0.isDebugDrawEnabled(), a0.getSyncFlag()].join()",
         "0,true,3"},
    };
    expectResults(cases);
    const FailureCase failures[] = {
        {"agent.move()", "jsb_talvik2dx_navmesh_NavMeshAgent_move : wrong number of arguments: 0, was expecting 1 or 2",
         false},
        {"agent.move(1, 2, 3)",
         "jsb_talvik2dx_navmesh_NavMeshAgent_move : wrong number of arguments: 3, was expecting 1 or 2", false},
        {"agent.move('text')", "jsb_talvik2dx_navmesh_NavMeshAgent_move : Error processing arguments", true},
        {"jsb.NavMeshAgent.prototype.move.call({}, {x: 0, y: 0, z: 0})", "Invalid Native Object", true},
        {"jsb.NavMeshAgent.create(5)", "js_talvik2dx_navmesh_NavMeshAgent_create : Error processing arguments", true},
        {"mesh.removeNavMeshAgent(undefined)",
         "js_talvik2dx_navmesh_NavMesh_removeNavMeshAgent : Error processing arguments", true},
        {"mesh.addNavMeshAgent(null)", "js_talvik2dx_navmesh_NavMesh_addNavMeshAgent : Error processing arguments",
         true},
        {"mesh.removeNavMeshAgent({})", "Invalid Native Object", true},
        {"jsb.NavMesh.create('a')", "js_talvik2dx_navmesh_NavMesh_create : wrong number of arguments", false},
        {"agent.setMaxSpeed()",
         "js_talvik2dx_navmesh_NavMeshAgent_setMaxSpeed : wrong number of arguments: 0, was expecting 1", false},
        {"running.setPhysics3DDebugCamera(5)",
         "js_talvik2dx_Scene_setPhysics3DDebugCamera : Error processing arguments", true},
        {"running.setPhysics3DDebugCamera(null)",
         "js_talvik2dx_Scene_setPhysics3DDebugCamera : Error processing arguments", true},
        {"running.setNavMesh(5)", "js_talvik2dx_Scene_setNavMesh : Error processing arguments", true},
        {"running.setNavMesh({})", "Invalid Native Object", true},
    };
    expectFailures(failures);
    EXPECT_EQ(evalToString("running.setNavMesh(null); walker.removeFromParent(); String(running.getNavMesh())"),
              "null");
}

TEST_F(Physics3DBindings, EveryClassOfBothModulesAnswersItsManifest) {
    EXPECT_EQ(manifestSmoke(TALVIK_PHYSICS3D_MANIFEST, 300), "clean true");
    EXPECT_EQ(manifestSmoke(TALVIK_NAVMESH_MANIFEST, 60), "clean true");
}

} // namespace physics3d_bindings_test
