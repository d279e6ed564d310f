// Sprite on its own: initialisers, the white texture, frames, texture coordinates, offsets, flips,
// colours and blending.
#include <gtest/gtest.h>

#include <string>

#include "device/Image.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/Animation.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrame.h"
#include "scene/graph/SpriteFrameCache.h"

using namespace talvik2d;
using spritetest::sameRect;
using spritetest::sameSize;

namespace {

class SpriteTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texturePath = spritetest::writeImage("sprite-64.png", spritetest::gradientImage());
        texture = cache()->addImage(texturePath);
        ASSERT_NE(texture, nullptr);
    }
    void TearDown() override {
        if (director) director->setContentScaleFactor(1.0f);
        spritetest::SpriteRenderTest::TearDown();
    }
    std::string texturePath;
    Texture2D* texture = nullptr;
};

TEST_F(SpriteTest, EmptySpriteShowsTheSharedWhiteTexture) {
    Sprite* a = Sprite::create();
    ASSERT_NE(a, nullptr);
    Texture2D* white = a->getTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white, cache()->getTextureForKey("/zq_2x2_white_image"));
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    EXPECT_TRUE(sameRect(Rect::ZERO, a->getTextureRect()));
    EXPECT_TRUE(sameSize(Size(0, 0), a->getContentSize()));
    EXPECT_EQ(Sprite::create()->getTexture(), white);
    // The white texture is not premultiplied.
    EXPECT_EQ(a->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(a->isOpacityModifyRGB());
    EXPECT_EQ(a->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(a->getDescription(), "<Sprite | Tag = -1, TextureID = " + std::to_string(white->getName()) + ">");
}

TEST_F(SpriteTest, FilesAndTexturesGiveTheirSizes) {
    Sprite* fromFile = Sprite::create(texturePath);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getTexture(), texture);
    EXPECT_TRUE(sameSize(Size(64, 64), fromFile->getContentSize()));
    EXPECT_EQ(fromFile->getResourceName(), texturePath);
    EXPECT_EQ(fromFile->getResourceType(), 0);
    EXPECT_EQ(fromFile->getBlendFunc(),
              texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED);

    Sprite* part = Sprite::createWithTexture(texture, Rect(8, 8, 16, 32));
    EXPECT_TRUE(sameSize(Size(16, 32), part->getContentSize()));
    const VertexQuad& q = part->getQuad();
    EXPECT_EQ(q.tr.vertices, Vec3(16, 32, 0));
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 8.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 8.0f / 64);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, 24.0f / 64);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 40.0f / 64);

    std::string logged;
    Sprite* missing = nullptr;
    logged = spritetest::captureLog([&] { missing = Sprite::create(spritetest::outputPath("nope.png")); });
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(logged.find("cannot load"), std::string::npos);
    EXPECT_EQ(Sprite::create(std::string()), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteTest, RotatedFramesTurnTheTextureCoordinates) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(8, 4, 16, 8), true, Vec2(), Size(16, 8));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    const VertexQuad& q = sprite->getQuad();
    // left = 8/64, right = (8+8)/64, top = 4/64, bottom = (4+16)/64
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 8.0f / 64);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 4.0f / 64);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 16.0f / 64);
    EXPECT_FLOAT_EQ(q.tr.texCoords.v, 20.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 16.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 4.0f / 64);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_FALSE(sprite->isFrameDisplayed(SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1))));
}

TEST_F(SpriteTest, TrimOffsetsFollowTheFlips) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 50, 40), false, Vec2(3, -2), Size(100, 80));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(28, 18));
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(28, 18, 0));
    sprite->setFlippedX(true);
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(22, 18));
    // Self render mirrors the vertices: the image now spans x 22..72 of the 100-wide box.
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(72, 18, 0));
    EXPECT_EQ(sprite->getQuad().br.vertices, Vec3(22, 18, 0));
    sprite->setFlippedX(true); // the same value again changes nothing
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(72, 18, 0));
    sprite->setFlippedY(true);
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(22, 22));
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(72, 62, 0));
}

TEST_F(SpriteTest, ColourIsPremultipliedByOpacity) {
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setOpacityModifyRGB(true);
    sprite->setOpacity(128);
    EXPECT_EQ(sprite->getQuad().tl.colors, Rgba8Color(128, 128, 128, 128));
    sprite->setColor(Rgb8Color(255, 0, 100));
    EXPECT_EQ(sprite->getQuad().br.colors, Rgba8Color(128, 0, 50, 128));
    sprite->setOpacityModifyRGB(false);
    EXPECT_EQ(sprite->getQuad().br.colors, Rgba8Color(255, 0, 100, 128));
    // Opaque again, premultiplied or not, the colour is itself.
    sprite->setOpacity(255);
    EXPECT_EQ(sprite->getQuad().tl.colors, Rgba8Color(255, 0, 100, 255));
    sprite->setOpacityModifyRGB(true);
    sprite->setColor(Rgb8Color(254, 1, 127));
    EXPECT_EQ(sprite->getQuad().tr.colors, Rgba8Color(254, 1, 127, 255));
}

