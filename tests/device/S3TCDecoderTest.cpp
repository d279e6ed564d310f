#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "device/S3TCDecoder.h"
#include "BlockFixtures.h"

using talvik2d::s3tc_decode;
using talvik2d::S3TCKind;
using namespace blockfixtures;

TEST(S3TCDecoder, Dxt1PaletteByEndpointOrder) {
    const PaletteCase cases[] = {
        // 0xFFFF expands to 248, 255, 248: the low bits of red and blue stay zero.
        {"white to black, four colours (2 * c0 + c1) * 21 / 64",
         0xFFFF,
         0x0000,
         {{248, 255, 248, 255}, {0, 0, 0, 255}, {162, 167, 162, 255}, {81, 83, 81, 255}}},
        {"equal endpoints: three colours and transparent black",
         0x8410,
         0x8410,
         {{128, 130, 128, 255}, {128, 130, 128, 255}, {128, 130, 128, 255}, {0, 0, 0, 0}}},
        {"c0 below c1: average rounded down",
         0x0000,
         0xFFFF,
         {{0, 0, 0, 255}, {248, 255, 248, 255}, {124, 127, 124, 255}, {0, 0, 0, 0}}},
        // R5 = 1, G6 = 32, B5 = 2 against R5 = 0, G6 = 63, B5 = 31
        {"channel expansion",
         0x0C02,
         0x07FF,
         {{8, 130, 16, 255}, {0, 255, 248, 255}, {5, 168, 91, 255}, {2, 210, 168, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = colourBlock(c.c0, c.c1, kFirstRowIndices);
        std::vector<uint8_t> image(4 * 4 * 4, 0xAB);
        s3tc_decode(block.data(), image.data(), 4, 4, S3TCKind::DXT1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelAt(image, 4, i, 0), c.expected[i]) << "index " << i;
    }
}

TEST(S3TCDecoder, IndicesRunFromLowestBitsRowByRow) {
    const std::array<int, 16> indices = {0, 1, 2, 3, 1, 1, 0, 0, 3, 2, 1, 0, 0, 0, 0, 1};
    const Rgba palette[4] = {{248, 255, 248, 255}, {0, 0, 0, 255}, {162, 167, 162, 255}, {81, 83, 81, 255}};
    const auto block = colourBlock(0xFFFF, 0x0000, indices);
    std::vector<uint8_t> image(64);
    s3tc_decode(block.data(), image.data(), 4, 4, S3TCKind::DXT1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixelAt(image, 4, i % 4, i / 4), palette[indices[i]]) << "pixel " << i;
}

TEST(S3TCDecoder, Dxt3ExplicitAlphaAndFourColoursAlways) {
    const std::array<int, 16> nibbles = {15, 8, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};
    // c0 < c1 would pick the three-colour palette in DXT1; DXT3 always interpolates.
    const auto block = concat(explicitAlphaBlock(nibbles), colourBlock(0x0000, 0xFFFF, kFirstRowIndices));
    std::vector<uint8_t> image(64);
    s3tc_decode(block.data(), image.data(), 4, 4, S3TCKind::DXT3);
    EXPECT_EQ(pixelAt(image, 4, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 4, 1, 0), (Rgba{248, 255, 248, 136}));
    EXPECT_EQ(pixelAt(image, 4, 2, 0), (Rgba{81, 83, 81, 0}));
    EXPECT_EQ(pixelAt(image, 4, 3, 0), (Rgba{162, 167, 162, 17}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixelAt(image, 4, i % 4, i / 4)[3], nibbles[i] * 17) << "pixel " << i;
}

TEST(S3TCDecoder, Dxt5AlphaTables) {
    struct Case {
        uint8_t a0, a1;
        int expected[8];
    } cases[] = {
        {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
        {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    const std::array<int, 16> indices = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "a0 " << int(c.a0) << " a1 " << int(c.a1));
        const auto block = concat(interpolatedAlphaBlock(c.a0, c.a1, indices), colourBlock(0xFFFF, 0xFFFF, {}));
        std::vector<uint8_t> image(64);
        s3tc_decode(block.data(), image.data(), 4, 4, S3TCKind::DXT5);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(pixelAt(image, 4, i % 4, i / 4), (Rgba{248, 255, 248, c.expected[indices[i]]})) << "pixel " << i;
        }
    }
}

TEST(S3TCDecoder, BlocksFillRowsInOrderAndPartialBlocksStayUntouched) {
    // 8 x 8: four solid blocks, row by row.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const Rgba expected[4] = {{248, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 248, 255}, {248, 255, 248, 255}};
    std::vector<uint8_t> encoded;
    for (uint16_t c : colours) encoded = concat(encoded, colourBlock(c, c, {}));
    std::vector<uint8_t> image(8 * 8 * 4);
    s3tc_decode(encoded.data(), image.data(), 8, 8, S3TCKind::DXT1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pixelAt(image, 8, x, y), expected[(y / 4) * 2 + x / 4]) << x << "," << y;

    // 6 x 4: one whole block; columns 4 and 5 are not written.
    std::vector<uint8_t> narrow(6 * 4 * 4, 0xAB);
    s3tc_decode(encoded.data(), narrow.data(), 6, 4, S3TCKind::DXT1);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(pixelAt(narrow, 6, x, y), x < 4 ? expected[0] : (Rgba{0xAB, 0xAB, 0xAB, 0xAB})) << x << "," << y;
        }
    }

    // Below one block row nothing is written.
    std::vector<uint8_t> flat(8 * 3 * 4, 0xAB);
    s3tc_decode(encoded.data(), flat.data(), 8, 3, S3TCKind::DXT1);
    EXPECT_EQ(flat, std::vector<uint8_t>(8 * 3 * 4, 0xAB));
}

TEST(S3TCDecoder, AlphaKindsStepSixteenBytesPerBlock) {
    const auto first = concat(interpolatedAlphaBlock(0, 0, {}), colourBlock(0xF800, 0xF800, {}));
    const auto second = concat(interpolatedAlphaBlock(77, 77, {}), colourBlock(0x001F, 0x001F, {}));
    const auto encoded = concat(first, second);
    std::vector<uint8_t> image(8 * 4 * 4);
    s3tc_decode(encoded.data(), image.data(), 8, 4, S3TCKind::DXT5);
    EXPECT_EQ(pixelAt(image, 8, 0, 0), (Rgba{248, 0, 0, 0}));
    EXPECT_EQ(pixelAt(image, 8, 7, 3), (Rgba{0, 0, 248, 77}));
}
