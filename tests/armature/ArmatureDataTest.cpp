// The armature records, their copy and difference rules, the pose math and the collider bodies.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "editor-support/scene-editor/armature/ArmatureData.h"
#include "editor-support/scene-editor/armature/ArmatureTransformMath.h"
#include "editor-support/scene-editor/armature/Bone.h"
#include "editor-support/scene-editor/armature/ColliderDetector.h"
#include "runtime/AutoreleasePool.h"
#include "scene/graph/Node.h"

using namespace talvik2d;
using namespace talvikstudio;

namespace {

constexpr float kTwoPi = 6.2831855f;

class ArmatureDataTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolStack::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ArmatureDataTest, NewRecordsCarryTheirDefaults) {
    FrameData frame;
    EXPECT_EQ(frame.duration, 1);
    EXPECT_TRUE(frame.isTween);
    EXPECT_EQ(frame.blendFunc.src, 1u);
    EXPECT_EQ(frame.blendFunc.dst, 0x303u);
    EXPECT_EQ(frame.easingParams, nullptr);
    TextureData texture;
    EXPECT_EQ(texture.pivotX, 0.5f);
    EXPECT_EQ(texture.pivotY, 0.5f);
    ArmatureData armature;
    EXPECT_FLOAT_EQ(armature.dataVersion, 0.1f);
    MovementData movement;
    EXPECT_TRUE(movement.loop);
    EXPECT_EQ(movement.scale, 1.0f);
    EXPECT_EQ(DisplayData().displayType, CS_DISPLAY_MAX);
    EXPECT_EQ(SpriteDisplayData().displayType, CS_DISPLAY_SPRITE);
    EXPECT_EQ(ArmatureDisplayData().displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(ParticleDisplayData().displayType, CS_DISPLAY_PARTICLE);
}

TEST_F(ArmatureDataTest, DifferenceOfTwoKeyFrames) {
    struct Case {
        float fromSkew, toSkew, tweenRotate;
        bool limit;
        float skewX, skewY;
    };
    const Case cases[] = {
        {0, 4, 0, true, 4 - kTwoPi, 4 - kTwoPi},
        {0, -4, 0, true, -4 + kTwoPi, -4 + kTwoPi},
        {0, 3, 0, true, 3, 3},
        {0, 4, 0, false, 4, 4},
        {0, 0.5f, 1, true, 0.5f + kTwoPi, 0.5f - kTwoPi},
        // The extra turns survive the wrapping.
        {0, 4, 1, true, 4, 4 - 2 * kTwoPi},
    };
    for (const Case& c : cases) {
        BaseData from, to, diff;
        from.skewX = from.skewY = c.fromSkew;
        to.skewX = to.skewY = c.toSkew;
        to.tweenRotate = c.tweenRotate;
        to.x = 7;
        from.x = 2;
        diff.zOrder = 9;
        diff.subtract(&from, &to, c.limit);
        EXPECT_NEAR(diff.skewX, c.skewX, 1e-5) << c.toSkew << " " << c.tweenRotate;
        EXPECT_NEAR(diff.skewY, c.skewY, 1e-5) << c.toSkew << " " << c.tweenRotate;
        EXPECT_EQ(diff.x, 5);
        EXPECT_EQ(diff.zOrder, 9);
        EXPECT_FALSE(diff.isUseColorInfo);
        EXPECT_EQ(diff.a, 0);
    }
    // Colour on the receiver alone still gives colour differences.
    BaseData from, to, diff;
    diff.isUseColorInfo = true;
    to.r = 100;
    diff.subtract(&from, &to, false);
    EXPECT_TRUE(diff.isUseColorInfo);
    EXPECT_EQ(diff.r, -155);
    EXPECT_EQ(diff.g, 0);
}

// Colour fields are ints a script may set to anything: their difference is that of the bytes they stand for (the
// raw difference of two extremes overflowed), and a bone tints its display by those bytes (the product of an
// extreme field and the shown colour overflowed).
TEST_F(ArmatureDataTest, ColourFieldsActAsTheirBytes) {
    struct Case {
        int from, to;
        int difference;
        uint8_t tint; // of a white display, the bone's frame colour being `to`
    };
    const Case cases[] = {
        {INT_MIN, INT_MAX, 255, 255}, {INT_MAX, INT_MIN, -255, 0}, {0, 2147483647, 255, 255},
        {300, -5, -255, 0},           {10, 200, 190, 200},         {255, 255, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        BaseData from, to, diff;
        from.isUseColorInfo = true;
        from.a = from.r = from.g = from.b = c.from;
        to.a = to.r = to.g = to.b = c.to;
        diff.subtract(&from, &to, false);
        EXPECT_EQ(diff.r, c.difference);
        EXPECT_EQ(diff.a, c.difference);

        Bone* bone = Bone::create("tinted");
        ASSERT_NE(bone, nullptr);
        Node* display = Node::create();
        bone->addDisplay(display, 0);
        bone->changeDisplayWithIndex(0, true);
        ASSERT_EQ(bone->getDisplayRenderNode(), display);
        FrameData* frame = bone->getTweenFrame();
        ASSERT_NE(frame, nullptr);
        frame->a = frame->r = frame->g = frame->b = c.to;
        bone->updateColor();
        EXPECT_EQ(display->getColor().r, c.tint);
        EXPECT_EQ(display->getColor().b, c.tint);
        EXPECT_EQ(display->getOpacity(), c.tint);
    }
}

TEST_F(ArmatureDataTest, CopiesAndLookups) {
    FrameData source;
    source.duration = 4;
    source.displayIndex = 2;
    source.frameID = 40;
    source.strEvent = "hit";
    source.easingParamNumber = 3;
    source.easingParams = new float[3]{0.1f, 0.2f, 0.3f};
    source.x = 11;
    FrameData target;
    target.frameID = 7;
    target.strEvent = "mine";
    target.copy(&source);
    ASSERT_NE(target.easingParams, nullptr);
    EXPECT_NE(target.easingParams, source.easingParams);
    source.easingParams[1] = 9;
    EXPECT_EQ(target.easingParams[1], 0.2f);
    EXPECT_EQ(target.easingParamNumber, 3);
    EXPECT_EQ(target.duration, 4);
    EXPECT_EQ(target.displayIndex, 2);
    EXPECT_EQ(target.x, 11);
    EXPECT_EQ(target.frameID, 7);
    EXPECT_EQ(target.strEvent, "mine");
    // From a plain record only the pose and colour.
    BaseData plain;
    plain.x = 3;
    target.copy(&plain);
    EXPECT_EQ(target.x, 3);
    EXPECT_EQ(target.duration, 4);
    EXPECT_EQ(target.easingParamNumber, 3);

    SpriteDisplayData sprite;
    sprite.skinData.x = 5;
    ArmatureDisplayData other;
    other.displayName = "sword";
    sprite.copy(&other);
    EXPECT_EQ(sprite.displayName, "sword");
    EXPECT_EQ(sprite.displayType, CS_DISPLAY_ARMATURE);
    EXPECT_EQ(sprite.skinData.x, 5);

    AnimationData* animation = AnimationData::create();
    MovementData* first = MovementData::create();
    MovementData* second = MovementData::create();
    first->name = second->name = "walk";
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(animation->getMovementCount(), 1);
    EXPECT_EQ(animation->movementNames.size(), 2u);
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->getMovement("run"), nullptr);

    BaseData colour;
    colour.r = 300;
    EXPECT_EQ(colour.getColor().r, 44);
    // Lookups outside the lists give null.
    TextureData* texture = TextureData::create();
    EXPECT_EQ(texture->getContourData(0), nullptr);
    EXPECT_EQ(texture->getContourData(-1), nullptr);
    MovementBoneData* bone = MovementBoneData::create();
    EXPECT_EQ(bone->getFrameData(0), nullptr);
}

TEST_F(ArmatureDataTest, PosesToTransformsAndBack) {
    BaseData pose;
    pose.x = 10;
    pose.y = 20;
    pose.scaleX = 2;
    pose.scaleY = 3;
    Mat4 m;
    ArmatureTransformMath::poseToMatrix(pose, m);
    EXPECT_EQ(m.m[0], 2);
    EXPECT_EQ(m.m[5], 3);
    EXPECT_EQ(m.m[12], 10);
    EXPECT_EQ(m.m[13], 20);
    EXPECT_EQ(m.m[1], 0);
    EXPECT_EQ(m.m[4], 0);
    BaseData back;
    ArmatureTransformMath::matrixToPose(m, back);
    EXPECT_NEAR(back.skewX, 0, 1e-6);
    EXPECT_NEAR(back.skewY, 0, 1e-6);
    EXPECT_NEAR(back.scaleX, 2, 1e-6);
    EXPECT_NEAR(back.scaleY, 3, 1e-6);
    EXPECT_EQ(back.x, 10);
    EXPECT_EQ(back.y, 20);

    BaseData rotation;
    rotation.skewX = 0.5f;
    rotation.skewY = -0.5f;
    AffineTransform t;
    ArmatureTransformMath::poseToAffine(rotation, t);
    EXPECT_NEAR(t.a, std::cos(0.5f), 1e-6);
    EXPECT_NEAR(t.b, -std::sin(0.5f), 1e-6);
    EXPECT_NEAR(t.c, std::sin(0.5f), 1e-6);
    EXPECT_NEAR(t.d, std::cos(0.5f), 1e-6);
    BaseData rotationBack;
    ArmatureTransformMath::affineToPose(t, rotationBack);
    EXPECT_NEAR(rotationBack.skewX, 0.5f, 1e-6);
    EXPECT_NEAR(rotationBack.skewY, -0.5f, 1e-6);
    EXPECT_NEAR(rotationBack.scaleX, 1, 1e-6);

    BaseData target;
    target.x = 1;
    target.skewX = 0.25f;
    const BaseData before = target;
    ArmatureTransformMath::addPose(target, pose);
    EXPECT_EQ(target.x, 11);
    ArmatureTransformMath::subtractPose(target, pose);
    EXPECT_EQ(target.x, before.x);
    EXPECT_EQ(target.scaleX, before.scaleX);
    EXPECT_EQ(target.skewX, before.skewX);

    // A pose in world terms made relative to a parent turned by a quarter and moved.
    ArmatureTransformMath::PoseValues parent;
    parent.x = 5;
    parent.skewX = 1.5707964f;
    parent.skewY = -1.5707964f;
    BaseData world;
    world.x = 5;
    world.y = -3;
    world.skewX = 1.5707964f;
    world.skewY = -1.5707964f;
    ArmatureTransformMath::relativeToParent(world, parent);
    EXPECT_NEAR(world.x, 3, 1e-5);
    EXPECT_NEAR(world.y, 0, 1e-5);
    EXPECT_NEAR(world.skewX, 0, 1e-5);
    EXPECT_NEAR(world.scaleX, 1, 1e-5);
}

// The loader thread makes frames relative on its own while the main thread computes poses: no shared
// scratch values between them (the sanitizer run checks the overlap).
TEST_F(ArmatureDataTest, PoseMathRunsOnTwoThreadsAtOnce) {
    auto work = [](float shift, float* out) {
        float sum = 0;
        for (int i = 0; i < 2000; ++i) {
            BaseData pose;
            ArmatureTransformMath::PoseValues parent;
            pose.x = shift + float(i % 7);
            pose.skewX = 0.1f;
            pose.skewY = -0.1f;
            parent.x = shift;
            ArmatureTransformMath::relativeToParent(pose, parent);
            sum += pose.x;
        }
        *out = sum;
    };
    float a = 0, b = 0;
    std::thread worker(work, 1000.0f, &a);
    work(-50.0f, &b);
    worker.join();
    float expected = 0;
    for (int i = 0; i < 2000; ++i) expected += float(i % 7);
    EXPECT_NEAR(a, expected, 0.5f);
    EXPECT_NEAR(b, expected, 0.5f);
}

TEST_F(ArmatureDataTest, ColliderBodiesFollowTheirTransformWhileActive) {
    TextureData* texture = TextureData::create();
    const std::vector<std::vector<Vec2>> contours = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 2}, {3, 1}}, {}};
    for (const auto& vertices : contours) {
        ContourData* contour = ContourData::create();
        for (const Vec2& v : vertices) contour->addVertex(v);
        texture->addContourData(contour);
    }
    ColliderDetector* detector = ColliderDetector::create();
    detector->addContours(texture->contourDataList);
    const auto& bodies = detector->getColliderBodyList();
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(bodies.at(0)->getCalculatedVertexList(), std::vector<Vec2>(4, Vec2(0, 0)));
    EXPECT_EQ(bodies.at(1)->getCalculatedVertexList(), std::vector<Vec2>(3, Vec2(0, 0)));
    EXPECT_TRUE(bodies.at(2)->getCalculatedVertexList().empty());

    Mat4 moved = Mat4::IDENTITY;
    moved.m[12] = 100;
    moved.m[13] = 50;
    detector->updateTransform(moved);
    EXPECT_EQ(bodies.at(0)->getCalculatedVertexList()[2], Vec2(0, 0)) << "inactive: unchanged";
    detector->setActive(true);
    detector->updateTransform(moved);
    EXPECT_EQ(bodies.at(0)->getCalculatedVertexList()[0], Vec2(100, 50));
    EXPECT_EQ(bodies.at(0)->getCalculatedVertexList()[2], Vec2(104, 54));
    EXPECT_EQ(bodies.at(1)->getCalculatedVertexList()[1], Vec2(102, 52));
    detector->removeAll();
    EXPECT_TRUE(detector->getColliderBodyList().empty());
}

TEST_F(ArmatureDataTest, SpritePointTestIncludesTheEdges) {
    Node* node = Node::create();
    node->setContentSize(Size(10, 10));
    Vec2 local;
    EXPECT_TRUE(spriteContainsPoint(node, Vec2(10, 10), &local));
    EXPECT_EQ(local, Vec2(10, 10));
    EXPECT_TRUE(spriteContainsPoint(node, Vec2(0, 0)));
    EXPECT_FALSE(spriteContainsPoint(node, Vec2(10.5f, 0)));
    EXPECT_FALSE(spriteContainsPoint(nullptr, Vec2(0, 0)));
}

} // namespace
