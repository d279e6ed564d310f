#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "extensions/physics-nodes/PhysicsDebugNode.h"
#include "extensions/physics-nodes/PhysicsSprite.h"
#include "kit/SceneRenderKit.h"
#include "runtime/Scheduler.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;
using talvik2d::extension::PhysicsDebugNode;
using talvik2d::extension::PhysicsSprite;

namespace {

// The pixel at (x, y) in the design's coordinates (origin bottom left) of a frame read top row first.
const uint8_t* physicsPixel(const testkit::RgbaImage& image, int x, int y) {
    return &image.pixels[(static_cast<size_t>(image.height - 1 - y) * image.width + x) * 4];
}

class PhysicsNodesTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        testkit::SceneRenderTest::SetUp();
        body = cpBodyNew(1.0, 1.0);
    }
    void TearDown() override {
        if (scene) scene->removeAllChildren();
        PhysicsSprite::forgetBody(body);
        cpBodyFree(body);
        testkit::SceneRenderTest::TearDown();
    }
    // An initialised white sprite of 100 x 50 points following the body.
    PhysicsSprite* whiteSprite() {
        auto* sprite = new PhysicsSprite();
        sprite->init();
        sprite->autorelease();
        sprite->setTextureRect(Rect(0, 0, 100, 50));
        sprite->setCPBody(body);
        return sprite;
    }

    cpBody* body = nullptr;
    Scene* scene = nullptr;
};

TEST_F(PhysicsNodesTest, ASpriteDrawsWhereItsBodyIsAfterEachUpdate) {
    if (!target) GTEST_SKIP() << "no GL context";
    scene = Scene::create();
    PhysicsSprite* sprite = whiteSprite();
    cpBodySetPosition(body, cpv(200, 300));
    scene->addChild(sprite);
    // The scene starts running after the first frame's update, so no after-update event reached the sprite;
    // its first frame still shows it where its body is, never where the node itself stands (0, 0).
    drawFrame(scene);
    testkit::RgbaImage first = readFrame();
    EXPECT_EQ(physicsPixel(first, 200, 300)[0], 255);
    EXPECT_EQ(physicsPixel(first, 10, 10)[0], 0);
    drawFrame();
    const Mat4& t = sprite->getNodeToParentTransform();
    EXPECT_FLOAT_EQ(t.m[12], 150.0f);
    EXPECT_FLOAT_EQ(t.m[13], 275.0f);
    testkit::RgbaImage frame = readFrame();
    EXPECT_EQ(physicsPixel(frame, 200, 300)[0], 255);
    EXPECT_EQ(physicsPixel(frame, 120, 300)[0], 0);
    // A script's step inside the scheduler update moves the body; the sprite follows in the same frame.
    director->getScheduler()->schedule(
        [this](float) { cpBodySetPosition(body, cpvadd(cpBodyGetPosition(body), cpv(0, -100))); }, this, 0.0f, false,
        "physics-step");
    // A new timer only starts counting in its first update.
    drawFrame();
    drawFrame();
    frame = readFrame();
    EXPECT_EQ(physicsPixel(frame, 200, 200)[0], 255);
    EXPECT_EQ(physicsPixel(frame, 200, 300)[0], 0);
    director->getScheduler()->unschedule("physics-step", this);
    // A quarter turn of the body turns the sprite: it now stands 50 wide and 100 tall.
    cpBodySetAngle(body, M_PI / 2);
    drawFrame();
    frame = readFrame();
    EXPECT_EQ(physicsPixel(frame, 200, 245)[0], 255);
    EXPECT_EQ(physicsPixel(frame, 240, 200)[0], 0);
    EXPECT_NEAR(sprite->getRotation(), -90.0f, 1e-4);
}

TEST_F(PhysicsNodesTest, PositionAndRotationGoThroughTheBody) {
    PhysicsSprite* sprite = whiteSprite();
    cpBodySetPosition(body, cpv(7, 9));
    sprite->setPositionX(5);
    EXPECT_EQ(cpBodyGetPosition(body).x, 5.0);
    EXPECT_EQ(cpBodyGetPosition(body).y, 9.0);
    sprite->setPosition3D(Vec3(1, 2, 3));
    EXPECT_EQ(sprite->getPosition3D().z, 0.0f);
    EXPECT_EQ(sprite->getPositionY(), 2.0f);
    sprite->setRotation(90);
    EXPECT_NEAR(cpBodyGetAngle(body), -M_PI / 2, 1e-6);
    // Ignoring the body's rotation keeps the sprite's own and leaves the angle alone.
    sprite->setIgnoreBodyRotation(true);
    sprite->setRotation(30);
    EXPECT_NEAR(cpBodyGetAngle(body), -M_PI / 2, 1e-6);
    EXPECT_EQ(sprite->getRotation(), 30.0f);
    // Non-finite values never reach the library (it stops the process on them).
    sprite->setIgnoreBodyRotation(false);
    sprite->setPosition(NAN, 1.0f);
    sprite->setRotation(INFINITY);
    EXPECT_EQ(cpBodyGetPosition(body).x, 1.0);
    EXPECT_NEAR(cpBodyGetAngle(body), -M_PI / 2, 1e-6);
}

