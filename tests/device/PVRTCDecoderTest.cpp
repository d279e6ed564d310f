#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BlockFixtures.h"
#include "device/PVRTCDecoder.h"

using talvik2d::decodePvrtcBlocks;
using namespace blockfixtures;

namespace {

// Colour A in bits 0-15 of the colour word (bit 0 is the modulation mode), colour B in bits 16-31.
uint32_t opaqueA(uint32_t r5, uint32_t g5, uint32_t b4) { return 0x8000 | (r5 << 10) | (g5 << 5) | (b4 << 1); }
uint32_t translucentA(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b3) {
    return (a3 << 12) | (r4 << 8) | (g4 << 4) | (b3 << 1);
}
uint32_t opaqueB(uint32_t r5, uint32_t g5, uint32_t b5) { return (0x8000 | (r5 << 10) | (g5 << 5) | b5) << 16; }
uint32_t translucentB(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b4) {
    return ((a3 << 12) | (r4 << 8) | (g4 << 4) | b4) << 16;
}

std::vector<uint8_t> word(uint32_t modulation, uint32_t colour) {
    std::vector<uint8_t> out;
    put32(out, modulation);
    put32(out, colour);
    return out;
}

std::vector<uint8_t> repeat(const std::vector<uint8_t>& block, int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) out = concat(out, block);
    return out;
}

const uint32_t kRedA = opaqueA(31, 0, 0);
const uint32_t kBlueB = opaqueB(0, 0, 31);
// Every row of 2-bit values 0, 1, 2, 3 from left to right.
const uint32_t kColumnRamp = 0xE4E4E4E4;

int expand5(int v) { return (v << 3) | (v >> 2); }

} // namespace

