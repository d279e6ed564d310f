// Frame animations and the animation cache with its property lists.
#include <gtest/gtest.h>

#include <string>

#include "runtime/AutoreleasePool.h"
#include "scene/SpriteTestSupport.h"
#include "scene/graph/Animation.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

using namespace talvik2d;
namespace pl = spritetest::plist;

namespace {

class AnimationTest : public spritetest::SpriteGLTest {
protected:
    void purgeCaches() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
    }
    SpriteFrame* frame(float x = 0) { return SpriteFrame::create("f.png", Rect(x, 0, 1, 1)); }
    Vector<AnimationFrame*> framesOfUnits(std::initializer_list<float> units) {
        Vector<AnimationFrame*> frames;
        for (float u : units) frames.pushBack(AnimationFrame::create(frame(), u, ValueMap()));
        return frames;
    }
};

TEST_F(AnimationTest, DurationsFollowTheDelayUnits) {
    Vector<SpriteFrame*> sprites{frame(0), frame(1), frame(2)};
    Animation* a = Animation::createWithSpriteFrames(sprites, 0.1f);
    EXPECT_FLOAT_EQ(a->getTotalDelayUnits(), 3);
    EXPECT_FLOAT_EQ(a->getDuration(), 3 * 0.1f);
    EXPECT_EQ(a->getLoops(), 1u);
    EXPECT_EQ(a->getFrames().at(1)->getSpriteFrame(), sprites.at(1));

    Animation* b = Animation::create(framesOfUnits({1, 2, 0.5f}), 0.2f, 0);
    EXPECT_FLOAT_EQ(b->getDuration(), 0.7f);
    EXPECT_EQ(b->getLoops(), 0u);
    // A shorter list keeps the old total.
    b->setFrames(framesOfUnits({1}));
    EXPECT_FLOAT_EQ(b->getDuration(), 0.7f);
    EXPECT_EQ(b->getFrames().size(), 1);

    Animation* empty = Animation::create();
    empty->addSpriteFrame(frame());
    spritetest::captureLog([&] { empty->addSpriteFrame(nullptr); });
    EXPECT_EQ(empty->getFrames().size(), 1);
    EXPECT_FLOAT_EQ(empty->getTotalDelayUnits(), 1);
}

TEST_F(AnimationTest, ClonesShareFramesAndFramesCloneTheirSpriteFrame) {
    Animation* original = Animation::create(framesOfUnits({1, 1}), 0.5f, 3);
    original->setRestoreOriginalFrame(true);
    auto* copy = static_cast<Animation*>(original->clone());
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getFrames().at(0), original->getFrames().at(0));
    original->getFrames().at(0)->setDelayUnits(5);
    EXPECT_FLOAT_EQ(copy->getFrames().at(0)->getDelayUnits(), 5);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 2); // taken when the clone was made

    ValueMap info{{"event", Value("hit")}};
    AnimationFrame* f = AnimationFrame::create(frame(7), 2, info);
    auto* fc = static_cast<AnimationFrame*>(f->clone());
    EXPECT_NE(fc->getSpriteFrame(), f->getSpriteFrame());
    EXPECT_EQ(fc->getSpriteFrame()->getRect().origin.x, 7);
    EXPECT_FLOAT_EQ(fc->getDelayUnits(), 2);
    EXPECT_EQ(fc->getUserInfo().at("event").asString(), "hit");
}

TEST_F(AnimationTest, FramesFromFilesAndTextures) {
    const std::string png = spritetest::writeImage("anim4.png", spritetest::gradientImage(4));
    Animation* a = Animation::create();
    a->addSpriteFrameWithFile(png);
    ASSERT_EQ(a->getFrames().size(), 1);
    EXPECT_TRUE(spritetest::sameRect(Rect(0, 0, 4, 4), a->getFrames().at(0)->getSpriteFrame()->getRect()));
    const std::string logged =
        spritetest::captureLog([&] { a->addSpriteFrameWithFile(spritetest::outputPath("none.png")); });
    EXPECT_NE(logged.find("cannot load"), std::string::npos);
    a->addSpriteFrameWithTexture(cache()->addImage(png), Rect(1, 1, 2, 2));
    EXPECT_EQ(a->getFrames().size(), 2);
    EXPECT_FLOAT_EQ(a->getTotalDelayUnits(), 2);
}

