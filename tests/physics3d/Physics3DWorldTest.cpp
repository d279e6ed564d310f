#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletDynamicsCommon.h>

#include "BareWorld.h"
#include "physics3d-navigation/physics3d/Physics3DConstraint.h"
#include "physics3d-navigation/physics3d/Physics3DMath.h"
#include "physics3d-navigation/physics3d/Physics3DObject.h"
#include "physics3d-navigation/physics3d/Physics3DShape.h"
#include "physics3d-navigation/physics3d/Physics3DWorld.h"
#include "runtime/AutoreleasePool.h"

using namespace talvik2d;
using physics3dtest::BareWorld;

namespace {

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// A world of its own (retained) and bodies made on it; the pool is drained after each test.
class Physics3DWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Physics3DWorldDescription description;
        world = Physics3DWorld::create(&description);
        world->retain();
    }
    void TearDown() override {
        world->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    Physics3DRigidBody* body(Physics3DShape* shape, float mass, const Vec3& at, bool add = true) {
        Physics3DRigidBodyDescription description;
        description.mass = mass;
        description.shape = shape;
        description.originalTransform = translation(at.x, at.y, at.z);
        Physics3DRigidBody* made = Physics3DRigidBody::create(&description);
        if (add) world->addPhysics3DObject(made);
        return made;
    }
    Physics3DRigidBody* box(float mass, const Vec3& at, const Vec3& extent = Vec3(1, 1, 1)) {
        return body(Physics3DShape::createBox(extent), mass, at);
    }
    void frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) world->stepSimulate(dt);
    }
    static Vec3 position(Physics3DObject* object) {
        const Mat4 m = object->getWorldTransform();
        return Vec3(m.m[12], m.m[13], m.m[14]);
    }

    Physics3DWorld* world = nullptr;
};

