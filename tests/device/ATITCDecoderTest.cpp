#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "BlockFixtures.h"
#include "device/ATITCDecoder.h"

using talvik2d::atitc_decode;
using talvik2d::ATITCKind;
using namespace blockfixtures;

TEST(ATITCDecoder, PaletteByMode) {
    const PaletteCase cases[] = {
        // Mode bit clear: W0, two thirds W0, two thirds W1, W1.
        {"white to black",
         0x7FFF,
         0x0000,
         {{248, 255, 248, 255}, {162, 167, 162, 255}, {81, 83, 81, 255}, {0, 0, 0, 255}}},
        // c0: low field 3, bits 4-9 = 18, bits 10-14 = 5; c1: 9, G6 40, 7.
        {"channel lanes",
         0x1523,
         0x3D09,
         {{24, 73, 40, 255}, {39, 101, 44, 255}, {55, 130, 49, 255}, {72, 162, 56, 255}}},
        // Mode bit set: 0, W0 - W1 / 4 without clamping, W0, W1. Red 0 - 62 wraps and borrows from blue.
        {"mode bit, red wraps into blue",
         0xFC00,
         0x001F,
         {{0, 0, 0, 0}, {194, 0, 247, 255}, {0, 0, 248, 255}, {248, 0, 0, 255}}},
        {"mode bit, green lane", 0x8200, 0x07E0, {{0, 0, 0, 0}, {0, 66, 0, 255}, {0, 130, 0, 255}, {0, 255, 0, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = colourBlock(c.c0, c.c1, kFirstRowIndices);
        std::vector<uint8_t> image(64, 0xAB);
        atitc_decode(block.data(), image.data(), 4, 4, ATITCKind::ATC_RGB);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelAt(image, 4, i, 0), c.expected[i]) << "index " << i;
    }
}

TEST(ATITCDecoder, AlphaKindsTakeTheAlphaBlock) {
    const std::array<int, 16> nibbles = {15, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto block = concat(explicitAlphaBlock(nibbles), colourBlock(0xFC00, 0x001F, kFirstRowIndices));
    std::vector<uint8_t> image(64);
    atitc_decode(block.data(), image.data(), 4, 4, ATITCKind::ATC_EXPLICIT_ALPHA);
    EXPECT_EQ(pixelAt(image, 4, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 4, 1, 0), (Rgba{194, 0, 247, 136}));
    EXPECT_EQ(pixelAt(image, 4, 2, 0), (Rgba{0, 0, 248, 0}));
    EXPECT_EQ(pixelAt(image, 4, 3, 0), (Rgba{248, 0, 0, 51}));

    const std::array<int, 16> alphaIndices = {2, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    block = concat(interpolatedAlphaBlock(255, 0, alphaIndices), colourBlock(0x7FFF, 0x0000, kFirstRowIndices));
    atitc_decode(block.data(), image.data(), 4, 4, ATITCKind::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(pixelAt(image, 4, 0, 0), (Rgba{248, 255, 248, 218}));
    EXPECT_EQ(pixelAt(image, 4, 1, 0), (Rgba{162, 167, 162, 36}));
    EXPECT_EQ(pixelAt(image, 4, 2, 0), (Rgba{81, 83, 81, 255}));
    EXPECT_EQ(pixelAt(image, 4, 3, 0), (Rgba{0, 0, 0, 0}));
}

TEST(ATITCDecoder, BlockWalk) {
    // Two 16-byte blocks across; a third column of pixels past them stays as it was.
    const auto first = concat(explicitAlphaBlock({}), colourBlock(0x000F, 0x000F, {}));
    const auto second = concat(explicitAlphaBlock({15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15}),
                               colourBlock(0x7C00, 0x7C00, {}));
    const auto encoded = concat(first, second);
    std::vector<uint8_t> image(10 * 4 * 4, 0xAB);
    atitc_decode(encoded.data(), image.data(), 10, 4, ATITCKind::ATC_EXPLICIT_ALPHA);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x) {
            const Rgba expected = x < 4   ? Rgba{120, 0, 0, 0}
                                  : x < 8 ? Rgba{0, 0, 248, 255}
                                          : Rgba{0xAB, 0xAB, 0xAB, 0xAB};
            EXPECT_EQ(pixelAt(image, 10, x, y), expected) << x << "," << y;
        }
    }
}
