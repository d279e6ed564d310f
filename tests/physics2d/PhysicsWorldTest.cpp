#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "physics2d/Physics2DJointBase.h"
#include "physics2d/Physics2DShapeBase.h"
#include "physics2d/PhysicsBody.h"
#include "physics2d/PhysicsContact.h"
#include "physics2d/PhysicsWorld.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

// A scene made with physics, its world, and nodes carrying bodies.
class PhysicsWorldTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        PhysicsWorld::installSceneFactory();
        // No 3D factory: initWithPhysics answers false but the scene keeps its 2D world.
        scene = Scene::create();
        scene->initWithPhysics();
        scene->retain();
        world = dynamic_cast<PhysicsWorld*>(scene->getPhysicsWorld());
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override {
        if (listener) director->getEventDispatcher()->removeEventListener(listener);
        scene->release();
        Scene::setPhysicsWorldFactory(nullptr);
        testkit::DirectorTest::TearDown();
    }
    // A node at (x, y) with a dynamic body of mass 1 and moment 1 and a circle of the radius.
    PhysicsBody* ball(float x, float y, float radius = 5.0f) {
        Node* node = Node::create();
        node->setPosition(x, y);
        PhysicsBody* body = PhysicsBody::create(1.0f, 1.0f);
        Physics2DShapeBase* shape = Physics2DShapeBase::createCircle(body, radius);
        shape->setContactTestBitmask(0xFFFFFFFF);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return body;
    }
    // A static node at the origin with a segment along y = 0.
    PhysicsBody* ground() {
        Node* node = Node::create();
        PhysicsBody* body = PhysicsBody::createStatic();
        Physics2DShapeBase* shape = Physics2DShapeBase::createSegment(body, Vec2(-200, 0), Vec2(200, 0), 0.0f);
        shape->setContactTestBitmask(0xFFFFFFFF);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return body;
    }
    void listen(std::function<void(PhysicsContact&)> onContact) {
        listener = director->getEventDispatcher()->addCustomEventListener(
            "PhysicsContactEvent",
            [onContact](EventCustom* event) { onContact(*static_cast<PhysicsContact*>(event)); });
    }
    void steps(int count, float delta = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) world->update(delta, false);
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
    EventListenerCustom* listener = nullptr;
};

TEST_F(PhysicsWorldTest, TheSceneMakesAWorldWithGravityAndAnEmptySpace) {
    ASSERT_NE(world->getSpace(), nullptr);
    cpVect g = cpSpaceGetGravity(world->getSpace());
    EXPECT_EQ(g.x, 0.0);
    EXPECT_EQ(g.y, -98.0);
    EXPECT_EQ(world->getScene(), scene);
    EXPECT_TRUE(world->isAutoStep());
    // An empty world steps and draws nothing.
    steps(3);
    EXPECT_EQ(world->getDebugDrawNode(), nullptr);
}

// The library integrates positions with the old velocity and then velocities: after N steps of h from rest,
// y = y0 + g h^2 N(N-1)/2 and v = g h N. With h = 1/64 every value below is exact in single precision.
TEST_F(PhysicsWorldTest, ABodyFallsByTheLibrarysIntegrationThroughTheWorld) {
    PhysicsBody* body = ball(10.0f, 1000.0f);
    world->addBody(body);
    const double h = 1.0 / 64.0;
    for (int n = 1; n <= 12; ++n) {
        world->update(static_cast<float>(h), false);
        const double expectedY = 1000.0 + -98.0 * h * h * n * (n - 1) / 2.0;
        SCOPED_TRACE(n);
        EXPECT_EQ(cpBodyGetPosition(body->getCPBody()).y, expectedY);
        EXPECT_EQ(cpBodyGetVelocity(body->getCPBody()).y, -98.0 * h * n);
        EXPECT_EQ(body->getOwner()->getPositionY(), static_cast<float>(expectedY));
        EXPECT_EQ(body->getOwner()->getPositionX(), 10.0f);
    }
}

