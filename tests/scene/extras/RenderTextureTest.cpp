#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "kit/SceneRenderKit.h"
#include "scene/extras/DrawNode.h"
#include "scene/extras/RenderTexture.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"

using namespace talvik2d;

namespace {

DrawNode* renderTextureContent() {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(40, 40), Vec2(200, 150), RgbaFloatColor(0.0f, 0.0f, 1.0f, 1.0f));
    node->drawDot(Vec2(300, 200), 50, RgbaFloatColor(1.0f, 0.5f, 0.0f, 1.0f));
    node->drawSegment(Vec2(60, 280), Vec2(420, 40), 6, RgbaFloatColor(0.0f, 1.0f, 0.0f, 0.5f));
    return node;
}

class RenderTextureTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        testkit::SceneRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedWritablePath = FileUtils::getInstance()->getWritablePath();
        writable = testkit::testOutputDir() + "/render-texture/";
        std::filesystem::create_directories(writable);
        FileUtils::getInstance()->setWritablePath(writable);
    }
    void TearDown() override {
        if (!savedWritablePath.empty()) FileUtils::getInstance()->setWritablePath(savedWritablePath);
        testkit::SceneRenderTest::TearDown();
    }

    // A full-window render texture that draws the content into itself every frame.
    RenderTexture* autoDrawn(Node* content) {
        RenderTexture* texture = RenderTexture::create(480, 320);
        EXPECT_NE(texture, nullptr);
        if (!texture) return nullptr;
        texture->setPosition(240, 160);
        texture->setAutoDraw(true);
        texture->setClearFlags(0x4000);
        // Children draw in the node's space, whose origin is the sprite's centre.
        content->setPosition(-240, -160);
        texture->addChild(content);
        return texture;
    }

    std::string savedWritablePath;
    std::string writable;
};

TEST_F(RenderTextureTest, TheTextureShownAsASpriteEqualsTheSubtreeDrawnDirectly) {
    Scene* direct = Scene::create();
    direct->addChild(renderTextureContent());
    drawFrame(direct);
    const testkit::RgbaImage expected = readFrame();

    Scene* indirect = Scene::create();
    indirect->addChild(autoDrawn(renderTextureContent()));
    drawFrame(indirect);
    drawFrame(); // the sprite shows what the texture held before this frame's drawing
    EXPECT_TRUE(testkit::imagesMatch(expected, readFrame(), 2, "render_texture_equivalence"));
}

// The sprite is drawn inside the render texture: one that the texture lies under would draw without end.
TEST_F(RenderTextureTest, ASpriteThatHoldsTheTextureIsRefusedAsItsSprite) {
    RenderTexture* texture = RenderTexture::create(16, 16);
    ASSERT_NE(texture, nullptr);
    Sprite* own = texture->getSprite();
    Sprite* holder = Sprite::create();
    Sprite* other = Sprite::create();
    holder->addChild(texture);
    const struct {
        const char* what;
        Sprite* sprite;
        Sprite* kept;
    } cases[] = {{"the sprite holding it", holder, own}, {"another sprite", other, other}};
    for (const auto& row : cases) {
        texture->setSprite(row.sprite);
        EXPECT_EQ(texture->getSprite(), row.kept) << row.what;
    }
    Scene* scene = Scene::create();
    scene->addChild(holder);
    if (!HasFailure()) drawFrame(scene);
}

TEST_F(RenderTextureTest, SavesWriteTheirOwnFilesAndMatchTheImage) {
    Scene* scene = Scene::create();
    RenderTexture* texture = autoDrawn(renderTextureContent());
    ASSERT_NE(texture, nullptr);
    scene->addChild(texture);
    drawFrame(scene);

    std::vector<std::string> called;
    auto record = [&called](RenderTexture*, const std::string& path) { called.push_back(path); };
    EXPECT_FALSE(texture->saveToFile("../escape.png", true, record));
    EXPECT_FALSE(texture->saveToFile("/tmp/absolute.png", true, record));
    EXPECT_TRUE(texture->saveToFile("first.png", true, record));
    EXPECT_TRUE(texture->saveToFile("second.PNG", true, record));
    drawFrame();
    EXPECT_EQ(called, (std::vector<std::string>{writable + "first.png", writable + "second.PNG"}));
    EXPECT_FALSE(std::filesystem::exists(testkit::testOutputDir() + "/escape.png"));

    Image* image = texture->newImage(true);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 480);
    for (const char* name : {"first.png", "second.PNG"}) {
        testkit::RgbaImage decoded;
        ASSERT_TRUE(testkit::readPng(writable + name, decoded)) << name;
        ASSERT_EQ(decoded.width, 480);
        ASSERT_EQ(decoded.height, 320);
        EXPECT_EQ(std::memcmp(decoded.pixels.data(), image->getData(), decoded.pixels.size()), 0) << name;
    }
    // Flipped rows come top first: the orange dot is in the upper half.
    Image* bottomUp = texture->newImage(false);
    const size_t row = 480 * 4;
    EXPECT_EQ(std::memcmp(bottomUp->getData(), image->getData() + 319 * row, row), 0);
    image->release();
    bottomUp->release();
}

TEST_F(RenderTextureTest, SizesFollowTheContentScaleAndOtherFormatsAreNotReadBack) {
    RenderTexture* texture = RenderTexture::create(100, 50);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getFullViewport().size.width, 100.0f);
    EXPECT_EQ(texture->getTexture()->getContentSizeInPixels().height, 50.0f);
    EXPECT_EQ(texture->getSprite()->getParent(), texture);
    texture->setSprite(nullptr);
    EXPECT_NE(texture->getSprite(), nullptr);
    RenderTexture* rgb565 = RenderTexture::create(16, 16, Texture2D::PixelFormat::RGB565);
    ASSERT_NE(rgb565, nullptr);
    EXPECT_EQ(rgb565->newImage(true), nullptr);
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
}

} // namespace