TEST_F(AnimationTest, CacheAddsReplacesAndRemoves) {
    AnimationCache* animations = AnimationCache::getInstance();
    Animation* first = Animation::create();
    first->retain();
    animations->addAnimation(first, "walk");
    EXPECT_EQ(animations->getAnimation("walk"), first);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(first->getReferenceCount(), 2u);
    animations->addAnimation(Animation::create(), "walk");
    EXPECT_EQ(first->getReferenceCount(), 1u); // released by the replacement
    first->release();
    spritetest::captureLog([&] { animations->addAnimation(nullptr, "none"); });
    EXPECT_EQ(animations->getAnimation("none"), nullptr);
    animations->removeAnimation("");
    animations->removeAnimation("walk");
    EXPECT_EQ(animations->getAnimation("walk"), nullptr);
}

class AnimationFileTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_EQ(std::system(("mkdir -p '" + spritetest::outputPath("anims") + "'").c_str()), 0);
        spritetest::writeImage("anims/hero.png", spritetest::gradientImage(8));
        const std::string f = pl::dict({{"frame", pl::str("{{0,0},{4,4}}")}});
        spritetest::writeText("anims/hero.plist",
                              pl::document(pl::dict({{"frames", pl::dict({{"a", f}, {"b", f}, {"c", f}})},
                                                     {"metadata", pl::dict({{"format", pl::integer(1)}})}})));
    }
    std::string writeAnimations(const std::string& name, int format, const std::string& animations) {
        return spritetest::writeText(
            "anims/" + name,
            pl::document(pl::dict({{"animations", animations},
                                   {"properties", pl::dict({{"format", pl::integer(format)},
                                                            {"spritesheets", pl::array({pl::str("hero.plist")})}})}})));
    }
};

TEST_F(AnimationFileTest, Format1DropsMissingFrames) {
    const std::string file = writeAnimations(
        "one.plist", 1,
        pl::dict({{"run", pl::dict({{"frames", pl::array({pl::str("a"), pl::str("x"), pl::str("b")})},
                                    {"delay", pl::real(0.25)}})},
                  {"ghost", pl::dict({{"frames", pl::array({pl::str("x")})}, {"delay", pl::real(0.1)}})},
                  {"empty", pl::dict({{"frames", pl::array({})}, {"delay", pl::real(0.1)}})}}));
    AnimationCache* animations = AnimationCache::getInstance();
    spritetest::captureLog([&] { animations->addAnimationsWithFile(file); });
    // The sheet named in the file was found next to it.
    ASSERT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("a"), nullptr);
    Animation* run = animations->getAnimation("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getFrames().size(), 2);
    EXPECT_FLOAT_EQ(run->getDuration(), 2 * 0.25f);
    EXPECT_EQ(run->getLoops(), 1u);
    EXPECT_FALSE(run->getRestoreOriginalFrame());
    EXPECT_EQ(animations->getAnimation("ghost"), nullptr);
    EXPECT_EQ(animations->getAnimation("empty"), nullptr);
}