// Between steps a node that nobody touched leaves its body's numbers alone (the library's doubles, not the
// node's floats); a node moved by the game moves its body before the next step.
TEST_F(PhysicsWorldTest, OnlyANodeMovedBetweenStepsMovesItsBody) {
    PhysicsBody* body = ball(10.0f, 1000.0f);
    world->addBody(body);
    const double h = 1.0f / 60.0f;
    double y = 1000.0;
    double v = 0.0;
    for (int n = 1; n <= 20; ++n) {
        world->update(static_cast<float>(h), false);
        // The library's own order: the position with the old velocity, then the velocity.
        y = y + v * h;
        v = v * 1.0 + -98.0 * h;
        SCOPED_TRACE(n);
        ASSERT_EQ(cpBodyGetPosition(body->getCPBody()).y, y);
        EXPECT_EQ(body->getOwner()->getPositionY(), static_cast<float>(y));
    }
    body->getOwner()->setPosition(200.0f, 500.0f);
    world->update(static_cast<float>(h), false);
    EXPECT_EQ(cpBodyGetPosition(body->getCPBody()).x, 200.0);
    EXPECT_EQ(cpBodyGetPosition(body->getCPBody()).y, 500.0 + v * h);
    body->getOwner()->setRotation(90.0f);
    world->update(static_cast<float>(h), false);
    EXPECT_NEAR(cpBodyGetAngle(body->getCPBody()), -M_PI / 2, 1e-6);
}

TEST_F(PhysicsWorldTest, ADeltaBelowEpsilonAppliesPendingBodiesButNeitherStepsNorMovesNodes) {
    PhysicsBody* body = ball(30.0f, 40.0f);
    world->addBody(body);
    world->setDebugDrawMask(1);
    EXPECT_TRUE(world->isBodyWaitingToBeAdded(body));
    world->update(1e-8f, false);
    EXPECT_FALSE(world->isBodyWaitingToBeAdded(body));
    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), body->getCPBody()));
    // The before-step walk placed the body at its node; no step ran and nothing was drawn.
    EXPECT_EQ(cpBodyGetPosition(body->getCPBody()).y, 40.0);
    EXPECT_EQ(cpSpaceGetCurrentTimeStep(world->getSpace()), 0.0);
    EXPECT_EQ(world->getDebugDrawNode(), nullptr);
    // A library move without a step does not reach the node.
    cpBodySetPosition(body->getCPBody(), cpv(30, 90));
    world->update(0.0f, false);
    EXPECT_EQ(body->getOwner()->getPositionY(), 40.0f);
}

struct SteppingCase {
    const char* name;
    int updateRate;
    int substeps;
    int fixedRate;
    float speed;
    std::vector<float> deltas;
    double steppedTime; // the sum of the steps' times, read from the velocity under gravity
    double lastStep;    // the time of the last step, 0 when none ran
    float leftOver;     // the accumulated time kept for the next update
};

