#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/SceneRenderKit.h"
#include "renderer/Texture2D.h"
#include "scene/actions/ActionProgressTimer.h"
#include "scene/extras/ProgressTimer.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;

namespace {

// An 8 x 8 sprite with a colour gradient, so the quad's positions are alpha points times 8.
Sprite* progressSprite() {
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &pixels[(y * 8 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 32 + 31);
            p[1] = static_cast<uint8_t>(y * 32 + 31);
            p[2] = 128;
            p[3] = 255;
        }
    Texture2D* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, 8, 8,
                          Size(8, 8));
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    return sprite;
}

struct ProgressCase {
    const char* name;
    ProgressTimer::Type type;
    bool reverse;
    Vec2 midpoint;
    Vec2 rate;
    float percentage;
    std::vector<Vec2> alphaPoints; // the vertices, in alpha space
};

// Under a director of their own: a timer takes its program state from the director's program cache.
class ProgressTimerGeometryTest : public testkit::SceneRenderTest,
                                  public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTimerGeometryTest, VerticesFollowThePercentage) {
    const ProgressCase& c = GetParam();
    ProgressTimer* timer = ProgressTimer::create(progressSprite());
    ASSERT_NE(timer, nullptr);
    timer->setType(c.type);
    timer->setReverseDirection(c.reverse);
    timer->setMidpoint(c.midpoint);
    timer->setBarChangeRate(c.rate);
    timer->setPercentage(c.percentage);
    ASSERT_EQ(timer->getVertexCount(), static_cast<int>(c.alphaPoints.size()));
    for (size_t i = 0; i < c.alphaPoints.size(); ++i) {
        EXPECT_NEAR(timer->getVertexData()[i].vertices.x, c.alphaPoints[i].x * 8, 1e-4) << i;
        EXPECT_NEAR(timer->getVertexData()[i].vertices.y, c.alphaPoints[i].y * 8, 1e-4) << i;
    }
}

const Vec2 kProgressMid(0.5f, 0.5f);
const Vec2 kProgressFull(1, 1);

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTimerGeometryTest,
                         ::testing::Values(ProgressCase{"RadialQuarter",
                                                        ProgressTimer::Type::RADIAL,
                                                        false,
                                                        kProgressMid,
                                                        kProgressFull,
                                                        25,
                                                        {Vec2(0.5f, 0.5f), Vec2(0.5f, 1), Vec2(1, 1), Vec2(1, 0.5f)}},
                                           ProgressCase{"RadialReversedQuarter",
                                                        ProgressTimer::Type::RADIAL,
                                                        true,
                                                        kProgressMid,
                                                        kProgressFull,
                                                        25,
                                                        {Vec2(0.5f, 0.5f), Vec2(0.5f, 1), Vec2(0, 1), Vec2(0, 0.5f)}},
                                           ProgressCase{"RadialFull",
                                                        ProgressTimer::Type::RADIAL,
                                                        false,
                                                        kProgressMid,
                                                        kProgressFull,
                                                        100,
                                                        {Vec2(0.5f, 0.5f), Vec2(0.5f, 1), Vec2(1, 1), Vec2(1, 0),
                                                         Vec2(0, 0), Vec2(0, 1), Vec2(0.5f, 1)}},
                                           ProgressCase{"BarLeftHalf",
                                                        ProgressTimer::Type::BAR,
                                                        false,
                                                        Vec2(0, 0.5f),
                                                        Vec2(1, 0),
                                                        50,
                                                        {Vec2(0, 1), Vec2(0, 0), Vec2(0.5f, 1), Vec2(0.5f, 0)}},
                                           ProgressCase{"BarShiftedBackInside",
                                                        ProgressTimer::Type::BAR,
                                                        false,
                                                        Vec2(1, 0.5f),
                                                        Vec2(1, 0),
                                                        30,
                                                        {Vec2(0.7f, 1), Vec2(0.7f, 0), Vec2(1, 1), Vec2(1, 0)}},
                                           ProgressCase{"BarReversed",
                                                        ProgressTimer::Type::BAR,
                                                        true,
                                                        Vec2(0, 0.5f),
                                                        Vec2(1, 0),
                                                        50,
                                                        {Vec2(0, 1), Vec2(0, 0), Vec2(0, 1), Vec2(0, 0), Vec2(0.5f, 1),
                                                         Vec2(0.5f, 0), Vec2(1, 1), Vec2(1, 0)}}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) {
                             return std::string(info.param.name);
                         });

class ProgressTimerTest : public testkit::SceneRenderTest {};

TEST_F(ProgressTimerTest, ValuesAreClampedAndANullSpriteIsIgnored) {
    Sprite* sprite = progressSprite();
    ProgressTimer* timer = ProgressTimer::create(sprite);
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0.0f);
    EXPECT_EQ(timer->getVertexCount(), 3);
    timer->setMidpoint(Vec2(2, -1));
    EXPECT_EQ(timer->getMidpoint(), Vec2(1, 0));
    timer->setSprite(nullptr);
    EXPECT_EQ(timer->getSprite(), sprite);
    timer->setType(ProgressTimer::Type::BAR);
    EXPECT_EQ(timer->getVertexCount(), 0);
}

TEST_F(ProgressTimerTest, ProgressActionsDriveThePercentageOfTimersOnly) {
    ProgressTimer* timer = ProgressTimer::create(progressSprite());
    timer->setPercentage(20);
    ProgressTo* to = ProgressTo::create(1.0f, 80);
    to->startWithTarget(timer);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50.0f);
    EXPECT_EQ(to->reverse(), nullptr);

    ProgressFromTo* reversed = ProgressFromTo::create(2.0f, 10, 90)->reverse();
    reversed->startWithTarget(timer);
    reversed->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 70.0f);
    EXPECT_FLOAT_EQ(reversed->clone()->getDuration(), 2.0f);
}

class ProgressTimerRenderTest : public testkit::SceneRenderTest {};

TEST_F(ProgressTimerRenderTest, RadialAndBarTimersMatchTheGolden) {
    Scene* scene = Scene::create();
    struct Placed {
        ProgressTimer::Type type;
        bool reverse;
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        Vec2 position;
    };
    const Placed placed[] = {
        {ProgressTimer::Type::RADIAL, false, kProgressMid, kProgressFull, 30, Vec2(80, 240)},
        {ProgressTimer::Type::RADIAL, true, kProgressMid, kProgressFull, 70, Vec2(240, 240)},
        {ProgressTimer::Type::RADIAL, false, Vec2(0.25f, 0.75f), kProgressFull, 55, Vec2(400, 240)},
        {ProgressTimer::Type::BAR, false, Vec2(0, 0.5f), Vec2(1, 0), 40, Vec2(80, 80)},
        {ProgressTimer::Type::BAR, false, kProgressMid, kProgressFull, 60, Vec2(240, 80)},
        {ProgressTimer::Type::BAR, true, Vec2(0.5f, 0.5f), Vec2(1, 0), 50, Vec2(400, 80)},
    };
    for (const Placed& p : placed) {
        ProgressTimer* timer = ProgressTimer::create(progressSprite());
        timer->setType(p.type);
        timer->setReverseDirection(p.reverse);
        timer->setMidpoint(p.midpoint);
        timer->setBarChangeRate(p.rate);
        timer->setPercentage(p.percentage);
        timer->setScale(14.0f);
        timer->setPosition(p.position);
        scene->addChild(timer);
    }
    drawFrame(scene);
    EXPECT_TRUE(testkit::matchesGoldenImage("progress_radial_bar_480x320", readFrame(), 2, 0.002));
}

} // namespace
