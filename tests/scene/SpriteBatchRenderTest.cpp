// Sprites drawn by themselves and through batch nodes: the pixels of both ways agree, and a batch
// draws each texture with one call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteBatchNode.h"
#include "scene/graph/SpriteFrame.h"

using namespace talvik2d;
namespace pl = spritetest::plist;

namespace {

class SpriteBatchRenderTest : public spritetest::SpriteRenderTest {
protected:
    void SetUp() override {
        spritetest::SpriteRenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        texture = loadSheet("batch-a", spritetest::gradientImage());
        ASSERT_NE(texture, nullptr);
    }

    // A format 2 sheet over the image: plain, trimmed, rotated, and rotated-and-trimmed frames whose
    // edges all land on whole pixels.
    Texture2D* loadSheet(const std::string& prefix, const testkit::RgbaImage& image) {
        spritetest::writeImage(prefix + ".png", image);
        auto frame = [](const char* rect, bool rotated, const char* offset, const char* source) {
            return pl::dict({{"frame", pl::str(rect)},
                             {"rotated", pl::boolean(rotated)},
                             {"offset", pl::str(offset)},
                             {"sourceSize", pl::str(source)}});
        };
        const std::string sheet = spritetest::writeText(
            prefix + ".plist",
            pl::document(pl::dict(
                {{"frames", pl::dict({{prefix + "-plain", frame("{{0,0},{16,16}}", false, "{0,0}", "{16,16}")},
                                      {prefix + "-trim", frame("{{16,0},{10,12}}", false, "{2,-1}", "{16,16}")},
                                      {prefix + "-rot", frame("{{32,0},{12,8}}", true, "{0,0}", "{12,8}")},
                                      {prefix + "-rottrim", frame("{{44,0},{10,6}}", true, "{-1,2}", "{14,12}")}})},
                 {"metadata",
                  pl::dict({{"format", pl::integer(2)}, {"textureFileName", pl::str(prefix + ".png")}})}})));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        Texture2D* t = cache()->getTextureForKey(spritetest::outputPath(prefix + ".png"));
        if (t) t->setAliasTexParameters();
        return t;
    }

    // 200 sprites of the sheet with every kind of frame, node rotations by quarter turns, flips set
    // before and after joining the parent, tints, opacities, scales and nested children in front of and
    // behind their parent.
    void populate(Node* parent, const std::string& prefix) {
        const char* kinds[] = {"-plain", "-trim", "-rot", "-rottrim"};
        for (int i = 0; i < 200; ++i) {
            Sprite* sprite = Sprite::createWithSpriteFrameName(prefix + kinds[i % 4]);
            ASSERT_NE(sprite, nullptr);
            if (i % 6 == 0) sprite->setFlippedY(true);
            parent->addChild(sprite, i % 9 - 4);
            sprite->setPosition(static_cast<float>((i % 20) * 12 + 10), static_cast<float>((i / 20) * 24 + 14));
            sprite->setRotation(static_cast<float>((i / 4 % 4) * 90));
            if (i % 3 == 0) sprite->setFlippedX(true);
            if (i % 5 == 0) sprite->setFlippedY(!sprite->isFlippedY());
            if (i % 11 == 0) sprite->setScale(2.0f);
            sprite->setColor(Rgb8Color(static_cast<uint8_t>(255 - i), static_cast<uint8_t>(128 + i / 2),
                                       static_cast<uint8_t>(i * 7 % 256)));
            sprite->setOpacity(static_cast<uint8_t>(255 - (i % 7) * 30));
            if (i % 10 == 0) {
                Sprite* behind = Sprite::createWithSpriteFrameName(prefix + "-plain");
                Sprite* before = Sprite::createWithSpriteFrameName(prefix + "-rot");
                sprite->addChild(behind, -1);
                sprite->addChild(before, 1);
                behind->setPosition(4, 4);
                before->setPosition(14, 10);
                before->setFlippedX(true);
                behind->setOpacity(200);
            }
        }
    }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchRenderTest, BatchedSceneMatchesSelfRenderedSpritesPixelForPixel) {
    Node* plain = Node::create();
    populate(plain, "batch-a");
    scene->addChild(plain);
    const testkit::RgbaImage selfRendered = renderFrame();
    scene->removeChild(plain, true);

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    ASSERT_NE(batch, nullptr);
    populate(batch, "batch-a");
    EXPECT_EQ(batch->getDescendants().size(), 240u);
    scene->addChild(batch);
    const testkit::RgbaImage batched = renderFrame();

    // The picture is not empty: most of the grid is covered.
    int covered = 0;
    for (size_t p = 3; p < selfRendered.pixels.size(); p += 4) covered += selfRendered.pixels[p] != 0;
    EXPECT_GT(covered, selfRendered.width * selfRendered.height / 2);
    EXPECT_TRUE(testkit::imagesMatch(selfRendered, batched, 0, "sprite-batch-equivalence"));

    // Moving, hiding and re-tinting batched sprites after the first frame reaches the atlas, the same
    // way it reaches self-rendered sprites.
    auto changeSome = [](Node* parent) {
        const auto& children = parent->getChildren();
        for (ssize_t i = 0; i < children.size(); i += 7) {
            auto* sprite = static_cast<Sprite*>(children.at(i));
            sprite->setPosition(sprite->getPosition() + Vec2(3, 5));
            sprite->setColor(Rgb8Color(40, 200, 90));
            if (i % 3 == 0) sprite->setVisible(false);
            if (i % 2 == 0) sprite->setFlippedX(!sprite->isFlippedX());
        }
    };
    changeSome(batch);
    const testkit::RgbaImage batchedChanged = renderFrame();
    scene->removeChild(batch, true);
    Node* plain2 = Node::create();
    populate(plain2, "batch-a");
    scene->addChild(plain2);
    renderFrame();
    changeSome(plain2);
    EXPECT_TRUE(testkit::imagesMatch(renderFrame(), batchedChanged, 0, "sprite-batch-equivalence-changed"));
}

TEST_F(SpriteBatchRenderTest, OneDrawCallPerTexture) {
    Texture2D* second = loadSheet("batch-b", spritetest::gradientImage(64));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->getName(), texture->getName());
    renderFrame();
    const int baseline = drawCallsOfOneFrame();