class PhysicsWorldSteppingTest : public PhysicsWorldTest, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(PhysicsWorldSteppingTest, CountedAndFixedRateModesStepByTheirRules) {
    const SteppingCase& c = GetParam();
    PhysicsBody* body = ball(0.0f, 0.0f);
    world->addBody(body);
    world->setUpdateRate(c.updateRate);
    world->setSubsteps(c.substeps);
    world->setFixedUpdateRate(c.fixedRate);
    world->setSpeed(c.speed);
    for (float delta : c.deltas) world->update(delta, false);
    // Steps are single-precision times.
    EXPECT_NEAR(cpBodyGetVelocity(body->getCPBody()).y, -98.0 * c.steppedTime, 1e-5);
    EXPECT_NEAR(cpSpaceGetCurrentTimeStep(world->getSpace()), c.lastStep, 1e-7);
    EXPECT_NEAR(world->getUpdateTime(), c.leftOver, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PhysicsWorldSteppingTest,
    ::testing::Values(
        SteppingCase{"EveryUpdateOnce", 1, 1, 0, 1.0f, {0.0625f}, 0.0625, 0.0625, 0.0f},
        SteppingCase{"SpeedScalesTheStep", 1, 1, 0, 2.0f, {0.0625f}, 0.125, 0.125, 0.0f},
        SteppingCase{"SecondUpdateOnly", 2, 1, 0, 1.0f, {0.0625f}, 0.0, 0.0, 0.0625f},
        SteppingCase{"AccumulatedTimeInOneStep", 2, 1, 0, 1.0f, {0.0625f, 0.0625f}, 0.125, 0.125, 0.0f},
        SteppingCase{"SubstepsSplitTheTime", 1, 4, 0, 1.0f, {0.0625f}, 0.0625, 0.015625, 0.0f},
        SteppingCase{"NoSubstepsNoStep", 1, 0, 0, 1.0f, {0.0625f}, 0.0, 0.0, 0.0f},
        SteppingCase{
            "FixedRateTwoStepsAndARest", 1, 1, 60, 1.0f, {0.04f}, 2.0 / 60.0, 1.0 / 60.0, 0.04f - 2.0f / 60.0f},
        SteppingCase{"FixedRateEqualTimeWaits", 1, 1, 64, 1.0f, {0.015625f}, 0.0, 0.0, 0.015625f},
        SteppingCase{"FixedRateHonoursSpeed", 1, 1, 64, 0.5f, {0.03125f, 0.0001f}, 2.0 / 128.0, 1.0 / 128.0, 0.0001f}),
    [](const ::testing::TestParamInfo<SteppingCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldTest, UserCallsStepOnceByTheirDelta) {
    PhysicsBody* body = ball(0.0f, 0.0f);
    world->addBody(body);
    world->setFixedUpdateRate(60);
    world->update(0.25f, true);
    EXPECT_EQ(cpSpaceGetCurrentTimeStep(world->getSpace()), 0.25);
    EXPECT_EQ(world->getUpdateTime(), 0.0f);
}

TEST_F(PhysicsWorldTest, ABodyAddedAndRemovedBeforeAnUpdateNeverReachesTheSpace) {
    PhysicsBody* body = ball(0.0f, 50.0f);
    world->addBody(body);
    world->removeBody(body);
    EXPECT_FALSE(world->isBodyWaitingToBeAdded(body));
    EXPECT_FALSE(world->getBodies().contains(body));
    EXPECT_EQ(body->getWorld(), nullptr);
    steps(1);
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), body->getCPBody()));
}

TEST_F(PhysicsWorldTest, RemovalsDuringAStepWaitForTheNextUpdateAndAnAddCancelsThem) {
    PhysicsBody* floor = ground();
    PhysicsBody* body = ball(0.0f, 4.0f);
    world->addBody(floor);
    world->addBody(body);
    bool lockedDuringRemoval = false;
    bool waiting = false;
    listen([&](PhysicsContact& contact) {
        if (contact.getEventCode() != PhysicsContact::kBegin || waiting) return;
        lockedDuringRemoval = cpSpaceIsLocked(world->getSpace());
        world->removeBody(body);
        waiting = world->isBodyWaitingToBeRemoved(body);
    });
    body->retain();
    steps(1);
    EXPECT_TRUE(lockedDuringRemoval);
    EXPECT_TRUE(waiting);
    // Still in the space until the next update applies the queue.
    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), body->getCPBody()));
    world->addBody(body);
    EXPECT_FALSE(world->isBodyWaitingToBeRemoved(body));
    steps(1);
    EXPECT_TRUE(cpSpaceContainsBody(world->getSpace(), body->getCPBody()));
    // Removed again between steps it leaves at once.
    world->removeBody(body);
    EXPECT_FALSE(cpSpaceContainsBody(world->getSpace(), body->getCPBody()));
    body->release();
}

TEST_F(PhysicsWorldTest, RemoveByTagTakesOnlyTheFirstBodyWithTheTag) {
    PhysicsBody* first = ball(0.0f, 0.0f);
    PhysicsBody* second = ball(50.0f, 0.0f);
    first->setTag(7);
    second->setTag(7);
    world->addBody(first);
    world->addBody(second);
    world->removeBody(7);
    EXPECT_FALSE(world->getBodies().contains(first));
    EXPECT_TRUE(world->getBodies().contains(second));
}

