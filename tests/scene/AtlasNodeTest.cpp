#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TexturedVertex.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/AtlasNode.h"

using namespace talvik2d;

namespace {

// Draws tile i of the texture at x = i * tile width: the least a subclass does.
class RowAtlas : public AtlasNode {
public:
    static RowAtlas* create(Texture2D* texture, int tile, int count) {
        auto* node = new RowAtlas();
        if (!node->initWithTexture(texture, tile, tile, count)) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }
    void updateAtlasValues() override {
        const float w = static_cast<float>(_itemWidth);
        const float texW = static_cast<float>(getTexture()->getPixelsWide());
        const float texH = static_cast<float>(getTexture()->getPixelsHigh());
        for (ssize_t i = 0; i < _textureAtlas->getCapacity(); ++i) {
            const int column = static_cast<int>(i) % _itemsPerRow;
            VertexQuad q{};
            const float x = static_cast<float>(i) * w;
            q.bl.vertices = Vec3(x, 0, 0);
            q.br.vertices = Vec3(x + w, 0, 0);
            q.tl.vertices = Vec3(x, w, 0);
            q.tr.vertices = Vec3(x + w, w, 0);
            const float left = column * w / texW, right = (column + 1) * w / texW, bottom = w / texH;
            q.bl.texCoords = {left, bottom};
            q.br.texCoords = {right, bottom};
            q.tl.texCoords = {left, 0};
            q.tr.texCoords = {right, 0};
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Rgba8Color(255, 255, 255, 255);
            _textureAtlas->updateQuad(&q, i);
        }
    }
};

// AtlasNode's own initialiser, reachable from a test.
class AtlasNodeProbe : public AtlasNode {
public:
    AtlasNodeProbe() = default;
};

class AtlasNodeTest : public spritetest::SpriteRenderTest {
protected:
    Texture2D* textureOfSize(int w, int h, bool premultiplied) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 255);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, premultiplied));
        Texture2D* t = cache()->addImage(image, "atlas-" + std::to_string(w) + "x" + std::to_string(h) +
                                                    (premultiplied ? "p" : "n"));
        image->release();
        return t;
    }
};

TEST_F(AtlasNodeTest, TheGridCountsWholeTiles) {
    Texture2D* texture = textureOfSize(256, 64, true);
    const struct { int tileW, tileH, perRow, perColumn; } cases[] = {{16, 32, 16, 2}, {24, 24, 10, 2}, {300, 10, 0, 6}};
    for (const auto& c : cases) {
        auto* node = new AtlasNodeProbe();
        ASSERT_TRUE(node->initWithTexture(texture, c.tileW, c.tileH, 4));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow) << c.tileW;
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn) << c.tileW;
        EXPECT_EQ(node->getQuadsToDraw(), 4);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 4);
        node->release();
    }
}

TEST_F(AtlasNodeTest, ColourIsPremultipliedOnlyForPremultipliedTextures) {
    RowAtlas* premultiplied = RowAtlas::create(textureOfSize(32, 32, true), 8, 2);
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    premultiplied->setOpacity(128);
    premultiplied->setColor(Rgb8Color(255, 128, 0));
    EXPECT_EQ(premultiplied->getDisplayedColor(), Rgb8Color(128, 64, 0));
    EXPECT_EQ(premultiplied->getColor(), Rgb8Color(255, 128, 0));
    premultiplied->setOpacity(255); // the channels follow the opacity
    EXPECT_EQ(premultiplied->getDisplayedColor(), Rgb8Color(255, 128, 0));
    premultiplied->setOpacity(128);
    premultiplied->setOpacityModifyRGB(false); // the colour as set comes back unchanged
    EXPECT_EQ(premultiplied->getDisplayedColor(), Rgb8Color(255, 128, 0));

    RowAtlas* straight = RowAtlas::create(textureOfSize(32, 32, false), 8, 2);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    straight->setOpacity(10);
    straight->setColor(Rgb8Color(255, 128, 0));
    EXPECT_EQ(straight->getDisplayedColor(), Rgb8Color(255, 128, 0));
}

TEST_F(AtlasNodeTest, DrawsTheFirstQuadsWithOneCommand) {
    const std::string path = spritetest::writeImage("atlas-tiles.png", spritetest::gradientImage(32));
    Texture2D* texture = cache()->addImage(path);
    ASSERT_NE(texture, nullptr);
    texture->setAliasTexParameters();
    RowAtlas* row = RowAtlas::create(texture, 8, 4);
    ASSERT_NE(row, nullptr);
    row->updateAtlasValues();
    row->setPosition(16, 16);
    scene->addChild(row);
    renderFrame();
    renderFrame();
    EXPECT_EQ(drawCallsOfOneFrame(), 1);
    renderFrame();
    const int top = height() - 1;
    // Tile 2 starts at x = 16 + 16; its top-left pixel is texel (16, 0) of the gradient.
    EXPECT_EQ(pixelAt(32, top - 23), (std::vector<uint8_t>{static_cast<uint8_t>(16 * 255 / 31), 0, 128, 255}));

    row->setQuadsToDraw(2);
    renderFrame();
    EXPECT_EQ(pixelAt(32, top - 23), (std::vector<uint8_t>{0, 0, 0, 255}));
    // More quads than the atlas holds are never read.
    row->setQuadsToDraw(1000);
    renderFrame();
    EXPECT_EQ(pixelAt(40, top - 20)[3], 255);
    row->setQuadsToDraw(0);
    // The command is still queued; it draws no index.
    testkit::GLRecorder recorder;
    director->mainLoop(1.0f / 60);
    for (const auto& call : recorder.callsTo("glDrawElements")) EXPECT_EQ(call.args.at(1), 0);
}

TEST_F(AtlasNodeTest, MissingTexturesFailTheInit) {
    std::string logged = spritetest::captureLog(
        [&] { EXPECT_EQ(AtlasNode::create(spritetest::outputPath("no-tiles.png"), 8, 8, 4), nullptr); });
    EXPECT_NE(logged.find("cannot load"), std::string::npos);
    logged = spritetest::captureLog([&] { EXPECT_EQ(RowAtlas::create(nullptr, 8, 4), nullptr); });
    EXPECT_NE(logged.find("needs a texture"), std::string::npos);
    spritetest::captureLog([&] { EXPECT_EQ(RowAtlas::create(textureOfSize(8, 8, true), 0, 4), nullptr); });
}

} // namespace
