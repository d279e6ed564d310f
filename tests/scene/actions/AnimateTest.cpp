// Animate playing frames cut from one sheet texture, and the sprite flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/LogCapture.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "scene/SpriteTestSupport.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/Animate.h"
#include "scene/graph/Animation.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

using namespace talvik2d;

namespace {

class AnimateTest : public spritetest::SpriteGLTest {
protected:
    void SetUp() override {
        spritetest::SpriteGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        sheet = cache()->addImage(spritetest::writeImage("animate-sheet.png", spritetest::gradientImage()));
        ASSERT_NE(sheet, nullptr);
    }
    void purgeCaches() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
    }

    // Cell i of the 4 x 1 sheet of 16-pixel cells.
    SpriteFrame* cell(int i) { return SpriteFrame::createWithTexture(sheet, Rect(16.0f * i, 0, 16, 16)); }

    // One animation frame per delay unit given, each cut from the next cell; infos[i] when not empty.
    Animation* animation(std::vector<float> units, float delay, unsigned int loops, std::vector<ValueMap> infos = {}) {
        Vector<AnimationFrame*> frames;
        for (size_t i = 0; i < units.size(); ++i) {
            SpriteFrame* frame = cell(static_cast<int>(i));
            cells.push_back(frame);
            frames.pushBack(AnimationFrame::create(frame, units[i], i < infos.size() ? infos[i] : ValueMap()));
        }
        return Animation::create(frames, delay, loops);
    }

    Texture2D* sheet = nullptr;
    std::vector<SpriteFrame*> cells;
};

TEST_F(AnimateTest, ShowsEachFrameForItsShareOfTheTime) {
    Animate* animate = Animate::create(animation({1, 2, 1}, 0.1f, 1));
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    Sprite* sprite = Sprite::createWithTexture(sheet);
    animate->startWithTarget(sprite);
    const std::vector<std::pair<float, int>> samples = {{0.0f, 0}, {0.2f, 0},  {0.25f, 1},
                                                        {0.7f, 1}, {0.75f, 2}, {1.0f, 2}};
    for (const auto& [t, index] : samples) {
        animate->update(t);
        EXPECT_EQ(animate->getCurrentFrameIndex(), index) << t;
        EXPECT_EQ(sprite->getSpriteFrame()->getRect().origin.x, 16.0f * index) << t;
    }
}

TEST_F(AnimateTest, LoopsReplayTheFramesAndTheLastUpdateShowsTheLastFrame) {
    Animate* animate = Animate::create(animation({1, 1}, 1.0f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 4.0f);
    Sprite* sprite = Sprite::createWithTexture(sheet);
    animate->startWithTarget(sprite);
    const std::vector<std::pair<float, int>> samples = {{0.0f, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1.0f, 1}};
    for (const auto& [t, index] : samples) {
        animate->update(t);
        EXPECT_EQ(animate->getCurrentFrameIndex(), index) << t;
    }

    // A jump over several loops advances the loop count by one per update.
    Animate* three = Animate::create(animation({1, 1, 1}, 1.0f, 3));
    three->startWithTarget(sprite);
    three->update(0.1f);
    three->update(0.9f); // loop 2 of 0..2: counted as loop 1, frames replayed from 0 up to 0.7
    EXPECT_EQ(three->getCurrentFrameIndex(), 2);
}

TEST_F(AnimateTest, FramesWithUserInfoAnnounceThemselves) {
    ValueMap left;
    left["foot"] = Value("left");
    ValueMap right;
    right["foot"] = Value("right");
    Animate* animate = Animate::create(animation({1, 1, 1, 1}, 0.25f, 1, {ValueMap(), left, ValueMap(), right}));
    Sprite* sprite = Sprite::createWithTexture(sheet);

    std::vector<std::string> heard;
    EventListenerCustom* listener = director->getEventDispatcher()->addCustomEventListener(
        "ZQAnimationFrameDisplayedNotification", [&](EventCustom* event) {
            auto* info = static_cast<FrameDisplayedInfo*>(event->getUserData());
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->target, sprite);
            heard.push_back(info->userInfo->at("foot").asString());
        });
    animate->startWithTarget(sprite);
    for (float dt : {0.0f, 0.125f, 0.125f, 0.25f, 0.25f, 0.25f}) animate->step(dt);
    EXPECT_TRUE(animate->isDone());
    EXPECT_EQ(heard, (std::vector<std::string>{"left", "right"}));

    // A progress that passes several frames shows each and announces each one with info.
    heard.clear();
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(animate->getCurrentFrameIndex(), 3);
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(AnimateTest, RestoresTheOriginalFrameWhenStopped) {
    Animation* restoring = animation({1, 1}, 0.5f, 1);
    restoring->setRestoreOriginalFrame(true);
    SpriteFrame* original = cell(3);
    Sprite* sprite = Sprite::createWithSpriteFrame(original);
    Animate* animate = Animate::create(restoring);
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(sprite->getSpriteFrame(), cells[1]);
    animate->stop();
    EXPECT_EQ(sprite->getSpriteFrame(), original);
}

TEST_F(AnimateTest, CloneAndReverse) {
    Animation* source = animation({1, 3}, 0.5f, 2);
    source->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(source);
    Animate* back = animate->reverse();
    ASSERT_NE(back, nullptr);
    const Vector<AnimationFrame*>& frames = back->getAnimation()->getFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.at(0)->getDelayUnits(), 3.0f);
    EXPECT_EQ(frames.at(1)->getDelayUnits(), 1.0f);
    EXPECT_EQ(back->getAnimation()->getLoops(), 2u);
    EXPECT_TRUE(back->getAnimation()->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(back->getDuration(), animate->getDuration());

    Sprite* sprite = Sprite::createWithTexture(sheet);
    back->startWithTarget(sprite);
    back->update(0.35f); // start times 0 and 0.75 within a loop: 0.35 x 2 = 0.7 is still the first frame
    EXPECT_EQ(back->getCurrentFrameIndex(), 0);

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animate->getAnimation());
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
}

TEST_F(AnimateTest, NullAnimationsAndPlainNodesAreRefusedSafely) {
    std::string logged = testkit::capturedLog([] { EXPECT_EQ(Animate::create(nullptr), nullptr); });
    EXPECT_NE(logged.find("Animate"), std::string::npos);

    Node* plain = Node::create();
    Animate* animate = Animate::create(animation({1}, 0.5f, 1));
    logged = testkit::capturedLog([&] {
        animate->startWithTarget(plain);
        animate->update(1.0f);
        animate->stop();
        FlipX* flip = FlipX::create(true);
        flip->startWithTarget(plain);
        flip->step(0);
    });
    EXPECT_NE(logged.find("not a sprite"), std::string::npos);
}

TEST_F(AnimateTest, FlipsSetTheSpriteFlags) {
    Sprite* sprite = Sprite::createWithTexture(sheet);
    auto run = [&](FiniteTimeAction* action) {
        action->startWithTarget(sprite);
        action->step(0);
    };
    FlipX* flipX = FlipX::create(true);
    run(flipX);
    EXPECT_TRUE(sprite->isFlippedX());
    run(flipX->reverse());
    EXPECT_FALSE(sprite->isFlippedX());
    FlipY* flipY = FlipY::create(true);
    run(flipY->clone());
    EXPECT_TRUE(sprite->isFlippedY());
    run(flipY->reverse());
    EXPECT_FALSE(sprite->isFlippedY());
}

} // namespace