TEST(Physics3DMathTest, ConversionsKeepColumnsRowsAndTranslation) {
    const btTransform identity = toBtTransform(Mat4::IDENTITY);
    EXPECT_TRUE(identity.getBasis() == btMatrix3x3::getIdentity());
    EXPECT_TRUE(identity.getOrigin() == btVector3(0, 0, 0));
    EXPECT_EQ(toMat4(identity), Mat4::IDENTITY);

    Mat4 turned;
    Mat4::createRotation(Vec3(0, 0, 1), 0.5f, &turned);
    turned.m[12] = 1;
    turned.m[13] = 2;
    turned.m[14] = 3;
    const btTransform t = toBtTransform(turned);
    EXPECT_TRUE(t.getOrigin() == btVector3(1, 2, 3));
    // Row 0 of the basis is the first element of each column.
    EXPECT_FLOAT_EQ(t.getBasis()[0][1], turned.m[4]);
    EXPECT_FLOAT_EQ(t.getBasis()[1][0], turned.m[1]);
    EXPECT_EQ(toMat4(t), turned);
    // A point goes through both the same way.
    Vec3 p;
    turned.transformPoint(Vec3(1, 0, 0), &p);
    const btVector3 q = t * btVector3(1, 0, 0);
    EXPECT_FLOAT_EQ(p.x, q.x());
    EXPECT_FLOAT_EQ(p.y, q.y());

    EXPECT_EQ(toBtVector3(Vec3(4, 5, 6)).w(), 0.0f);
    const btQuaternion rotation = toBtQuaternion(Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_FLOAT_EQ(rotation.z(), 0.3f);
    EXPECT_FLOAT_EQ(rotation.w(), 0.9f);
}

// ---- shapes

TEST_F(Physics3DWorldTest, EveryShapeKindMakesItsLibraryShape) {
    const Vec3 hull[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 triangle[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const unsigned char samples[9] = {};
    struct Case {
        const char* name;
        Physics3DShape* shape;
        Physics3DShapeType type;
        int bulletType;
    };
    const Case cases[] = {
        {"box", Physics3DShape::createBox(Vec3(2, 4, 6)), Physics3DShapeType::SHAPE_BOX, BOX_SHAPE_PROXYTYPE},
        {"sphere", Physics3DShape::createSphere(1.5f), Physics3DShapeType::SHAPE_SPHERE, SPHERE_SHAPE_PROXYTYPE},
        {"cylinder", Physics3DShape::createCylinder(2, 4), Physics3DShapeType::SHAPE_CYLINDER,
         CYLINDER_SHAPE_PROXYTYPE},
        {"capsule", Physics3DShape::createCapsule(0.5f, 2), Physics3DShapeType::SHAPE_CAPSULE, CAPSULE_SHAPE_PROXYTYPE},
        {"hull", Physics3DShape::createConvexHull(hull, 4), Physics3DShapeType::SHAPE_CONVEX_HULL,
         CONVEX_HULL_SHAPE_PROXYTYPE},
        {"mesh", Physics3DShape::createMesh(triangle, 1), Physics3DShapeType::SHAPE_TRIANGLE_MESH,
         TRIANGLE_MESH_SHAPE_PROXYTYPE},
        {"heightfield", Physics3DShape::createHeightfield(3, 3, samples, 1, 0, 1, false, false),
         Physics3DShapeType::SHAPE_HEIGHTFIELD, TERRAIN_SHAPE_PROXYTYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.shape, nullptr);
        EXPECT_EQ(c.shape->getShapeType(), c.type);
        ASSERT_NE(c.shape->getbtShape(), nullptr);
        EXPECT_EQ(c.shape->getbtShape()->getShapeType(), c.bulletType);
    }
    EXPECT_EQ(static_cast<int>(cases[5].shape->getShapeType()), 6);
    EXPECT_EQ(static_cast<int>(cases[6].shape->getShapeType()), 7);
    // No triangles, or a corner that is no number, makes no mesh (the library's tree build crashed on them).
    const Vec3 broken[3] = {Vec3(0, 0, 0), Vec3(std::nanf(""), 0, 0), Vec3(0, 0, 1)};
    EXPECT_EQ(Physics3DShape::createMesh(nullptr, 0), nullptr);
    EXPECT_EQ(Physics3DShape::createMesh(triangle, 0), nullptr);
    EXPECT_EQ(Physics3DShape::createMesh(triangle, -4), nullptr);
    EXPECT_EQ(Physics3DShape::createMesh(broken, 1), nullptr);

    auto* boxShape = static_cast<btBoxShape*>(cases[0].shape->getbtShape());
    EXPECT_TRUE(boxShape->getHalfExtentsWithMargin() == btVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(cases[1].shape->getbtShape())->getRadius(), 1.5f);
    // The radius argument spans the cylinder: radius 2 and height 4 give radius 1, half height 2.
    auto* cylinder = static_cast<btCylinderShape*>(cases[2].shape->getbtShape());
    EXPECT_FLOAT_EQ(cylinder->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(cylinder->getHalfExtentsWithMargin().y(), 2.0f);
    auto* capsule = static_cast<btCapsuleShape*>(cases[3].shape->getbtShape());
    EXPECT_FLOAT_EQ(capsule->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(capsule->getHalfHeight(), 1.0f);
    EXPECT_EQ(static_cast<btConvexHullShape*>(cases[4].shape->getbtShape())->getNumPoints(), 4);
    EXPECT_EQ(Physics3DShape().getShapeType(), Physics3DShapeType::SHAPE_NONE);
}

TEST_F(Physics3DWorldTest, AHeightFieldKeepsItsOwnCopyOfTheSamples) {
    for (bool floats : {false, true}) {
        SCOPED_TRACE(floats ? "float samples" : "byte samples");
        unsigned char bytes[9];
        float heights[9];
        for (int i = 0; i < 9; ++i) {
            bytes[i] = 2;
            heights[i] = 2.0f;
        }
        const void* data = floats ? static_cast<const void*>(heights) : bytes;
        // Heights 0..4, centred by the library at 2: samples of 2 lie at y = 0.
        Physics3DShape* field = Physics3DShape::createHeightfield(3, 3, data, 1.0f, 0.0f, 4.0f, floats, false);
        Physics3DRigidBody* ground = body(field, 0, Vec3());
        for (int i = 0; i < 9; ++i) {
            bytes[i] = 4;
            heights[i] = 4.0f;
        }
        Physics3DRayHit hit;
        ASSERT_TRUE(world->rayCast(Vec3(0.2f, 10, 0.3f), Vec3(0.2f, -10, 0.3f), &hit));
        EXPECT_EQ(hit.hitObj, ground);
        EXPECT_NEAR(hit.hitPosition.y, 0.0f, 1e-4f);
        world->removePhysics3DObject(ground);
    }
}

TEST_F(Physics3DWorldTest, ARayFindsTheLastTriangleOfALargeMesh) {
    // 200 x 120 quads, two triangles each: 48,000 triangles and 144,000 vertices, past 16-bit indices.
    const int columns = 200, rows = 120;
    std::vector<Vec3> triangles;
    triangles.reserve(static_cast<size_t>(columns) * rows * 6);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float x = static_cast<float>(c), z = static_cast<float>(r);
            // The very last quad stands one unit higher.
            const float y = (r == rows - 1 && c == columns - 1) ? 1.0f : 0.0f;
            triangles.insert(triangles.end(), {Vec3(x, y, z), Vec3(x, y, z + 1), Vec3(x + 1, y, z + 1)});
            triangles.insert(triangles.end(), {Vec3(x, y, z), Vec3(x + 1, y, z + 1), Vec3(x + 1, y, z)});
        }
    }
    Physics3DShape* mesh = Physics3DShape::createMesh(triangles.data(), static_cast<int>(triangles.size() / 3));
    Physics3DRigidBody* ground = body(mesh, 0, Vec3());
    Physics3DRayHit hit;
    ASSERT_TRUE(world->rayCast(Vec3(199.7f, 5, 119.2f), Vec3(199.7f, -5, 119.2f), &hit));
    EXPECT_EQ(hit.hitObj, ground);
    EXPECT_NEAR(hit.hitPosition.y, 1.0f, 1e-4f);
    ASSERT_TRUE(world->rayCast(Vec3(10.5f, 5, 10.5f), Vec3(10.5f, -5, 10.5f), &hit));
    EXPECT_NEAR(hit.hitPosition.y, 0.0f, 1e-4f);
}

TEST_F(Physics3DWorldTest, AShapeSharedByTwoBodiesLivesUntilBothLetGo) {
    Physics3DShape* shape = Physics3DShape::createSphere(1);
    shape->retain();
    Physics3DRigidBody* a = body(shape, 1, Vec3(), false);
    Physics3DRigidBody* b = body(shape, 1, Vec3(), false);
    a->retain();
    b->retain();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(shape->getReferenceCount(), 3u);
    a->release();
    EXPECT_EQ(shape->getReferenceCount(), 2u);
    b->release();
    EXPECT_EQ(shape->getReferenceCount(), 1u);
    shape->release();
}

// ---- rigid bodies

TEST_F(Physics3DWorldTest, InertiaComesFromTheShapeUnlessTheBodyIsStatic) {
    Physics3DRigidBodyDescription description;
    description.shape = Physics3DShape::createBox(Vec3(1, 2, 3));
    description.localInertia = Vec3(7, 8, 9);
    Physics3DRigidBody* fixed = Physics3DRigidBody::create(&description);
    EXPECT_TRUE(fixed->getRigidBody()->isStaticObject());
    EXPECT_EQ(fixed->getInvMass(), 0.0f);
    description.mass = 2;
    Physics3DRigidBody* moving = Physics3DRigidBody::create(&description);
    btVector3 expected;
    description.shape->getbtShape()->calculateLocalInertia(2, expected);
    const Vec3 inverse = moving->getInvInertiaDiagLocal();
    EXPECT_FLOAT_EQ(inverse.x, 1.0f / expected.x());
    EXPECT_FLOAT_EQ(inverse.z, 1.0f / expected.z());
    EXPECT_FLOAT_EQ(moving->getInvMass(), 0.5f);
    EXPECT_EQ(moving->getObjType(), Physics3DObjectType::OBJECT_RIGID_BODY);
    // Construction defaults of the library.
    EXPECT_FLOAT_EQ(moving->getFriction(), 0.5f);
    EXPECT_FLOAT_EQ(moving->getRestitution(), 0.0f);

    description.shape = nullptr;
    EXPECT_EQ(Physics3DRigidBody::create(&description), nullptr);
    Physics3DRigidBody bare;
    EXPECT_FALSE(bare.isKinematic());
    EXPECT_EQ(bare.getLinearVelocity(), Vec3());
    bare.setLinearVelocity(Vec3(1, 2, 3)); // ignored, not a crash
    bare.retain();
}

TEST_F(Physics3DWorldTest, SleepAndKinematicStatesFollowTheLibrary) {
    Physics3DRigidBodyDescription description;
    description.mass = 1;
    description.shape = Physics3DShape::createSphere(1);
    description.disableSleep = true;
    Physics3DRigidBody* awake = Physics3DRigidBody::create(&description);
    EXPECT_EQ(awake->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);
    awake->setActive(false);
    EXPECT_EQ(awake->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);

    description.disableSleep = false;
    Physics3DRigidBody* plain = Physics3DRigidBody::create(&description);
    plain->setActive(false);
    EXPECT_EQ(plain->getRigidBody()->getActivationState(), WANTS_DEACTIVATION);
    plain->setKinematic(true);
    EXPECT_TRUE(plain->isKinematic());
    EXPECT_EQ(plain->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);
    plain->setKinematic(false);
    EXPECT_FALSE(plain->isKinematic());
    EXPECT_EQ(plain->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);

    plain->setMask(0x0F);
    EXPECT_EQ(plain->getMask(), 0x0Fu);
    plain->setDamping(0.25f, 0.5f);
    EXPECT_FLOAT_EQ(plain->getLinearDamping(), 0.25f);
    EXPECT_FLOAT_EQ(plain->getAngularDamping(), 0.5f);
    plain->setAngularFactor(0.5f);
    EXPECT_EQ(plain->getAngularFactor(), Vec3(0.5f, 0.5f, 0.5f));
}

// ---- the world's step

TEST_F(Physics3DWorldTest, ABoxFallsOntoABoxAsInABareWorldAndRestsThere) {
    box(0, Vec3(0, 0, 0), Vec3(4, 1, 4));
    Physics3DRigidBody* falling = box(1, Vec3(0.1f, 3, 0), Vec3(1, 1, 1));
    BareWorld bare;
    bare.box(0, btVector3(0, 0, 0), btVector3(2, 0.5f, 2));
    btRigidBody* reference = bare.box(1, btVector3(0.1f, 3, 0), btVector3(0.5f, 0.5f, 0.5f));
    // Uneven frames: the fixed sub-steps carry the remainders the same way in both.
    const float deltas[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.01f, 0.05f, 0.1f};
    for (int frame = 0; frame < 240; ++frame) {
        const float dt = deltas[frame % 5];
        world->stepSimulate(dt);
        bare.world.stepSimulation(dt, 3, 1.0f / 60.0f);
        const btVector3& expected = reference->getWorldTransform().getOrigin();
        const Vec3 actual = position(falling);
        ASSERT_EQ(actual.x, expected.x()) << "frame " << frame;
        ASSERT_EQ(actual.y, expected.y()) << "frame " << frame;
        ASSERT_EQ(actual.z, expected.z()) << "frame " << frame;
    }
    // At rest on the top face (y = 0.5) with its half height above it.
    EXPECT_NEAR(position(falling).y, 1.0f, 0.02f);
    EXPECT_NEAR(falling->getLinearVelocity().length(), 0.0f, 0.05f);
}

int g_ticks = 0;
void countTick(btDynamicsWorld*, btScalar) { ++g_ticks; }

TEST_F(Physics3DWorldTest, ALongFrameRunsAtMostThreeFixedSubSteps) {
    world->setGravity(Vec3(0, 0, 0));
    EXPECT_EQ(world->getGravity(), Vec3(0, 0, 0));
    Physics3DRigidBody* moving = box(1, Vec3(), Vec3(1, 1, 1));
    moving->setLinearVelocity(Vec3(6, 0, 0));
    moving->setActive(true);
    world->getDynamicsWorld()->setInternalTickCallback(countTick);
    g_ticks = 0;
    world->stepSimulate(0.1f);
    EXPECT_EQ(g_ticks, 3);
    // Three sixtieths of the way, the rest of the frame dropped.
    EXPECT_NEAR(position(moving).x, 6.0f * 3.0f / 60.0f, 1e-5f);
    g_ticks = 0;
    world->stepSimulate(0.01f); // less than a sub-step: carried over
    EXPECT_EQ(g_ticks, 0);
    world->stepSimulate(0.01f);
    EXPECT_EQ(g_ticks, 1);
}

TEST_F(Physics3DWorldTest, AddingTwiceListsOnceAndRemovingAnUnlistedObjectIsIgnored) {
    Physics3DRigidBody* one = box(1, Vec3());
    world->addPhysics3DObject(one);
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), 1);
    Physics3DRigidBody* loose = body(Physics3DShape::createSphere(1), 1, Vec3(), false);
    world->removePhysics3DObject(loose);
    EXPECT_EQ(world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(world->getPhysicsObject(one->getRigidBody()), one);
    EXPECT_EQ(world->getPhysicsObject(loose->getRigidBody()), nullptr);
    world->removeAllPhysics3DObjects();
    EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), 0);
    world->stepSimulate(1.0f / 60.0f); // an empty world still steps
}

