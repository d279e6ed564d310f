#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/Image.h"
#include "kit/DirectorKit.h"
#include "kit/ImageCompare.h"
#include "renderer/NinePatchImageParser.h"

using namespace talvik2d;

namespace {

// An RGBA image whose alpha bytes are given row by row as text: '.' transparent, '#' opaque, '+' half.
Image* imageFromAlpha(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    std::vector<uint8_t> pixels;
    for (const std::string& row : rows) {
        for (char c : row) {
            const uint8_t alpha = c == '#' ? 255 : c == '+' ? 128 : 0;
            pixels.insert(pixels.end(), {0, 0, 0, alpha});
        }
    }
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8));
    image->autorelease();
    return image;
}

class NinePatchImageParserTest : public testkit::DirectorTest {};

TEST(NinePatchNames, OnlyLowerCaseSuffixAfterAName) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"button.9.png", true}, {".9.png", false}, {"BUTTON.9.PNG", false}, {"button.png", false}, {"a.9.png", true},
    };
    for (const auto& c : cases) EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.name), c.expected) << c.name;
}

TEST_F(NinePatchImageParserTest, MarkersGiveTheCapInsets) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        Rect frame;
        bool rotated;
        Rect expected;
    } cases[] = {
        {"runs closed in the top row and left column",
         {"...####...", "..........", "#.........", "#.........", "#.........", "..........", "..........",
          ".........."},
         Rect(0, 0, 10, 8),
         false,
         Rect(3, 2, 4, 3)},
        // The walk stops at the image's edge: a run reaching it is never closed.
        {"top run reaching the last pixel",
         {"......####", "..........", ".........."},
         Rect(0, 0, 10, 3),
         false,
         Rect(6, 0, -6, 0)},
        {"a change between opaque alphas restarts the run",
         {"..++##....", "..........", ".........."},
         Rect(0, 0, 10, 3),
         false,
         Rect(4, 0, 2, 0)},
        // A frame stored turned: the marker column is the frame's last one.
        {"rotated frame", {".##...", ".....#", ".....#", "......"}, Rect(0, 0, 4, 6), true, Rect(3, 3, 2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NinePatchImageParser parser(imageFromAlpha(c.rows), c.frame, c.rotated);
        const Rect insets = parser.parseCapInset();
        EXPECT_EQ(insets.origin.x, c.expected.origin.x);
        EXPECT_EQ(insets.origin.y, c.expected.origin.y);
        EXPECT_EQ(insets.size.width, c.expected.size.width);
        EXPECT_EQ(insets.size.height, c.expected.size.height);
    }
}

TEST_F(NinePatchImageParserTest, InsetsAreInPointsAndOtherFormatsGiveNone) {
    director->setContentScaleFactor(2.0f);
    NinePatchImageParser parser(imageFromAlpha({"..##..", "......", "#.....", "#.....", "......"}), Rect(0, 0, 6, 5),
                                false);
    const Rect insets = parser.parseCapInset();
    EXPECT_EQ(insets.origin.x, 1.0f);
    EXPECT_EQ(insets.origin.y, 1.0f);
    EXPECT_EQ(insets.size.width, 1.0f);
    EXPECT_EQ(insets.size.height, 1.0f);

    // The same markers stored without alpha: nothing to read as markers.
    Image* rgba = imageFromAlpha({"..##..", "......", "#.....", "#.....", "......"});
    const std::string path = testkit::testOutputDir() + "/ninepatch-rgb.9.png";
    ASSERT_TRUE(rgba->saveToFile(path, true));
    auto* rgb = new Image();
    rgb->autorelease();
    ASSERT_TRUE(rgb->initWithImageFile(path));
    ASSERT_EQ(rgb->getRenderFormat(), Texture2D::PixelFormat::RGB888);
    parser.setFrameSource(rgb, Rect(0, 0, 6, 5), false);
    const Rect none = parser.parseCapInset();
    EXPECT_EQ(none.size.width, 0.0f);
    EXPECT_EQ(none.size.height, 0.0f);

    parser.setFrameSource(nullptr, Rect(0, 0, 6, 5), false);
    EXPECT_EQ(parser.parseCapInset().size.width, 0.0f);
}

} // namespace