TEST(PVRTCDecoder, FourBppModulationWeights) {
    struct Case {
        const char* name;
        uint32_t modeBit;
        Rgba columns[4];
    } cases[] = {
        // weights 0, 3, 5, 8 eighths of colour B
        {"standard", 0, {{255, 0, 0, 255}, {159, 0, 95, 255}, {95, 0, 159, 255}, {0, 0, 255, 255}}},
        // 0, half, half with alpha cut, full
        {"punch-through", 1, {{255, 0, 0, 255}, {127, 0, 127, 255}, {127, 0, 127, 0}, {0, 0, 255, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = repeat(word(kColumnRamp, kRedA | kBlueB | c.modeBit), 4);
        std::vector<uint8_t> image(8 * 8 * 4);
        EXPECT_EQ(decodePvrtcBlocks(encoded.data(), 8, 8, image.data(), false), 32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(pixelAt(image, 8, x, y), c.columns[x % 4]) << x << "," << y;
    }
}

TEST(PVRTCDecoder, OpaqueAndTranslucentColourLayouts) {
    struct Case {
        const char* name;
        uint32_t colour;
        uint32_t modulation;
        Rgba expected;
    } cases[] = {
        {"opaque A, 4-bit blue widened", opaqueA(31, 16, 9), 0, {255, 132, 156, 255}},
        {"translucent A", translucentA(7, 8, 15, 4), 0, {140, 255, 148, 238}},
        {"opaque B", opaqueB(1, 2, 3), 0xFFFFFFFF, {8, 16, 24, 255}},
        {"translucent B", translucentB(3, 0, 1, 15), 0xFFFFFFFF, {0, 16, 255, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = repeat(word(c.modulation, c.colour), 4);
        std::vector<uint8_t> image(8 * 8 * 4);
        decodePvrtcBlocks(encoded.data(), 8, 8, image.data(), false);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(pixelAt(image, 8, x, y), c.expected) << x << "," << y;
    }
}

TEST(PVRTCDecoder, ColoursInterpolateBetweenBlockCentresAndWrap) {
    // Block 0 (the top left one) red, the other three black; all pixels take colour A.
    auto encoded = word(0, opaqueA(31, 0, 0));
    encoded = concat(encoded, repeat(word(0, opaqueA(0, 0, 0)), 3));
    std::vector<uint8_t> image(8 * 8 * 4);
    decodePvrtcBlocks(encoded.data(), 8, 8, image.data(), false);
    struct Sample {
        int x, y, red;
    } samples[] = {
        {2, 2, 255},                                     // the red block's centre
        {3, 2, 191},                                     // three quarters red
        {4, 2, 127},                                     // half way to the next centre
        {6, 2, 0},                                       // the next block's centre
        {0, 2, 127},                                     // half way, across the wrapped edge
        {2, 4, 127}, {2, 0, 127}, {2, 6, 0}, {4, 4, 63}, // a quarter: between four centres
    };
    for (const auto& s : samples) EXPECT_EQ(pixelAt(image, 8, s.x, s.y), (Rgba{s.red, 0, 0, 255})) << s.x << "," << s.y;
}

TEST(PVRTCDecoder, BlocksAreStoredTwiddled) {
    struct Case {
        int width, height;
        std::vector<int> storedIndex; // per block, row by row
    } cases[] = {
        {16, 16, {0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15}},
        {16, 8, {0, 2, 4, 6, 1, 3, 5, 7}}, // wider: the column's high bits above
        {8, 16, {0, 2, 1, 3, 4, 6, 5, 7}}, // taller: the row's high bits above
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const int count = int(c.storedIndex.size());
        std::vector<uint8_t> encoded;
        for (int k = 0; k < count; ++k) encoded = concat(encoded, word(0, opaqueA(uint32_t(2 * k), 0, 0)));
        std::vector<uint8_t> image(size_t(c.width * c.height * 4));
        EXPECT_EQ(decodePvrtcBlocks(encoded.data(), c.width, c.height, image.data(), false), count * 8);
        const int across = c.width / 4;
        for (int b = 0; b < count; ++b) {
            const int x = (b % across) * 4 + 2, y = (b / across) * 4 + 2;
            EXPECT_EQ(pixelAt(image, c.width, x, y)[0], expand5(2 * c.storedIndex[size_t(b)])) << "block " << b;
        }
    }
}

TEST(PVRTCDecoder, SmallImagesAreAddressedAsTwoBlocks) {
    for (bool twoBpp : {false, true}) {
        SCOPED_TRACE(twoBpp ? "2 bpp" : "4 bpp");
        const auto encoded = repeat(word(0, opaqueA(31, 0, 0)), 4);
        const int width = twoBpp ? 8 : 4;
        std::vector<uint8_t> image(size_t(width * 4 * 4) + 16, 0xAB);
        EXPECT_EQ(decodePvrtcBlocks(encoded.data(), width, 4, image.data(), twoBpp), 32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x) EXPECT_EQ(pixelAt(image, width, x, y), (Rgba{255, 0, 0, 255}));
        for (size_t i = size_t(width * 16); i < image.size(); ++i) ASSERT_EQ(image[i], 0xAB) << "wrote past the image";
    }
}

TEST(PVRTCDecoder, TwoBppDirectModulation) {
    // One bit a pixel, row major: set for (0,0), (7,0), (1,1), (2,2), (3,3).
    const uint32_t bits = 0x08040281;
    const auto encoded = repeat(word(bits, opaqueA(0, 0, 0) | opaqueB(31, 31, 31)), 4);
    std::vector<uint8_t> image(16 * 8 * 4);
    decodePvrtcBlocks(encoded.data(), 16, 8, image.data(), true);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool set = (bits >> ((y % 4) * 8 + x % 8)) & 1;
            const int v = set ? 255 : 0;
            EXPECT_EQ(pixelAt(image, 16, x, y), (Rgba{v, v, v, 255})) << x << "," << y;
        }
    }
}

TEST(PVRTCDecoder, TwoBppInterpolatedModulation) {
    // Stored (checkerboard) values: 0 in rows 0 and 2, 3 in rows 1 and 3. The low bit of pixel (0,0)
    // selects a one-direction fill and the low bit of stored value 10 picks which; both flag bits
    // then read as their neighbours (0 here).
    const uint32_t stored = 0xFF00FF00;
    struct Case {
        const char* name;
        uint32_t modulation;
        const char* rows[4]; // B black, W white, G half (127)
    } cases[] = {
        {"both directions", stored, {"BGBGBGBG", "GWGWGWGW", "BGBGBGBG", "GWGWGWGW"}},
        {"horizontal", stored | 1, {"BBBBBBBB", "WWWWWWWW", "BBBBBBBB", "WWWWWWWW"}},
        {"vertical", stored | 1 | (1u << 20), {"BWBWBWBW", "BWBWBWBW", "BWBWBWBW", "BWBWBWBW"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = repeat(word(c.modulation, opaqueA(0, 0, 0) | opaqueB(31, 31, 31) | 1), 4);
        std::vector<uint8_t> image(16 * 8 * 4);
        decodePvrtcBlocks(encoded.data(), 16, 8, image.data(), true);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const char k = c.rows[y % 4][x % 8];
                const int v = k == 'B' ? 0 : k == 'W' ? 255 : 127;
                EXPECT_EQ(pixelAt(image, 16, x, y), (Rgba{v, v, v, 255})) << x << "," << y;
            }
        }
    }
}

// Twiddled addressing only covers power-of-two block grids; other grids decode nothing instead of reading
// past the data.
TEST(PVRTCDecoder, GridsThatAreNotPowersOfTwoAreRefused) {
    struct Case {
        int width, height;
        bool twoBpp;
        int read;
    } cases[] = {
        {12, 8, false, 0}, {8, 12, false, 0},  {3, 14, false, 0}, {17, 14, false, 0},
        {24, 8, true, 0},  {16, 8, false, 64}, {4, 4, false, 32}, {32, 8, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.twoBpp ? " 2bpp" : " 4bpp"));
        std::vector<uint8_t> encoded(8 * 64, 0);
        std::vector<uint8_t> image(size_t(c.width * c.height * 4), 0xAB);
        EXPECT_EQ(decodePvrtcBlocks(encoded.data(), c.width, c.height, image.data(), c.twoBpp), c.read);
        if (c.read == 0) {
            EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0xAB));
        }
    }
}