// ---- collisions

TEST_F(Physics3DWorldTest, ContactCallbacksReceiveTheManifoldPair) {
    Physics3DRigidBody* ground = box(0, Vec3(0, 0, 0), Vec3(10, 1, 10));
    Physics3DRigidBody* falling = box(1, Vec3(0, 1.2f, 0));
    std::vector<Physics3DCollisionInfo> seen;
    falling->setCollisionCallback([&](const Physics3DCollisionInfo& info) { seen.push_back(info); });
    frames(30);
    ASSERT_FALSE(seen.empty());
    const Physics3DCollisionInfo& info = seen.back();
    // The pair in the manifold's order, only the one with a callback called.
    const bool groundFirst = info.objA == ground;
    EXPECT_EQ(groundFirst ? info.objB : info.objA, falling);
    ASSERT_FALSE(info.collisionPointList.empty());
    const Physics3DContactPoint& point = info.collisionPointList.front();
    EXPECT_NEAR(std::fabs(point.worldNormalOnB.y), 1.0f, 1e-3f);
    EXPECT_NEAR(point.worldPositionOnA.y, 0.5f, 0.05f);
    EXPECT_NEAR(point.worldPositionOnB.y, 0.5f, 0.05f);
}

TEST_F(Physics3DWorldTest, ACallbackSetOnAListedObjectTakesEffectAtOnce) {
    box(0, Vec3(0, 0, 0), Vec3(10, 1, 10));
    Physics3DRigidBody* falling = box(1, Vec3(0, 1.2f, 0));
    frames(30);
    EXPECT_FALSE(world->needCollisionChecking());
    int calls = 0;
    falling->setCollisionCallback([&](const Physics3DCollisionInfo&) { ++calls; });
    EXPECT_TRUE(world->needCollisionChecking());
    frames(2);
    EXPECT_GT(calls, 0);
}

