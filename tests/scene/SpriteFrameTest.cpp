#include <gtest/gtest.h>

#include "scene/SpriteTestSupport.h"
#include "scene/graph/SpriteFrame.h"

using namespace talvik2d;
using spritetest::sameRect;
using spritetest::sameSize;

namespace {

class SpriteFrameTest : public spritetest::SpriteGLTest {
protected:
    void TearDown() override {
        if (director) director->setContentScaleFactor(1.0f);
        spritetest::SpriteGLTest::TearDown();
    }
    std::string whitePng() {
        return spritetest::writeImage("frame-white.png", spritetest::imageFromRows({"##", "##"}, [](char) {
                                          return std::vector<uint8_t>{255, 255, 255, 255};
                                      }));
    }
};

TEST_F(SpriteFrameTest, PointsAndPixelsFollowTheScaleFactor) {
    director->setContentScaleFactor(2.0f);
    SpriteFrame* frame = SpriteFrame::create("x.png", Rect(1, 2, 3, 4));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(sameRect(Rect(2, 4, 6, 8), frame->getRectInPixels()));
    EXPECT_TRUE(sameRect(Rect(1, 2, 3, 4), frame->getRect()));
    EXPECT_TRUE(sameSize(Size(6, 8), frame->getOriginalSizeInPixels()));
    EXPECT_TRUE(sameSize(Size(3, 4), frame->getOriginalSize()));
    EXPECT_FALSE(frame->isRotated());

    frame->setRectInPixels(Rect(10, 10, 20, 20));
    EXPECT_TRUE(sameRect(Rect(5, 5, 10, 10), frame->getRect()));
    frame->setRect(Rect(1, 1, 1, 1));
    EXPECT_TRUE(sameRect(Rect(2, 2, 2, 2), frame->getRectInPixels()));
    frame->setOffsetInPixels(Vec2(4, -6));
    EXPECT_EQ(frame->getOffset(), Vec2(2, -3));
    frame->setOffset(Vec2(1, 1));
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2(2, 2));
    // The original-size setters write one side each.
    frame->setOriginalSize(Size(50, 50));
    EXPECT_TRUE(sameSize(Size(6, 8), frame->getOriginalSizeInPixels()));
    frame->setOriginalSizeInPixels(Size(7, 7));
    EXPECT_TRUE(sameSize(Size(50, 50), frame->getOriginalSize()));

    SpriteFrame* full = SpriteFrame::create("x.png", Rect(2, 2, 4, 4), true, Vec2(2, 4), Size(10, 12));
    EXPECT_TRUE(sameRect(Rect(1, 1, 2, 2), full->getRect()));
    EXPECT_EQ(full->getOffset(), Vec2(1, 2));
    EXPECT_TRUE(sameSize(Size(5, 6), full->getOriginalSize()));
    EXPECT_TRUE(full->isRotated());
}

TEST_F(SpriteFrameTest, AnchorPointIsOptional) {
    SpriteFrame* frame = SpriteFrame::create("x.png", Rect(0, 0, 1, 1));
    EXPECT_FALSE(frame->hasAnchorPoint());
    frame->setAnchorPoint(Vec2(0.5f, 0.5f));
    EXPECT_TRUE(frame->hasAnchorPoint());
}

TEST_F(SpriteFrameTest, FrameByNameAsksTheCacheUntilItHoldsATexture) {
    const std::string path = whitePng();
    SpriteFrame* frame = SpriteFrame::create(path, Rect(0, 0, 2, 2));
    Texture2D* first = frame->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getReferenceCount(), 1u); // not kept by the frame
    cache()->removeTextureForKey(path);
    Texture2D* second = frame->getTexture();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cache()->getTextureForKey(path), second);

    frame->setTexture(second);
    cache()->removeTexture(second);
    EXPECT_EQ(frame->getTexture(), second);
    EXPECT_EQ(cache()->getTextureForKey(path), nullptr);

    EXPECT_EQ(SpriteFrame::create(spritetest::outputPath("missing.png"), Rect(0, 0, 1, 1))->getTexture(), nullptr);
    EXPECT_EQ(SpriteFrame::create("", Rect(0, 0, 1, 1))->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, CloneDropsAnchorAndPolygon) {
    Texture2D* texture = cache()->addImage(whitePng());
    ASSERT_NE(texture, nullptr);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 1, 1, 1), true, Vec2(1, 0), Size(2, 2));
    frame->setAnchorPoint(Vec2(0, 1));
    VertexQuad quad{};
    PolygonInfo polygon;
    polygon.setQuad(&quad);
    frame->setPolygonInfo(polygon);
    EXPECT_TRUE(frame->hasPolygonInfo());
    EXPECT_TRUE(frame->getPolygonInfo().isVertsOwner);

    auto* copy = static_cast<SpriteFrame*>(frame->clone());
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_TRUE(sameRect(frame->getRectInPixels(), copy->getRectInPixels()));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(1, 0));
    EXPECT_TRUE(sameSize(Size(2, 2), copy->getOriginalSizeInPixels()));
    EXPECT_FALSE(copy->hasAnchorPoint());
    EXPECT_FALSE(copy->hasPolygonInfo());
}

} // namespace
