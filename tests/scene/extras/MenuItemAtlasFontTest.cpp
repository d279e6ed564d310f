#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../SpriteTestSupport.h"
#include "kit/SceneRenderKit.h"
#include "scene/extras/MenuItemAtlasFont.h"
#include "scene/graph/Scene.h"
#include "scene/text/LabelAtlas.h"

using namespace talvik2d;

namespace {

class MenuItemAtlasFontTest : public testkit::SceneRenderTest {};

// Pixel (x, y) of the frame, y from the bottom as the scene has it.
Rgba8Color atlasItemPixel(const testkit::RgbaImage& frame, int x, int y) {
    const uint8_t* p = &frame.pixels[(static_cast<size_t>(frame.height - 1 - y) * frame.width + x) * 4];
    return Rgba8Color(p[0], p[1], p[2], p[3]);
}

::testing::AssertionResult nearColour(const Rgba8Color& expected, const Rgba8Color& actual) {
    if (std::abs(expected.r - actual.r) <= 2 && std::abs(expected.g - actual.g) <= 2 &&
        std::abs(expected.b - actual.b) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << "), got (" << int(actual.r) << ", " << int(actual.g)
                                         << ", " << int(actual.b) << ")";
}

// Digits 0 to 3 as one 16 x 16 cell each: red, green, blue, white.
std::string writeDigitCells() {
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    testkit::RgbaImage image;
    image.width = 64;
    image.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* c = colours[x / 16];
            image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], 255});
        }
    return spritetest::writeImage("menu_atlas_digits.png", image);
}

TEST_F(MenuItemAtlasFontTest, DrawsItsTextFromTheCharMapAndTintsItWhenDisabled) {
    std::vector<Ref*> calls;
    MenuItemAtlasFont* item =
        MenuItemAtlasFont::create("201", writeDigitCells(), 16, 16, '0', [&](Ref* sender) { calls.push_back(sender); });
    ASSERT_NE(item, nullptr);
    ASSERT_NE(dynamic_cast<LabelAtlas*>(item->getLabel()), nullptr);
    EXPECT_TRUE(spritetest::sameSize(Size(48, 16), item->getContentSize()));
    EXPECT_EQ(item->getString(), "201");
    item->setPosition(100, 100); // centred there: cells at x 76, 92 and 108, y 92
    Scene* scene = Scene::create();
    scene->addChild(item);
    drawFrame(scene);
    testkit::RgbaImage frame = readFrame();
    EXPECT_TRUE(nearColour(Rgba8Color(0, 0, 255, 255), atlasItemPixel(frame, 84, 100)));
    EXPECT_TRUE(nearColour(Rgba8Color(255, 0, 0, 255), atlasItemPixel(frame, 100, 100)));
    EXPECT_TRUE(nearColour(Rgba8Color(0, 255, 0, 255), atlasItemPixel(frame, 116, 100)));
    EXPECT_TRUE(nearColour(Rgba8Color(0, 0, 0, 255), atlasItemPixel(frame, 130, 100)));

    item->setEnabled(false);
    item->activate();
    EXPECT_TRUE(calls.empty());
    drawFrame();
    frame = readFrame();
    EXPECT_TRUE(nearColour(Rgba8Color(0, 0, 126, 255), atlasItemPixel(frame, 84, 100)));
    EXPECT_TRUE(nearColour(Rgba8Color(126, 0, 0, 255), atlasItemPixel(frame, 100, 100)));

    item->setEnabled(true);
    item->setString("33");
    EXPECT_TRUE(spritetest::sameSize(Size(32, 16), item->getContentSize()));
    drawFrame();
    frame = readFrame();
    EXPECT_TRUE(nearColour(Rgba8Color(255, 255, 255, 255), atlasItemPixel(frame, 100, 100)));
    item->activate();
    EXPECT_EQ(calls, std::vector<Ref*>{item});
}

// An image that cannot be loaded still gives an item: an empty label, nothing drawn.
TEST_F(MenuItemAtlasFontTest, AMissingCharMapGivesAnItemThatDrawsNothing) {
    MenuItemAtlasFont* item = MenuItemAtlasFont::create("12", "/no/such/digits.png", 16, 16, '0');
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->setPosition(100, 100);
    Scene* scene = Scene::create();
    scene->addChild(item);
    drawFrame(scene);
    EXPECT_TRUE(nearColour(Rgba8Color(0, 0, 0, 255), atlasItemPixel(readFrame(), 100, 100)));
}

} // namespace