TEST_F(Physics3DWorldTest, ACallbackMayEmptyTheWorldWhileTheReportRuns) {
    Physics3DRigidBody* ground = box(0, Vec3(0, 0, 0), Vec3(10, 1, 10));
    std::vector<Physics3DRigidBody*> boxes;
    for (int i = 0; i < 4; ++i) boxes.push_back(box(1, Vec3(static_cast<float>(i * 2 - 3), 1.2f, 0)));
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the world holds them alone now
    int calls = 0;
    auto emptyWorld = [&](const Physics3DCollisionInfo& info) {
        ++calls;
        // Both objects stay readable while the report runs.
        EXPECT_NE(info.objA->getObjType(), Physics3DObjectType::OBJECT_NONE);
        world->removeAllPhysics3DObjects();
    };
    ground->setCollisionCallback(emptyWorld);
    frames(30);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(world->getPhysicsObjects().empty());
}

// ---- rays

TEST_F(Physics3DWorldTest, RaysHitTheClosestObjectAndMissEmptySpace) {
    Physics3DRigidBody* low = box(0, Vec3(0, 0, 0));
    Physics3DRigidBody* high = box(0, Vec3(0, 3, 0));
    Physics3DRayHit hit;
    ASSERT_TRUE(world->rayCast(Vec3(0, 10, 0), Vec3(0, -10, 0), &hit));
    EXPECT_EQ(hit.hitObj, high);
    EXPECT_NEAR(hit.hitPosition.y, 3.5f, 1e-4f);
    EXPECT_NEAR(hit.hitNormal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(world->rayCast(Vec3(0, -10, 0), Vec3(0, 10, 0), &hit));
    EXPECT_EQ(hit.hitObj, low);
    EXPECT_NEAR(hit.hitNormal.y, -1.0f, 1e-4f);

    hit.hitPosition = Vec3(7, 7, 7);
    EXPECT_FALSE(world->rayCast(Vec3(5, 10, 0), Vec3(5, -10, 0), &hit));
    EXPECT_EQ(hit.hitObj, nullptr);
    EXPECT_EQ(hit.hitPosition, Vec3(7, 7, 7)) << "a miss leaves the caller's values";
    hit.hitObj = low;
    EXPECT_FALSE(world->rayCast(Vec3(0, 10, 0), Vec3(0, 10, 0), &hit));
    EXPECT_EQ(hit.hitObj, nullptr);
}

// ---- constraints

TEST_F(Physics3DWorldTest, EveryConstraintFactoryJoinsItsBodies) {
    Physics3DRigidBody* a = box(1, Vec3(0, 0, 0));
    Physics3DRigidBody* b = box(1, Vec3(2, 0, 0));
    const Mat4 frame = translation(1, 0, 0);
    struct Case {
        const char* name;
        Physics3DConstraint* constraint;
        Physics3DConstraintType type;
        Physics3DRigidBody* bodyA;
        Physics3DRigidBody* bodyB;
    };
    using Type = Physics3DConstraintType;
    const Case cases[] = {
        {"point one", Physics3DPointToPointConstraint::create(a, Vec3(1, 0, 0)), Type::CONSTRAINT_POINT_TO_POINT, a,
         nullptr},
        {"point two", Physics3DPointToPointConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0)),
         Type::CONSTRAINT_POINT_TO_POINT, a, b},
        {"hinge frame", Physics3DHingeConstraint::create(a, frame), Type::CONSTRAINT_HINGE, a, nullptr},
        {"hinge pivot", Physics3DHingeConstraint::create(a, Vec3(1, 0, 0), Vec3(0, 0, 1)), Type::CONSTRAINT_HINGE, a,
         nullptr},
        {"hinge two pivots",
         Physics3DHingeConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 1)),
         Type::CONSTRAINT_HINGE, a, b},
        {"hinge two frames", Physics3DHingeConstraint::create(a, b, frame, frame), Type::CONSTRAINT_HINGE, a, b},
        {"slider", Physics3DSliderConstraint::create(a, b, frame, frame, true), Type::CONSTRAINT_SLIDER, a, b},
        {"cone one", Physics3DConeTwistConstraint::create(a, frame), Type::CONSTRAINT_CONE_TWIST, a, nullptr},
        {"cone two", Physics3DConeTwistConstraint::create(a, b, frame, frame), Type::CONSTRAINT_CONE_TWIST, a, b},
        {"six-dof one", Physics3D6DofConstraint::create(b, frame, true), Type::CONSTRAINT_SIX_DOF, nullptr, b},
        {"six-dof two", Physics3D6DofConstraint::create(a, b, frame, frame, true), Type::CONSTRAINT_SIX_DOF, a, b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.constraint, nullptr);
        EXPECT_EQ(c.constraint->getConstraintType(), c.type);
        EXPECT_EQ(c.constraint->getBodyA(), c.bodyA);
        EXPECT_EQ(c.constraint->getBodyB(), c.bodyB);
        ASSERT_NE(c.constraint->getbtContraint(), nullptr);
        world->addPhysics3DConstraint(c.constraint);
        EXPECT_EQ(world->getDynamicsWorld()->getNumConstraints(), 1);
        EXPECT_EQ(a->getConstraintCount(), c.bodyA == a ? 1u : 0u);
        EXPECT_EQ(b->getConstraintCount(), c.bodyB == b ? 1u : 0u);
        frames(2);
        world->removePhysics3DConstraint(c.constraint);
        EXPECT_EQ(world->getDynamicsWorld()->getNumConstraints(), 0);
        EXPECT_EQ(a->getConstraintCount() + b->getConstraintCount(), 0u);
    }
    // Bodies that are needed and missing give no constraint.
    EXPECT_EQ(Physics3DSliderConstraint::create(a, nullptr, frame, frame, true), nullptr);
    EXPECT_EQ(Physics3DHingeConstraint::create(nullptr, frame), nullptr);
}