TEST_F(PhysicsWorldTest, JointsAttachAtTheNextUpdateAndLeaveWithTheirBody) {
    PhysicsBody* a = ball(0.0f, 100.0f);
    PhysicsBody* b = ball(40.0f, 100.0f);
    world->addBody(a);
    world->addBody(b);
    Physics2DPinJoint* joint = Physics2DPinJoint::create(a, b, Vec2(), Vec2());
    ASSERT_NE(joint, nullptr);
    world->addJoint(joint);
    EXPECT_TRUE(joint->isInitDirty());
    steps(1);
    ASSERT_FALSE(joint->isInitDirty());
    ASSERT_EQ(world->getJoints().size(), 1u);
    cpConstraint* pin = joint->getCPConstraints()[0];
    EXPECT_TRUE(cpSpaceContainsConstraint(world->getSpace(), pin));
    EXPECT_FLOAT_EQ(cpConstraintGetErrorBias(pin), 5.822859e-05);
    // Another world's removal with destroy does nothing.
    Scene* other = Scene::create();
    PhysicsWorld* otherWorld = PhysicsWorld::createWithScene(other);
    otherWorld->retain();
    otherWorld->removeJoint(joint, true);
    EXPECT_EQ(world->getJoints().size(), 1u);
    otherWorld->release();
    // Removing a body removes and deletes its joints (the sanitizer run checks the deletion).
    world->removeBody(a);
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
}

// The library stops the process at the step after a joint between two bodies neither of which is dynamic.
TEST_F(PhysicsWorldTest, AJointNeedsADynamicBodyAndTheWorldStepsWithTheOnesMade) {
    struct JointCase {
        const char* what;
        bool dynamicA;
        bool dynamicB;
    };
    const JointCase cases[] = {
        {"two static bodies", false, false},
        {"static and dynamic", false, true},
        {"dynamic and static", true, false},
        {"two dynamic bodies", true, true},
    };
    for (const JointCase& row : cases) {
        SCOPED_TRACE(row.what);
        PhysicsBody* a = row.dynamicA ? ball(0.0f, 100.0f) : ground();
        PhysicsBody* b = row.dynamicB ? ball(40.0f, 100.0f) : ground();
        world->addBody(a);
        world->addBody(b);
        Physics2DPinJoint* joint = Physics2DPinJoint::create(a, b, Vec2(), Vec2(40.0f, 0.0f));
        EXPECT_EQ(joint != nullptr, row.dynamicA || row.dynamicB);
        if (joint) world->addJoint(joint);
        steps(3);
        EXPECT_EQ(world->getJoints().size(), joint ? 1u : 0u);
        world->removeBody(a);
        world->removeBody(b);
        steps(1);
    }
}

struct ContactFilterCase {
    const char* name;
    uint32_t categoryA, collisionA, contactA;
    int32_t groupA;
    uint32_t categoryB, collisionB, contactB;
    int32_t groupB;
    bool listenerRefuses;
    bool collides;
    bool notifies;
};

class PhysicsContactFilterTest : public PhysicsWorldTest, public ::testing::WithParamInterface<ContactFilterCase> {};

TEST_P(PhysicsContactFilterTest, MasksGroupsAndListenersDecide) {
    const ContactFilterCase& c = GetParam();
    PhysicsBody* floor = ground();
    PhysicsBody* body = ball(0.0f, 10.0f);
    Physics2DShapeBase* a = body->getShapes()[0];
    Physics2DShapeBase* b = floor->getShapes()[0];
    a->setCategoryBitmask(c.categoryA);
    a->setCollisionBitmask(c.collisionA);
    a->setContactTestBitmask(c.contactA);
    a->setGroup(c.groupA);
    b->setCategoryBitmask(c.categoryB);
    b->setCollisionBitmask(c.collisionB);
    b->setContactTestBitmask(c.contactB);
    b->setGroup(c.groupB);
    world->addBody(floor);
    world->addBody(body);
    int begins = 0;
    int events = 0;
    listen([&](PhysicsContact& contact) {
        ++events;
        EXPECT_EQ(contact.getWorld(), world);
        if (contact.getEventCode() == PhysicsContact::kBegin) {
            ++begins;
            if (c.listenerRefuses) contact.setResult(false);
        }
    });
    steps(60);
    const double y = cpBodyGetPosition(body->getCPBody()).y;
    if (c.collides) {
        EXPECT_GT(y, 3.0);
    } else {
        EXPECT_LT(y, -20.0);
    }
    EXPECT_EQ(begins > 0, c.notifies);
    if (!c.notifies) {
        EXPECT_EQ(events, 0);
    }
}

const uint32_t kAll = 0xFFFFFFFF;

