#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "device/ETC1Decoder.h"

using namespace talvik2d;

namespace {

using Rgb = std::array<int, 3>;

// Individual mode, side by side sub-blocks. Left: base 8, 4, 15 (136, 68, 255), table 0 (2, 8).
// Right: base 2, 12, 0 (34, 204, 0), table 7 (47, 183). Index bits, msb word 0x900C, lsb word 0x820A:
// pixel (0,1) +8, (0,2) -2, (0,3) -8, (2,1) +183, (3,0) -47, (3,3) -183, every other pixel +small.
const uint8_t kIndividual[8] = {0x82, 0x4C, 0xF0, 0x1C, 0x90, 0x0C, 0x82, 0x0A};
const Rgb kIndividualPixels[4][4] = {
    // rows top to bottom, columns left to right
    {{138, 70, 255}, {138, 70, 255}, {81, 251, 47}, {0, 157, 0}},
    {{144, 76, 255}, {138, 70, 255}, {217, 255, 183}, {81, 251, 47}},
    {{134, 66, 253}, {138, 70, 255}, {81, 251, 47}, {81, 251, 47}},
    {{128, 60, 247}, {138, 70, 255}, {81, 251, 47}, {0, 21, 0}},
};

// Differential mode, stacked sub-blocks. Top: 16, 0, 31 (132, 0, 255), table 1 (5, 17).
// Bottom: deltas -1, +3, -4 give 15, 3, 27 (123, 24, 222), table 2 (9, 29). All indices +small.
const uint8_t kDifferential[8] = {0x87, 0x03, 0xFC, 0x2B, 0, 0, 0, 0};
const Rgb kDifferentialTop = {137, 5, 255};
const Rgb kDifferentialBottom = {132, 33, 231};

Rgb differentialPixel(int y) { return y < 2 ? kDifferentialTop : kDifferentialBottom; }

Rgb rgbAt(const std::vector<uint8_t>& image, unsigned stride, int x, int y) {
    const uint8_t* p = image.data() + y * stride + x * 3;
    return {p[0], p[1], p[2]};
}

std::vector<uint8_t> blocks(std::initializer_list<const uint8_t*> list) {
    std::vector<uint8_t> out;
    for (const uint8_t* b : list) out.insert(out.end(), b, b + 8);
    return out;
}

} // namespace

TEST(ETC1Decoder, IndividualAndDifferentialBlocks) {
    const auto encoded = blocks({kIndividual, kDifferential});
    std::vector<uint8_t> image(8 * 4 * 3);
    ASSERT_EQ(etc1_decode_to_rgb(encoded.data(), image.data(), 8, 4, 3, 8 * 3), 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(rgbAt(image, 24, x, y), kIndividualPixels[y][x]) << x << "," << y;
            EXPECT_EQ(rgbAt(image, 24, 4 + x, y), differentialPixel(y)) << 4 + x << "," << y;
        }
    }
}

TEST(ETC1Decoder, Rgb565LowByteFirst) {
    std::vector<uint8_t> image(4 * 4 * 2);
    ASSERT_EQ(etc1_decode_to_rgb(kIndividual, image.data(), 4, 4, 2, 8), 0);
    // (138, 70, 255): 0x88 << 8 | 0x44 << 3 | 31 = 0x8A3F
    EXPECT_EQ(image[0], 0x3F);
    EXPECT_EQ(image[1], 0x8A);
    // (0, 21, 0) at (3, 3): 20 << 3 = 0x00A0
    EXPECT_EQ(image[3 * 8 + 3 * 2], 0xA0);
    EXPECT_EQ(image[3 * 8 + 3 * 2 + 1], 0x00);
}

TEST(ETC1Decoder, PartialBlocksAreClippedToTheImage) {
    // 5 x 5 covers 2 x 2 blocks; only column 4 and row 4 of the outer blocks land in the image.
    const auto encoded = blocks({kIndividual, kDifferential, kDifferential, kIndividual});
    const unsigned stride = 16; // one spare byte a row
    std::vector<uint8_t> image(stride * 5 + 4, 0xAB);
    ASSERT_EQ(etc1_decode_to_rgb(encoded.data(), image.data(), 5, 5, 3, stride), 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            Rgb expected;
            if (y < 4)
                expected = x < 4 ? kIndividualPixels[y][x] : differentialPixel(y);
            else
                expected = x < 4 ? differentialPixel(0) : kIndividualPixels[0][0];
            EXPECT_EQ(rgbAt(image, stride, x, y), expected) << x << "," << y;
        }
        EXPECT_EQ(image[y * stride + 15], 0xAB) << "padding of row " << y;
    }
    for (size_t i = stride * 5; i < image.size(); ++i) EXPECT_EQ(image[i], 0xAB);
}

TEST(ETC1Decoder, PixelSizeAndEmptyImage) {
    std::vector<uint8_t> image(64, 0xAB);
    EXPECT_EQ(etc1_decode_to_rgb(kIndividual, image.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(etc1_decode_to_rgb(kIndividual, image.data(), 0, 4, 3, 12), 0);
    EXPECT_EQ(etc1_decode_to_rgb(kIndividual, image.data(), 4, 0, 3, 12), 0);
    EXPECT_EQ(image, std::vector<uint8_t>(64, 0xAB));
}

TEST(ETC1Decoder, PkmHeader) {
    struct Case {
        const char* name;
        std::array<uint8_t, 16> header;
        bool valid;
    } cases[] = {
        {"padded to blocks", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0x01, 0x04, 0, 8, 0x01, 0x02, 0, 5}, true},
        {"exact size", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 4, 0, 4, 0, 4, 0, 4}, true},
        {"padding of 4", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 8, 0, 4, 0, 4, 0, 4}, false},
        {"padded below size", {'P', 'K', 'M', ' ', '1', '0', 0, 0, 0, 4, 0, 3, 0, 4, 0, 4}, false},
        {"magic", {'P', 'K', 'M', 'X', '1', '0', 0, 0, 0, 4, 0, 4, 0, 4, 0, 4}, false},
        {"version", {'P', 'K', 'M', ' ', '2', '0', 0, 0, 0, 4, 0, 4, 0, 4, 0, 4}, false},
        {"data type", {'P', 'K', 'M', ' ', '1', '0', 0, 1, 0, 4, 0, 4, 0, 4, 0, 4}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pkm_header_is_valid(c.header.data()), c.valid) << c.name;
    EXPECT_EQ(pkm_header_width(cases[0].header.data()), 258u);
    EXPECT_EQ(pkm_header_height(cases[0].header.data()), 5u);
}