TEST_F(Physics3DWorldTest, ConstraintSettingsReachTheLibrary) {
    Physics3DRigidBody* a = box(1, Vec3(0, 0, 0));
    Physics3DRigidBody* b = box(1, Vec3(2, 0, 0));
    Physics3D6DofConstraint* sixDof = Physics3D6DofConstraint::create(a, b, Mat4(), Mat4(), true);
    sixDof->setAngularLowerLimit(Vec3(4, 0, -4));
    const Vec3 lower = sixDof->getAngularLowerLimit();
    EXPECT_NEAR(lower.x, 4.0f - 2.0f * static_cast<float>(M_PI), 1e-4f);
    EXPECT_NEAR(lower.z, -4.0f + 2.0f * static_cast<float>(M_PI), 1e-4f);
    sixDof->setLinearLowerLimit(Vec3(-1, 0, 0));
    sixDof->setLinearUpperLimit(Vec3(1, 0, 0));
    EXPECT_TRUE(sixDof->isLimited(0));
    EXPECT_FALSE(sixDof->isLimited(6));
    EXPECT_FALSE(sixDof->isLimited(-1));

    Physics3DSliderConstraint* slider = Physics3DSliderConstraint::create(a, b, Mat4(), Mat4(), false);
    slider->setUpperAngLimit(4.0f);
    EXPECT_NEAR(slider->getUpperAngLimit(), 4.0f - 2.0f * static_cast<float>(M_PI), 1e-4f);
    slider->setDampingOrthoLin(0.25f);
    EXPECT_FLOAT_EQ(slider->getDampingOrthoLin(), 0.25f);
    EXPECT_FALSE(slider->getUseLinearReferenceFrameA());

    Physics3DConeTwistConstraint* cone = Physics3DConeTwistConstraint::create(a, Mat4());
    cone->setLimit(0.5f, 0.25f, 0.125f);
    EXPECT_FLOAT_EQ(cone->getSwingSpan1(), 0.5f);
    EXPECT_FLOAT_EQ(cone->getTwistSpan(), 0.125f);
    cone->setFixThresh(0.75f);
    EXPECT_FLOAT_EQ(cone->getFixThresh(), 0.75f);

    Physics3DConstraint* base = cone;
    base->setBreakingImpulse(12.0f);
    EXPECT_FLOAT_EQ(base->getBreakingImpulse(), 12.0f);
    base->setEnabled(false);
    EXPECT_FALSE(base->isEnabled());
    base->setOverrideNumSolverIterations(7);
    EXPECT_EQ(base->getOverrideNumSolverIterations(), 7);
    // The solver runs the largest override for every constraint at each step: counts past the limit are
    // refused, negative ones (no override) taken.
    const struct {
        int asked;
        int kept;
    } overrides[] = {{2147483647, 7}, {1001, 7}, {1000, 1000}, {-1, -1}, {-2147483647 - 1, -2147483647 - 1}, {3, 3}};
    for (const auto& o : overrides) {
        base->setOverrideNumSolverIterations(o.asked);
        EXPECT_EQ(base->getOverrideNumSolverIterations(), o.kept) << o.asked;
    }
}