INSTANTIATE_TEST_SUITE_P(
    Pairs, PhysicsContactFilterTest,
    ::testing::Values(
        ContactFilterCase{"CollideAndNotify", kAll, kAll, kAll, 0, kAll, kAll, kAll, 0, false, true, true},
        ContactFilterCase{"ListenerRefusesAtBegin", kAll, kAll, kAll, 0, kAll, kAll, kAll, 0, true, false, true},
        ContactFilterCase{"CollideWithoutEvents", kAll, kAll, 0, 0, kAll, kAll, kAll, 0, false, true, false},
        ContactFilterCase{"CollisionMaskMisses", 1, 1, kAll, 0, 2, 2, kAll, 0, false, false, true},
        ContactFilterCase{"OneSidedCollisionMask", 1, 2, kAll, 0, 2, 2, kAll, 0, false, false, true},
        ContactFilterCase{"OneSidedContactMask", kAll, kAll, kAll, 0, kAll, kAll, 0, 0, false, true, false},
        ContactFilterCase{"PositiveGroupOverridesMasks", 1, 1, kAll, 3, 2, 2, kAll, 3, false, true, true},
        ContactFilterCase{"NegativeGroupNeverCollides", kAll, kAll, kAll, -3, kAll, kAll, kAll, -3, false, false, true},
        ContactFilterCase{"DifferentGroupsUseMasks", 1, 1, kAll, 3, 2, 2, kAll, 4, false, false, true}),
    [](const ::testing::TestParamInfo<ContactFilterCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldTest, AJointThatForbidsCollisionSilencesItsBodiesPairEitherWay) {
    for (bool collisionEnable : {true, false}) {
        for (bool groundFirst : {true, false}) {
            SCOPED_TRACE(std::string(collisionEnable ? "enabled" : "disabled") +
                         (groundFirst ? " ground A" : " ball A"));
            scene->removeAllChildren();
            world->removeAllBodies();
            PhysicsBody* floor = ground();
            // Overlapping the ground from the start, held in place by the pin.
            PhysicsBody* body = ball(0.0f, 3.0f);
            world->addBody(floor);
            world->addBody(body);
            Physics2DPinJoint* joint = groundFirst ? Physics2DPinJoint::create(floor, body, Vec2(0, -50), Vec2())
                                                   : Physics2DPinJoint::create(body, floor, Vec2(), Vec2(0, -50));
            joint->setCollisionEnable(collisionEnable);
            world->addJoint(joint);
            int begins = 0;
            listen([&](PhysicsContact& contact) { begins += contact.getEventCode() == PhysicsContact::kBegin; });
            steps(5);
            director->getEventDispatcher()->removeEventListener(listener);
            listener = nullptr;
            EXPECT_EQ(begins > 0, collisionEnable);
            world->removeAllJoints(true);
        }
    }
}

// A body on a child node follows its parent moved or turned between steps, though the child itself was
// not touched; a drifting body elsewhere keeps the library's numbers all the while.
TEST_F(PhysicsWorldTest, ABodyUnderAMovedParentFollowsItAndOneElsewhereKeepsItsNumbers) {
    world->setGravity(Vec2(0, 0));
    Node* parent = Node::create();
    parent->setPosition(100.0f, 100.0f);
    scene->addChild(parent);
    PhysicsBody* bodies[2];
    for (int i = 0; i < 2; ++i) {
        Node* child = Node::create();
        child->setPosition(10.0f, 0.0f);
        bodies[i] = PhysicsBody::create(1.0f, 1.0f);
        Physics2DShapeBase::createCircle(bodies[i], 1.0f);
        child->setPhysicsBody(bodies[i]);
        (i ? static_cast<Node*>(scene) : parent)->addChild(child);
        world->addBody(bodies[i]);
    }
    steps(1);
    EXPECT_EQ(cpBodyGetPosition(bodies[0]->getCPBody()).x, 110.0);
    EXPECT_EQ(cpBodyGetPosition(bodies[0]->getCPBody()).y, 100.0);
    // Drifting by steps a node's floats cannot hold: a sync that should not happen would round them.
    const double v = 0.37;
    const double h = 1.0f / 60.0f;
    double y = 0.0;
    cpBodySetVelocity(bodies[1]->getCPBody(), cpv(0, v));
    steps(1);
    y = y + v * h;
    parent->setPosition(200.0f, 100.0f);
    steps(1);
    y = y + v * h;
    EXPECT_EQ(cpBodyGetPosition(bodies[0]->getCPBody()).x, 210.0);
    EXPECT_EQ(cpBodyGetPosition(bodies[0]->getCPBody()).y, 100.0);
    parent->setRotation(90.0f);
    steps(1);
    y = y + v * h;
    EXPECT_NEAR(cpBodyGetPosition(bodies[0]->getCPBody()).x, 200.0, 1e-4);
    EXPECT_NEAR(cpBodyGetPosition(bodies[0]->getCPBody()).y, 90.0, 1e-4);
    EXPECT_NEAR(bodies[0]->getOwner()->getPositionX(), 10.0f, 1e-4f) << "the child stays put in its parent";
    EXPECT_EQ(cpBodyGetPosition(bodies[1]->getCPBody()).x, 10.0);
    EXPECT_EQ(cpBodyGetPosition(bodies[1]->getCPBody()).y, y);
    EXPECT_NE(static_cast<double>(bodies[1]->getOwner()->getPositionY()), y) << "the node holds a rounded copy";
}

// A listener that changes the scene while the space steps: the walk after the step finds the tree as it is
// then, not as the walk before the step left it.
class PhysicsWorldReshapedInAStepTest : public PhysicsWorldTest {
protected:
    // A ball resting on the ground, so the first step raises a begin event, which runs the change once.
    void onFirstBegin(std::function<void()> change) {
        world->addBody(ground());
        world->addBody(ball(0.0f, 3.0f));
        listen([change, done = false](PhysicsContact& contact) mutable {
            if (done || contact.getEventCode() != PhysicsContact::kBegin) return;
            done = true;
            change();
        });
    }
};

TEST_F(PhysicsWorldReshapedInAStepTest, ABodyGivenToANodeDuringTheStepPlacesItAfterTheStep) {
    Node* leaf = Node::create();
    scene->addChild(leaf);
    PhysicsBody* given = PhysicsBody::create(1.0f, 1.0f);
    cpBodySetPosition(given->getCPBody(), cpv(50, 60));
    onFirstBegin([&] { leaf->setPhysicsBody(given); });
    steps(1);
    ASSERT_EQ(leaf->getPhysicsBody(), given);
    EXPECT_EQ(leaf->getPosition(), Vec2(50.0f, 60.0f));
}

TEST_F(PhysicsWorldReshapedInAStepTest, ANodeMovedToAnotherParentDuringTheStepIsSyncedInItsNewParent) {
    world->setGravity(Vec2(0, 0));
    Node* parent = Node::create();
    parent->setPosition(100.0f, 0.0f);
    scene->addChild(parent);
    PhysicsBody* moved = ball(300.0f, 300.0f);
    world->addBody(moved);
    cpBodySetVelocity(moved->getCPBody(), cpv(60, 0));
    Node* node = moved->getOwner();
    onFirstBegin([&] {
        node->retain();
        node->removeFromParent();
        parent->addChild(node);
        node->release();
    });
    steps(1);
    ASSERT_EQ(node->getParent(), parent);
    const cpVect p = cpBodyGetPosition(moved->getCPBody());
    EXPECT_GT(p.x, 300.0);
    EXPECT_FLOAT_EQ(node->getPositionX(), static_cast<float>(p.x) - 100.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 300.0f);
}

TEST_F(PhysicsWorldReshapedInAStepTest, ANodeFreedDuringTheStepIsPassedByAndTheOthersStillFollowTheirBodies) {
    world->setGravity(Vec2(0, 0));
    PhysicsBody* freed = ball(-300.0f, 300.0f);
    PhysicsBody* kept = ball(300.0f, 300.0f);
    world->addBody(freed);
    world->addBody(kept);
    cpBodySetVelocity(kept->getCPBody(), cpv(60, 0));
    // Its scene holds it last: its body stays in the world with no owner.
    onFirstBegin([&] { freed->getOwner()->removeFromParent(); });
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    steps(1);
    EXPECT_EQ(freed->getOwner(), nullptr);
    EXPECT_FLOAT_EQ(kept->getOwner()->getPositionX(), static_cast<float>(cpBodyGetPosition(kept->getCPBody()).x));
}

} // namespace