    SpriteBatchNode* a = SpriteBatchNode::createWithTexture(texture);
    SpriteBatchNode* b = SpriteBatchNode::createWithTexture(second);
    populate(a, "batch-a");
    populate(b, "batch-b");
    scene->addChild(a);
    scene->addChild(b);
    EXPECT_EQ(drawCallsOfOneFrame() - baseline, 2);
}

TEST_F(SpriteBatchRenderTest, TexelsLandWhereTheFrameSays) {
    // Rows are stored top first: texel (x, y) of the gradient is (x * 255 / 63, y * 255 / 63, 128).
    auto texel = [](int x, int y) {
        return std::vector<uint8_t>{static_cast<uint8_t>(x * 255 / 63), static_cast<uint8_t>(y * 255 / 63), 128, 255};
    };
    Sprite* plain = Sprite::createWithSpriteFrameName("batch-a-plain");
    Sprite* rotated = Sprite::createWithSpriteFrameName("batch-a-rot");
    Sprite* trimmed = Sprite::createWithSpriteFrameName("batch-a-trim");
    plain->setPosition(40, 40);    // covers x 32..47, y 32..47 (y up)
    rotated->setPosition(100, 40); // 12 by 8: x 94..105, y 36..43
    trimmed->setPosition(160, 40); // content 16 by 16 at x 152..167, y 32..47; image at offset (5, 1)
    trimmed->setFlippedX(true);    // image then at offset (1, 1)
    scene->addChild(plain);
    scene->addChild(rotated);
    scene->addChild(trimmed);
    renderFrame();
    const int top = height() - 1;
    const struct {
        const char* what;
        int x, y; // bottom-left origin
        std::vector<uint8_t> expected;
    } cases[] = {
        {"plain top-left", 32, 47, texel(0, 0)},
        {"plain top-right", 47, 47, texel(15, 0)},
        {"plain bottom-left", 32, 32, texel(0, 15)},
        // Stored turned: the shown bottom-left is the stored top-left, the shown top-left the stored top-right.
        {"rotated bottom-left", 94, 36, texel(32, 0)},
        {"rotated top-left", 94, 43, texel(39, 0)},
        {"rotated bottom-right", 105, 36, texel(32, 11)},
        {"trimmed, flipped: right edge of the image", 152 + 1, 32 + 1 + 11, texel(25, 0)},
        {"trimmed, flipped: left of the image is the clear colour", 152, 40, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(pixelAt(c.x, top - c.y), c.expected) << c.what;
}

} // namespace