TEST_F(Physics3DWorldTest, AHingeLimitHoldsOverManySteps) {
    Physics3DRigidBody* door = box(1, Vec3(1, 0, 0), Vec3(2, 0.2f, 0.2f));
    // Hinged at its left end about z: gravity swings it down, the limit stops it half a radian away.
    Physics3DHingeConstraint* hinge = Physics3DHingeConstraint::create(door, Vec3(-1, 0, 0), Vec3(0, 0, 1));
    hinge->setLimit(-0.5f, 0.5f);
    EXPECT_FLOAT_EQ(hinge->getLowerLimit(), -0.5f);
    world->addPhysics3DConstraint(hinge);
    float widest = 0.0f;
    for (int i = 0; i < 600; ++i) {
        world->stepSimulate(1.0f / 60.0f);
        widest = std::max(widest, std::fabs(hinge->getHingeAngle()));
    }
    EXPECT_LT(widest, 0.5f + 0.05f);
    EXPECT_NEAR(std::fabs(hinge->getHingeAngle()), 0.5f, 0.05f);
    // The free end hangs below the pivot, as far as the limit lets it.
    EXPECT_NEAR(position(door).y, -std::sin(0.5f) * 1.0f, 0.05f);
}

TEST_F(Physics3DWorldTest, AConstraintFreedByItsBodiesLeavesTheSimulation) {
    Physics3DRigidBody* a = box(1, Vec3(0, 0, 0));
    Physics3DRigidBody* b = box(1, Vec3(2, 0, 0));
    world->addPhysics3DConstraint(Physics3DPointToPointConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0)));
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); // the bodies hold it alone
    ASSERT_EQ(world->getDynamicsWorld()->getNumConstraints(), 1);
    a->removeConstraint(0u);
    b->removeConstraint(0u);
    EXPECT_EQ(world->getDynamicsWorld()->getNumConstraints(), 0);
    frames(5);
    a->removeConstraint(3u); // past the end: ignored
    EXPECT_EQ(a->getConstraint(0), nullptr);
}