TEST_F(PhysicsNodesTest, EveryPhysicsSpriteSharesOnePositionVector) {
    PhysicsSprite* first = whiteSprite();
    cpBody* other = cpBodyNew(1, 1);
    PhysicsSprite* second = whiteSprite();
    second->setCPBody(other);
    cpBodySetPosition(body, cpv(1, 1));
    cpBodySetPosition(other, cpv(2, 2));
    const Vec2& answer = first->getPosition();
    EXPECT_EQ(answer.x, 1.0f);
    second->getPosition();
    EXPECT_EQ(answer.x, 2.0f);
    PhysicsSprite::forgetBody(other);
    cpBodyFree(other);
}

TEST_F(PhysicsNodesTest, LeavingTheStageStopsFollowingAndAFreedBodyLeavesAPlainSprite) {
    if (!target) GTEST_SKIP() << "no GL context";
    scene = Scene::create();
    PhysicsSprite* sprite = whiteSprite();
    sprite->retain();
    cpBodySetPosition(body, cpv(100, 100));
    scene->addChild(sprite);
    drawFrame(scene);
    drawFrame();
    sprite->removeFromParent();
    cpBodySetPosition(body, cpv(300, 100));
    drawFrame();
    EXPECT_NE(sprite->getNodeToParentTransform().m[12], 250.0f);
    scene->addChild(sprite);
    drawFrame();
    EXPECT_FLOAT_EQ(sprite->getNodeToParentTransform().m[12], 250.0f);
    // The body goes: the sprite stays where the body last put it and moves as a plain sprite.
    PhysicsSprite::forgetBody(body);
    EXPECT_EQ(sprite->getCPBody(), nullptr);
    EXPECT_EQ(sprite->getPositionX(), 300.0f);
    sprite->setPositionX(20.0f);
    drawFrame();
    EXPECT_FLOAT_EQ(sprite->getNodeToParentTransform().m[12], -30.0f);
    sprite->release();
}

// The sprites' shared listener, let go of by the dispatcher (a script that removed every listener), is made again
// by the next sprite on stage: it follows its body as the first did.
TEST_F(PhysicsNodesTest, ASpriteEnteringAfterEveryListenerWasRemovedFollowsItsBody) {
    if (!target) GTEST_SKIP() << "no GL context";
    scene = Scene::create();
    scene->addChild(whiteSprite());
    cpBodySetPosition(body, cpv(100, 100));
    drawFrame(scene);
    director->getEventDispatcher()->removeAllEventListeners();
    PhysicsSprite* second = whiteSprite();
    scene->addChild(second);
    drawFrame();
    // Its first frame shows it where its body is whatever listens: only the next move needs the listener.
    cpBodySetPosition(body, cpv(300, 100));
    drawFrame();
    EXPECT_FLOAT_EQ(second->getNodeToParentTransform().m[12], 250.0f);
}

// A space with a static segment, a resting dynamic circle, a box and two pinned boxes, drawn by the node.
class PhysicsDebugNodeTest : public testkit::SceneRenderTest {
protected:
    void TearDown() override {
        if (space) {
            PhysicsDebugNode::forgetSpace(space);
            cpSpaceEachShape(
                space, [](cpShape* s, void* d) { static_cast<std::vector<cpShape*>*>(d)->push_back(s); }, &shapes);
            cpSpaceEachConstraint(
                space, [](cpConstraint* c, void* d) { static_cast<std::vector<cpConstraint*>*>(d)->push_back(c); },
                &constraints);
            cpSpaceEachBody(
                space, [](cpBody* b, void* d) { static_cast<std::vector<cpBody*>*>(d)->push_back(b); }, &bodies);
            for (cpShape* s : shapes) {
                cpSpaceRemoveShape(space, s);
                cpShapeFree(s);
            }
            for (cpConstraint* c : constraints) {
                cpSpaceRemoveConstraint(space, c);
                cpConstraintFree(c);
            }
            for (cpBody* b : bodies) {
                cpSpaceRemoveBody(space, b);
                cpBodyFree(b);
            }
            cpSpaceFree(space);
        }
        testkit::SceneRenderTest::TearDown();
    }
    cpBody* box(cpVect at, double size) {
        cpBody* b = cpSpaceAddBody(space, cpBodyNew(1, cpMomentForBox(1, size, size)));
        cpBodySetPosition(b, at);
        cpSpaceAddShape(space, cpBoxShapeNew(b, size, size, 0));
        return b;
    }
    void build() {
        space = cpSpaceNew();
        cpSpaceSetGravity(space, cpv(0, -100));
        groundShape =
            cpSpaceAddShape(space, cpSegmentShapeNew(cpSpaceGetStaticBody(space), cpv(40, 40), cpv(440, 40), 0));
        cpBody* ballBody = cpSpaceAddBody(space, cpBodyNew(1, cpMomentForCircle(1, 0, 30, cpvzero)));
        cpBodySetPosition(ballBody, cpv(100, 71));
        cpSpaceAddShape(space, cpCircleShapeNew(ballBody, 30, cpvzero));
        box(cpv(200, 100), 40);
        cpBody* a = box(cpv(300, 220), 30);
        cpBody* b = box(cpv(400, 220), 30);
        // A joint needs one body with finite mass.
        cpBodySetType(a, CP_BODY_TYPE_KINEMATIC);
        cpSpaceAddConstraint(space, cpPinJointNew(a, b, cpv(10, 0), cpv(-10, 0)));
        cpSpaceAddConstraint(space, cpGearJointNew(a, b, 0, 1));
        cpSpaceStep(space, 1.0 / 60.0);
    }

