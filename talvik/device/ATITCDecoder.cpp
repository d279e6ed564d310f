#include "device/ATITCDecoder.h"

#include "device/TextureBlockSupport.h"

namespace talvik2d {

using namespace textureblock;

namespace {

// Colours as packed words: red in bits 0-7, green 8-15, blue 16-23.
uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Colour 0: five bits a channel below the mode bit (bit 15).
uint32_t expandColour0(uint32_t c) {
    return pack((c & 0x1F) * 8, ((c >> 4) & 0x3F) * 4 + ((c >> 8) & 3), ((c >> 10) & 0x1F) * 8);
}

// Colour 1: 5-6-5.
uint32_t expandColour1(uint32_t c) {
    const uint32_t g6 = (c >> 5) & 0x3F;
    return pack((c & 0x1F) * 8, g6 * 4 + g6 / 16, (c >> 11) * 8);
}

void setEntry(uint8_t entry[4], uint32_t word, uint8_t alpha) {
    entry[0] = uint8_t(word);
    entry[1] = uint8_t(word >> 8);
    entry[2] = uint8_t(word >> 16);
    entry[3] = alpha;
}

// (2 * a + b) * 21 / 64 lane by lane (21 / 64 stands in for 1 / 3).
uint32_t mixThird(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t la = (a >> shift) & 0xFF;
        const uint32_t lb = (b >> shift) & 0xFF;
        result |= ((2 * la + lb) * 21 / 64) << shift;
    }
    return result;
}

void decodeColourBlock(const uint8_t* block, const uint8_t* alpha, uint8_t out[64]) {
    const uint32_t c0 = readLE16(block);
    const uint32_t c1 = readLE16(block + 2);
    const uint32_t w0 = expandColour0(c0);
    const uint32_t w1 = expandColour1(c1);
    uint8_t palette[4][4];
    if (c0 & 0x8000) {
        // The first entry is transparent black; the second is extrapolated past W0 without clamping,
        // so lanes wrap (a negative red borrows from blue).
        const uint32_t rb = ((w0 & 0xFF00FF) - ((w1 & 0xFF00FF) >> 2)) & 0xFF00FE;
        const uint32_t g = ((w0 & 0xFF00) - ((w1 & 0xFF00) >> 2)) & 0xFF00;
        setEntry(palette[0], 0, 0);
        setEntry(palette[1], rb | g, 255);
        setEntry(palette[2], w0, 255);
        setEntry(palette[3], w1, 255);
    } else {
        setEntry(palette[0], w0, 255);
        setEntry(palette[1], mixThird(w0, w1), 255);
        setEntry(palette[2], mixThird(w1, w0), 255);
        setEntry(palette[3], w1, 255);
    }
    writePaletteIndices(palette, readLE32(block + 4), alpha, out);
}

} // namespace

void atitc_decode(const uint8_t* encoded, uint8_t* decoded, int width, int height, ATITCKind kind) {
    const BlockAlpha alphaKind = kind == ATITCKind::ATC_RGB              ? BlockAlpha::None
                                 : kind == ATITCKind::ATC_EXPLICIT_ALPHA ? BlockAlpha::Explicit
                                                                         : BlockAlpha::Interpolated;
    walkBlocks(encoded, decoded, width, height, alphaKind, decodeColourBlock);
}

} // namespace talvik2d