TEST_F(AnimationFileTest, Format2ReadsUnitsLoopsAndNotifications) {
    auto frameDict = [](const char* name, double units, bool withInfo) {
        std::vector<std::pair<std::string, std::string>> d = {{"spriteframe", pl::str(name)},
                                                              {"delayUnits", pl::real(units)}};
        d.push_back({"notification", withInfo ? pl::dict({{"sound", pl::str("step")}}) : pl::str("not a dict")});
        return pl::dict(d);
    };
    const std::string file = writeAnimations(
        "two.plist", 2,
        pl::dict({{"jump", pl::dict({{"frames", pl::array({frameDict("a", 2, true), frameDict("x", 1, false),
                                                           frameDict("c", 1, false), pl::str("not a frame")})},
                                     {"delayPerUnit", pl::real(0.1)},
                                     {"restoreOriginalFrame", pl::boolean(true)}})},
                  {"still", pl::dict({{"frames", pl::array({frameDict("x", 1, false)})},
                                      {"delayPerUnit", pl::real(0.1)},
                                      {"loops", pl::integer(0)}})}}));
    AnimationCache* animations = AnimationCache::getInstance();
    spritetest::captureLog([&] { animations->addAnimationsWithFile(file); });
    Animation* jump = animations->getAnimation("jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_EQ(jump->getFrames().size(), 2);
    EXPECT_FLOAT_EQ(jump->getDuration(), 0.3f);
    EXPECT_FLOAT_EQ(jump->getFrames().at(0)->getDelayUnits(), 2);
    EXPECT_EQ(jump->getFrames().at(0)->getUserInfo().at("sound").asString(), "step");
    EXPECT_TRUE(jump->getFrames().at(1)->getUserInfo().empty());
    EXPECT_EQ(jump->getLoops(), 1u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    // Added although none of its frames exists; loops 0 is kept.
    Animation* still = animations->getAnimation("still");
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->getFrames().empty());
    EXPECT_EQ(still->getLoops(), 0u);
}

TEST_F(AnimationFileTest, UnknownFormatsAndShapesAddNothing) {
    const std::string anim = pl::dict({{"frames", pl::array({pl::str("a")})}, {"delay", pl::real(0.1)}});
    const std::string three = writeAnimations("three.plist", 3, pl::dict({{"w3", anim}}));
    AnimationCache* animations = AnimationCache::getInstance();
    std::string logged = spritetest::captureLog([&] { animations->addAnimationsWithFile(three); });
    EXPECT_NE(logged.find("unsupported animation format 3"), std::string::npos) << logged;
    EXPECT_EQ(animations->getAnimationCount(), 0u);
    // The sheets were loaded all the same.
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("a"), nullptr);

    const std::string shapes =
        writeAnimations("shapes.plist", 1,
                        pl::dict({{"notdict", pl::str("x")},
                                  {"badframes", pl::dict({{"frames", pl::str("a")}, {"delay", pl::real(0.1)}})},
                                  {"good", anim}}));
    logged = spritetest::captureLog([&] { animations->addAnimationsWithFile(shapes); });
    EXPECT_NE(logged.find("animation \"notdict\" is not a dictionary"), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"frames\" of animation \"badframes\" has the wrong type"), std::string::npos) << logged;
    EXPECT_NE(animations->getAnimation("good"), nullptr);
    EXPECT_EQ(animations->getAnimationCount(), 1u);

    spritetest::captureLog([&] { animations->addAnimationsWithFile(spritetest::outputPath("anims/none.plist")); });
    EXPECT_EQ(animations->getAnimationCount(), 1u);
}

class DirectorCachePurgeTest : public AnimationTest {};

TEST_F(DirectorCachePurgeTest, PurgeDropsUnusedFramesAndResetDropsBothCaches) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    SpriteFrame* kept = frame();
    kept->retain();
    frames->addSpriteFrame(kept, "kept");
    frames->addSpriteFrame(frame(), "unused");
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    spritetest::captureLog([&] { director->purgeCachedData(); });
    EXPECT_EQ(frames->getSpriteFrameByName("unused"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("kept"), kept);

    AnimationCache::getInstance()->addAnimation(Animation::create(), "a");
    director->end(); // the purge at the next tick resets the director
    director->mainLoop();
    EXPECT_EQ(kept->getReferenceCount(), 1u); // the cache let go of it
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimationCount(), 0u);
    kept->release();
}

} // namespace
