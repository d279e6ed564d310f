#include "device/S3TCDecoder.h"

#include "device/TextureBlockSupport.h"

namespace talvik2d {

using namespace textureblock;

namespace {

struct Rgb {
    unsigned r, g, b;
};

Rgb expand565(uint16_t c) {
    const unsigned g6 = (c >> 5) & 0x3F;
    return {((c >> 11) & 0x1Fu) * 8, g6 * 4 + g6 / 16, (c & 0x1Fu) * 8};
}

// Colour block: two 565 endpoints and 2-bit indices. alpha is null for DXT1.
void decodeColourBlock(const uint8_t* block, const uint8_t* alpha, bool threeColourAllowed, uint8_t out[64]) {
    const uint16_t c0 = readLE16(block);
    const uint16_t c1 = readLE16(block + 2);
    const Rgb e0 = expand565(c0);
    const Rgb e1 = expand565(c1);
    uint8_t palette[4][4] = {
        {uint8_t(e0.r), uint8_t(e0.g), uint8_t(e0.b), 255},
        {uint8_t(e1.r), uint8_t(e1.g), uint8_t(e1.b), 255},
    };
    if (threeColourAllowed && c0 <= c1) {
        palette[2][0] = uint8_t((e0.r + e1.r) / 2);
        palette[2][1] = uint8_t((e0.g + e1.g) / 2);
        palette[2][2] = uint8_t((e0.b + e1.b) / 2);
        palette[2][3] = 255;
        // palette[3] stays transparent black
    } else {
        // * 21 / 64 stands in for / 3
        palette[2][0] = uint8_t((2 * e0.r + e1.r) * 21 / 64);
        palette[2][1] = uint8_t((2 * e0.g + e1.g) * 21 / 64);
        palette[2][2] = uint8_t((2 * e0.b + e1.b) * 21 / 64);
        palette[2][3] = 255;
        palette[3][0] = uint8_t((e0.r + 2 * e1.r) * 21 / 64);
        palette[3][1] = uint8_t((e0.g + 2 * e1.g) * 21 / 64);
        palette[3][2] = uint8_t((e0.b + 2 * e1.b) * 21 / 64);
        palette[3][3] = 255;
    }
    writePaletteIndices(palette, readLE32(block + 4), alpha, out);
}

} // namespace

void s3tc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height, S3TCKind kind) {
    const bool dxt1 = kind == S3TCKind::DXT1;
    const BlockAlpha alphaKind = dxt1                     ? BlockAlpha::None
                                 : kind == S3TCKind::DXT3 ? BlockAlpha::Explicit
                                                          : BlockAlpha::Interpolated;
    walkBlocks(encoded, decoded, width, height, alphaKind,
               [dxt1](const uint8_t* block, const uint8_t* alpha, uint8_t* out) {
                   decodeColourBlock(block, alpha, dxt1, out);
               });
}

} // namespace talvik2d
