#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "renderer/Texture2D.h"
#include "scene/SpriteRenderSupport.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/UIHelper.h"

using namespace talvik2d;

namespace {

std::string base64Of(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

class UIHelperTest : public spritetest::SpriteRenderTest {};

TEST_F(UIHelperTest, Base64PngBecomesASpriteWithNearestFiltering) {
    const std::string path = spritetest::writeImage("helper-4.png", spritetest::gradientImage(4));
    std::ifstream in(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = base64Of(png);

    testkit::GLRecorder recorder;
    Sprite* sprite = ui::helper::spriteFromBase64Png(text.c_str());
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getReferenceCount(), 1u); // the sprite's alone
    EXPECT_TRUE(spritetest::sameSize(Size(4, 4), sprite->getContentSize()));
    int nearest = 0;
    for (const auto& call : recorder.callsTo("glTexParameteri")) nearest += call.args.at(2) == 0x2600; // GL_NEAREST
    EXPECT_GE(nearest, 2); // minification and magnification

    // The picture arrives: scaled up, each texel covers 8 by 8 pixels.
    sprite->setScale(8);
    sprite->setPosition(64, 64);
    scene->addChild(sprite);
    renderFrame();
    const int top = height() - 1;
    EXPECT_EQ(pixelAt(64 - 16 + 2, top - (64 + 16 - 2)), (std::vector<uint8_t>{0, 0, 128, 255}));
    EXPECT_EQ(pixelAt(64 + 16 - 2, top - (64 - 16 + 2)), (std::vector<uint8_t>{255, 255, 128, 255}));
}

TEST_F(UIHelperTest, TextThatIsNoImageGivesNoSprite) {
    for (const char* text : {"", "bm90IGFuIGltYWdl", "@@@@"}) {
        Sprite* sprite = Sprite::create(); // replaced by the result
        const std::string logged = spritetest::captureLog([&] { sprite = ui::helper::spriteFromBase64Png(text); });
        EXPECT_EQ(sprite, nullptr) << text;
        EXPECT_NE(logged.find("not an image"), std::string::npos) << text;
    }
    EXPECT_EQ(ui::helper::spriteFromBase64Png(nullptr), nullptr);
}

} // namespace