TEST_F(Physics3DWorldTest, RemovingAllConstraintsEmptiesEveryBodysList) {
    Physics3DRigidBody* a = box(1, Vec3(0, 0, 0));
    Physics3DRigidBody* b = box(1, Vec3(2, 0, 0));
    Physics3DConstraint* shared = Physics3DPointToPointConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
    shared->retain();
    world->addPhysics3DConstraint(shared);
    world->addPhysics3DConstraint(Physics3DHingeConstraint::create(a, Mat4()));
    EXPECT_EQ(shared->getReferenceCount(), 4u); // ours, the pool's, two bodies'
    world->removeAllPhysics3DConstraints();
    EXPECT_EQ(a->getConstraintCount() + b->getConstraintCount(), 0u);
    EXPECT_EQ(world->getDynamicsWorld()->getNumConstraints(), 0);
    EXPECT_EQ(shared->getReferenceCount(), 2u);
    shared->release();
}

TEST(Physics3DWorldLifeTest, ObjectsAndConstraintsOutlivingTheirWorldForgetIt) {
    Physics3DWorldDescription description;
    Physics3DWorld* world = Physics3DWorld::create(&description);
    world->retain();
    Physics3DRigidBodyDescription info;
    info.mass = 1;
    info.shape = Physics3DShape::createSphere(1);
    Physics3DRigidBody* body = Physics3DRigidBody::create(&info);
    Physics3DRigidBody* other = Physics3DRigidBody::create(&info);
    body->retain();
    other->retain();
    body->setPhysicsWorld(world);
    world->addPhysics3DObject(body);
    world->addPhysics3DObject(other);
    Physics3DConstraint* joint = Physics3DPointToPointConstraint::create(body, other, Vec3(), Vec3());
    joint->retain();
    world->addPhysics3DConstraint(joint);
    // A body removed keeps naming its world; its constraint stays simulated.
    world->removePhysics3DObject(other);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    world->release(); // the world goes first
    EXPECT_EQ(body->getPhysicsWorld(), nullptr);
    other->removeConstraint(joint);
    joint->release();
    body->release();
    other->release();
}

} // namespace