// The colour reaches every vertex the sprite draws: a rectangle's triangles are its quad, a polygon's its own
// vertices (the quad, kept for a batch node, takes it as well).
TEST_F(SpriteTest, ColourReachesEveryVertexTheSpriteDraws) {
    PolygonInfo info;
    info.filename = texturePath;
    info.rect = Rect(0, 0, 16, 16);
    TriangleList list;
    list.verts = new TexturedVertex[5]();
    list.indices = new unsigned short[9]{0, 1, 2, 0, 2, 3, 0, 3, 4};
    list.vertCount = 5;
    list.indexCount = 9;
    info.adoptTriangles(list);
    struct Case {
        const char* label;
        Sprite* sprite;
    } cases[] = {{"rectangle", Sprite::createWithTexture(texture)}, {"polygon of five", Sprite::create(info)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.sprite, nullptr);
        c.sprite->setOpacity(200);
        c.sprite->setColor(Rgb8Color(10, 20, 30));
        const Rgba8Color want =
            c.sprite->isOpacityModifyRGB() ? Rgba8Color(7, 15, 23, 200) : Rgba8Color(10, 20, 30, 200);
        const TriangleList& drawn = c.sprite->getPolygonInfo().triangles;
        ASSERT_GT(drawn.vertCount, 0);
        for (int i = 0; i < drawn.vertCount; ++i) EXPECT_EQ(drawn.verts[i].colors, want) << "vertex " << i;
        EXPECT_EQ(c.sprite->getQuad().tl.colors, want);
        EXPECT_EQ(c.sprite->getQuad().br.colors, want);
    }
}

// A sprite's subclass that counts the colour hooks setColor runs through.
class HookedSprite : public Sprite {
public:
    static HookedSprite* create(Texture2D* texture) {
        auto* sprite = new HookedSprite();
        sprite->initWithTexture(texture);
        sprite->autorelease();
        return sprite;
    }
    void updateCascadeColor() override {
        ++cascades;
        Sprite::updateCascadeColor();
    }
    void updateDisplayedColor(const Rgb8Color& parentColor) override {
        ++displayed;
        Sprite::updateDisplayedColor(parentColor);
    }
    void updateColor() override {
        ++updates;
        Sprite::updateColor();
    }
    int cascades = 0, displayed = 0, updates = 0;
};

// setColor on a sprite, plain or subclassed, under a parent that cascades or not, with a child reached when
// the sprite cascades: the displayed colour is the truncated product, the quad takes it, every hook runs.
TEST_F(SpriteTest, SetColourCascadesAndRunsASubclasssHooks) {
    struct Case {
        const char* label;
        bool subclass;
        bool parentCascades;
        bool spriteCascades;
        Rgb8Color displayed;
        Rgb8Color childDisplayed;
    } cases[] = {
        {"plain alone", false, false, false, Rgb8Color(128, 128, 255), Rgb8Color::WHITE},
        {"plain under a cascading parent", false, true, false, Rgb8Color(64, 128, 0), Rgb8Color::WHITE},
        {"plain cascading to its child", false, true, true, Rgb8Color(64, 128, 0), Rgb8Color(64, 128, 0)},
        {"subclass under a cascading parent", true, true, true, Rgb8Color(64, 128, 0), Rgb8Color(64, 128, 0)},
        {"subclass alone", true, false, false, Rgb8Color(128, 128, 255), Rgb8Color::WHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node* parent = Node::create();
        parent->setColor(Rgb8Color(128, 255, 0));
        parent->setCascadeColorEnabled(c.parentCascades);
        HookedSprite* hooked = c.subclass ? HookedSprite::create(texture) : nullptr;
        Sprite* sprite = hooked ? hooked : Sprite::createWithTexture(texture);
        sprite->setOpacityModifyRGB(false);
        parent->addChild(sprite);
        Sprite* child = Sprite::createWithTexture(texture);
        sprite->addChild(child);
        sprite->setCascadeColorEnabled(c.spriteCascades);
        const int cascadesBefore = hooked ? hooked->cascades : 0;
        const int displayedBefore = hooked ? hooked->displayed : 0;
        const int updatesBefore = hooked ? hooked->updates : 0;

        sprite->setColor(Rgb8Color(128, 128, 255));
        EXPECT_EQ(sprite->getColor(), Rgb8Color(128, 128, 255));
        EXPECT_EQ(sprite->getDisplayedColor(), c.displayed);
        const Rgba8Color quad(c.displayed.r, c.displayed.g, c.displayed.b, 255);
        EXPECT_EQ(sprite->getQuad().tl.colors, quad);
        EXPECT_EQ(sprite->getQuad().br.colors, quad);
        EXPECT_EQ(child->getDisplayedColor(), c.childDisplayed);
        if (hooked) {
            EXPECT_EQ(hooked->cascades, cascadesBefore + 1);
            EXPECT_EQ(hooked->displayed, displayedBefore + 1);
            EXPECT_EQ(hooked->updates, updatesBefore + 1);
        }
    }
}

TEST_F(SpriteTest, FramesByNameAndAnimationsIgnoreWhatDoesNotExist) {
    SpriteFrame* a = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8));
    SpriteFrame* b = SpriteFrame::createWithTexture(texture, Rect(8, 0, 4, 4));
    SpriteFrameCache::getInstance()->addSpriteFrame(a, "a");
    Animation* animation = Animation::create();
    animation->addSpriteFrame(a);
    animation->addSpriteFrame(b);
    AnimationCache::getInstance()->addAnimation(animation, "ab");

    Sprite* sprite = Sprite::createWithSpriteFrameName("a");
    ASSERT_NE(sprite, nullptr);
    sprite->setDisplayFrameWithAnimationName("ab", 1);
    EXPECT_EQ(sprite->getSpriteFrame(), b);
    const std::string logged = spritetest::captureLog([&] {
        sprite->setSpriteFrame("unknown");
        sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
        sprite->setDisplayFrameWithAnimationName("missing", 0);
        sprite->setDisplayFrameWithAnimationName("ab", 2);
        sprite->setDisplayFrameWithAnimationName("ab", -1);
        EXPECT_EQ(Sprite::createWithSpriteFrameName("unknown"), nullptr);
    });
    EXPECT_EQ(sprite->getSpriteFrame(), b);
    EXPECT_TRUE(sameRect(Rect(8, 0, 4, 4), sprite->getTextureRect()));
    for (const char* message : {"no sprite frame named \"unknown\"", "null sprite frame", "no animation named",
                                "has no frame 2", "has no frame -1"})
        EXPECT_NE(logged.find(message), std::string::npos) << message << ": " << logged;
}

