#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/Rgb8Color.h"
#include "runtime/Rgba8Color.h"
#include "runtime/RgbaFloatColor.h"

using namespace talvik2d;

TEST(Color, NamedConstants) {
    struct Case {
        const char* name;
        Rgb8Color rgb;
        Rgba8Color rgba;
        RgbaFloatColor f;
        Rgb8Color expectedRgb;
        Rgba8Color expectedRgba;
        RgbaFloatColor expectedF;
    };
    const Case cases[] = {
        {"WHITE",
         Rgb8Color::WHITE,
         Rgba8Color::WHITE,
         RgbaFloatColor::WHITE,
         {255, 255, 255},
         {255, 255, 255, 255},
         {1, 1, 1, 1}},
        {"YELLOW",
         Rgb8Color::YELLOW,
         Rgba8Color::YELLOW,
         RgbaFloatColor::YELLOW,
         {255, 255, 0},
         {255, 255, 0, 255},
         {1, 1, 0, 1}},
        {"GREEN",
         Rgb8Color::GREEN,
         Rgba8Color::GREEN,
         RgbaFloatColor::GREEN,
         {0, 255, 0},
         {0, 255, 0, 255},
         {0, 1, 0, 1}},
        {"BLUE", Rgb8Color::BLUE, Rgba8Color::BLUE, RgbaFloatColor::BLUE, {0, 0, 255}, {0, 0, 255, 255}, {0, 0, 1, 1}},
        {"RED", Rgb8Color::RED, Rgba8Color::RED, RgbaFloatColor::RED, {255, 0, 0}, {255, 0, 0, 255}, {1, 0, 0, 1}},
        {"MAGENTA",
         Rgb8Color::MAGENTA,
         Rgba8Color::MAGENTA,
         RgbaFloatColor::MAGENTA,
         {255, 0, 255},
         {255, 0, 255, 255},
         {1, 0, 1, 1}},
        {"BLACK", Rgb8Color::BLACK, Rgba8Color::BLACK, RgbaFloatColor::BLACK, {0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 1}},
        {"ORANGE",
         Rgb8Color::ORANGE,
         Rgba8Color::ORANGE,
         RgbaFloatColor::ORANGE,
         {255, 127, 0},
         {255, 127, 0, 255},
         {1, 0.5f, 0, 1}},
        {"GRAY",
         Rgb8Color::GRAY,
         Rgba8Color::GRAY,
         RgbaFloatColor::GRAY,
         {166, 166, 166},
         {166, 166, 166, 255},
         {0.65f, 0.65f, 0.65f, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rgb, c.expectedRgb) << c.name;
        EXPECT_EQ(c.rgba, c.expectedRgba) << c.name;
        EXPECT_EQ(c.f, c.expectedF) << c.name;
    }
    // The float orange and gray are their own values, not the bytes divided by 255.
    EXPECT_FALSE(RgbaFloatColor::ORANGE == Rgba8Color::ORANGE);
    EXPECT_FALSE(RgbaFloatColor::GRAY == Rgba8Color::GRAY);
    EXPECT_TRUE(Rgba8Color::ORANGE == RgbaFloatColor::ORANGE); // 0.5 * 255 truncates to 127
    EXPECT_TRUE(Rgba8Color::GRAY != RgbaFloatColor::GRAY);     // 0.65 * 255 truncates to 165
}

TEST(Color, Defaults) {
    EXPECT_EQ(Rgb8Color(), Rgb8Color(0, 0, 0));
    EXPECT_EQ(Rgba8Color(), Rgba8Color(0, 0, 0, 0));
    EXPECT_EQ(RgbaFloatColor(), RgbaFloatColor(0, 0, 0, 0));
}

TEST(Color, FloatToByteTruncatesAndWrapsWithoutClamping) {
    struct Case {
        float in;
        int byte;
    };
    const Case cases[] = {
        {1.0f, 255},
        {0.999f, 254},
        {0.5f, 127},
        {0.0f, 0},
        {1.2f, 50},   // 306 - 256
        {-0.1f, 231}, // -25.5 truncates to -25
        {-1.0f, 1},   // -255
        {2.0f, 254},  // 510
        {1e20f, 0},   // far beyond any integer: a multiple of 256
        {-1e20f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorFloatToByte(c.in), c.byte) << c.in;
        const Rgba8Color rgba(RgbaFloatColor(c.in, 0, 0, c.in));
        EXPECT_EQ(rgba.r, c.byte) << c.in;
        EXPECT_EQ(rgba.a, c.byte) << c.in;
    }
}

TEST(Color, Conversions) {
    EXPECT_EQ(Rgb8Color(RgbaFloatColor(1, 0.5f, 0, 1)), Rgb8Color(255, 127, 0));
    EXPECT_EQ(Rgb8Color(RgbaFloatColor(1.2f, -0.1f, 0, 0)), Rgb8Color(50, 231, 0));
    EXPECT_EQ(Rgb8Color(Rgba8Color(1, 2, 3, 4)), Rgb8Color(1, 2, 3));
    EXPECT_EQ(Rgba8Color(Rgb8Color(1, 2, 3)), Rgba8Color(1, 2, 3, 255));
    EXPECT_EQ(Rgba8Color(RgbaFloatColor(0.2f, 0.4f, 0.6f, 0.8f)), Rgba8Color(51, 102, 153, 204));
    EXPECT_EQ(RgbaFloatColor(Rgb8Color(255, 51, 0)), RgbaFloatColor(1, 51 / 255.0f, 0, 1));
    // A byte survives the trip to float and back.
    for (int b = 0; b < 256; ++b) {
        const Rgb8Color c(static_cast<uint8_t>(b), 0, static_cast<uint8_t>(255 - b));
        EXPECT_EQ(Rgb8Color(RgbaFloatColor(c)), c) << b;
    }
}

TEST(Color, Comparisons) {
    EXPECT_TRUE(Rgb8Color(1, 2, 3) == Rgb8Color(1, 2, 3));
    EXPECT_TRUE(Rgb8Color(1, 2, 3) != Rgb8Color(1, 2, 4));
    EXPECT_FALSE(Rgba8Color(1, 2, 3, 4) != Rgba8Color(1, 2, 3, 4));
    EXPECT_TRUE(Rgba8Color(1, 2, 3, 4) != Rgba8Color(1, 2, 3, 5));

    struct Case {
        Rgba8Color bytes;
        RgbaFloatColor floats;
        bool bytesEqual;  // Rgba8Color == RgbaFloatColor: the floats converted to bytes
        bool floatsEqual; // RgbaFloatColor == Rgba8Color: exact against byte / 255
    };
    const Case cases[] = {
        {{127, 127, 127, 255}, {0.5f, 0.5f, 0.5f, 1}, true, false},
        {{127, 127, 127, 255}, {127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 1}, true, true},
        {{255, 0, 0, 255}, {1, 0, 0, 1}, true, true},
        {{255, 0, 0, 255}, {1, 0, 0, 0.999f}, false, false},
        {{50, 0, 0, 0}, {1.2f, 0, 0, 0}, true, false}, // wrapping makes bytes equal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes == c.floats, c.bytesEqual) << int(c.bytes.r) << " vs " << c.floats.r;
        EXPECT_EQ(c.bytes != c.floats, !c.bytesEqual);
        EXPECT_EQ(c.floats == c.bytes, c.floatsEqual) << c.floats.r << " vs " << int(c.bytes.r);
        EXPECT_EQ(c.floats != c.bytes, !c.floatsEqual);
    }
}