    cpSpace* space = nullptr;
    cpShape* groundShape = nullptr;
    std::vector<cpShape*> shapes;
    std::vector<cpConstraint*> constraints;
    std::vector<cpBody*> bodies;
};

TEST_F(PhysicsDebugNodeTest, ShapesAndJointsOfASpaceMatchTheGolden) {
    if (!target) GTEST_SKIP() << "no GL context";
    build();
    Scene* scene = Scene::create();
    PhysicsDebugNode* node = PhysicsDebugNode::debugNodeForCPSpace(space);
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    drawFrame(scene);
    drawFrame();
    const testkit::RgbaImage frame = readFrame();
    EXPECT_TRUE(testkit::matchesGoldenImage("physics2d/debug_node", frame, 2, 0.002));
    // The static segment is grey, the awake circle red.
    EXPECT_EQ(physicsPixel(frame, 240, 40)[0], physicsPixel(frame, 240, 40)[1]);
    EXPECT_GT(physicsPixel(frame, 100, 70)[0], 100);
    EXPECT_EQ(physicsPixel(frame, 100, 70)[1], 0);
    // Each draw starts over: the node holds only the space's current geometry.
    const int triangles = node->getTriangleVertexCount();
    drawFrame();
    EXPECT_EQ(node->getTriangleVertexCount(), triangles);
}

TEST_F(PhysicsDebugNodeTest, ANodeWithoutItsSpaceDrawsNothing) {
    if (!target) GTEST_SKIP() << "no GL context";
    build();
    Scene* scene = Scene::create();
    PhysicsDebugNode* node = PhysicsDebugNode::debugNodeForCPSpace(space);
    node->drawDot(Vec2(240, 160), 20, RgbaFloatColor(1, 1, 1, 1));
    scene->addChild(node);
    PhysicsDebugNode::forgetSpace(space);
    EXPECT_EQ(node->getSpace(), nullptr);
    drawFrame(scene);
    const testkit::RgbaImage frame = readFrame();
    EXPECT_EQ(physicsPixel(frame, 240, 160)[0], 0);
    EXPECT_EQ(physicsPixel(frame, 100, 70)[0], 0);
}

TEST_F(PhysicsDebugNodeTest, SmallShapesGetTheirLeastSizesAndSpringsDrawNothing) {
    if (!target) GTEST_SKIP() << "no GL context";
    space = cpSpaceNew();
    cpBody* b = cpSpaceAddBody(space, cpBodyNew(1, 1));
    cpBody* c = cpSpaceAddBody(space, cpBodyNew(1, 1));
    cpBodySetPosition(b, cpv(100, 100));
    cpSpaceAddShape(space, cpCircleShapeNew(b, 0.5, cpvzero));
    cpSpaceAddConstraint(space, cpDampedRotarySpringNew(b, c, 0, 1, 1));
    PhysicsDebugNode* node = PhysicsDebugNode::debugNodeForCPSpace(space);
    cpSpaceStep(space, 1.0 / 60.0);
    node->drawSpace();
    // A dot (its triangles) and the angle line; the spring adds nothing.
    PhysicsDebugNode* dotOnly = PhysicsDebugNode::debugNodeForCPSpace(nullptr);
    dotOnly->drawDot(Vec2(100, 100), 1, RgbaFloatColor(1, 0, 0, 0.5f));
    dotOnly->drawSegment(Vec2(100, 100), Vec2(100.5f, 100), 1, RgbaFloatColor(1, 0, 0, 0.5f));
    EXPECT_EQ(node->getTriangleVertexCount(), dotOnly->getTriangleVertexCount());
}

} // namespace
