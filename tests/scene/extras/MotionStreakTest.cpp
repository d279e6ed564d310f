#include <gtest/gtest.h>

#include <vector>

#include "kit/SceneRenderKit.h"
#include "renderer/Texture2D.h"
#include "scene/extras/MotionStreak.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;

namespace {

// A 2 x 2 white texture: the ribbon shows its vertex colours.
Texture2D* motionStreakTexture() {
    const std::vector<uint8_t> pixels(2 * 2 * 4, 255);
    Texture2D* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, 2, 2,
                          Size(2, 2));
    texture->autorelease();
    return texture;
}

class MotionStreakTest : public testkit::SceneRenderTest {};

TEST_F(MotionStreakTest, PointsAreAddedPastTheMinimumSegmentAndFadeOut) {
    EXPECT_EQ(MotionStreak::create(0.0f, -1, 10, Rgb8Color(255, 0, 0), motionStreakTexture()), nullptr);
    EXPECT_EQ(MotionStreak::create(-2.0f, -1, 10, Rgb8Color(255, 0, 0), motionStreakTexture()), nullptr);
    MotionStreak* streak = MotionStreak::create(1.0f, -1, 10, Rgb8Color(255, 0, 0), motionStreakTexture());
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->getMaxPoints(), 62u);
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 0u); // no position yet
    streak->setPosition(Vec2(0, 0));
    EXPECT_EQ(streak->Node::getPosition(), Vec2());
    streak->update(0.0f);
    streak->setPosition(Vec2(1.9f, 0)); // under the minimum segment of 2
    streak->update(0.0f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->setPosition(Vec2(2.5f, 0));
    streak->update(0.25f);
    EXPECT_EQ(streak->getPointCount(), 2u);
    EXPECT_EQ(streak->getColors()[3], 191); // the first point lost a quarter of its life
    EXPECT_EQ(streak->getOpacity(), 0);
    streak->update(0.76f); // the first point dies; the second is at 0.24
    EXPECT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPointVertices()[0], Vec2(2.5f, 0));
    streak->reset();
    EXPECT_EQ(streak->getPointCount(), 0u);
}

class MotionStreakRenderTest : public testkit::SceneRenderTest {};

TEST_F(MotionStreakRenderTest, AStreakAfterTwentyStepsMatchesTheGolden) {
    Scene* scene = Scene::create();
    MotionStreak* streak = MotionStreak::create(0.5f, -1, 16, Rgb8Color(255, 200, 0), motionStreakTexture());
    ASSERT_NE(streak, nullptr);
    scene->addChild(streak);
    drawFrame(scene);
    for (int step = 0; step < 20; ++step) {
        const float t = step / 19.0f;
        streak->setPosition(Vec2(40 + 400 * t, 160 + 100 * std::sin(t * 6.2831855f)));
        drawFrame();
    }
    EXPECT_EQ(streak->getPointCount(), 20u);
    EXPECT_TRUE(testkit::matchesGoldenImage("motion_streak_20_steps_480x320", readFrame(), 2, 0.002));
}

} // namespace