TEST_F(SpriteTest, SpriteWithoutAHeldFrameDescribesItselfInPixels) {
    director->setContentScaleFactor(2.0f);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(1, 2, 3, 4));
    SpriteFrame* frame = sprite->getSpriteFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(sameRect(Rect(2, 4, 6, 8), frame->getRectInPixels()));
    EXPECT_TRUE(sameSize(Size(6, 8), frame->getOriginalSizeInPixels()));
    EXPECT_EQ(frame->getTexture(), texture);
}

TEST_F(SpriteTest, PolygonSpritesDrawOnlyTheirTriangles) {
    // A right triangle covering the lower-left half of a 16 by 16 area of the gradient.
    PolygonInfo info;
    info.filename = texturePath;
    info.rect = Rect(0, 0, 16, 16);
    TriangleList list;
    list.verts = new TexturedVertex[3];
    list.indices = new unsigned short[3]{0, 1, 2};
    list.vertCount = list.indexCount = 3;
    const Vec3 corners[] = {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}};
    for (int i = 0; i < 3; ++i) {
        list.verts[i].vertices = corners[i];
        list.verts[i].colors = Rgba8Color(255, 255, 255, 255);
        list.verts[i].texCoords = {corners[i].x / 64, (16 - corners[i].y) / 64};
    }
    info.adoptTriangles(list);
    Sprite* sprite = Sprite::create(info);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sameSize(Size(16, 16), sprite->getContentSize()));
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 3u);
    sprite->setAnchorPoint(Vec2());
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    renderFrame();
    const int top = height() - 1;
    EXPECT_EQ(pixelAt(101, top - 101)[3], 255);                               // inside the triangle
    EXPECT_EQ(pixelAt(114, top - 114), (std::vector<uint8_t>{0, 0, 0, 255})); // outside: the clear colour

    PolygonInfo missing;
    missing.filename = spritetest::outputPath("no-polygon.png");
    spritetest::captureLog([&] { EXPECT_EQ(Sprite::create(missing), nullptr); });
}

TEST_F(SpriteTest, SpritesOutsideTheScreenAreCulled) {
    Sprite* inside = Sprite::createWithTexture(texture);
    inside->setPosition(64, 64);
    scene->addChild(inside);
    renderFrame();
    const std::vector<int> alone = indexCountsOfOneFrame();
    Sprite* outside = Sprite::createWithTexture(texture);
    outside->setPosition(-500, -500);
    scene->addChild(outside);
    renderFrame();
    // Drawn, the second sprite would join the first one's draw (12 indices) or add one.
    EXPECT_EQ(indexCountsOfOneFrame(), alone);
    outside->setPosition(120, 120);
    renderFrame();
    EXPECT_NE(indexCountsOfOneFrame(), alone);
}

} // namespace
