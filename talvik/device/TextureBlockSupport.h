#pragma once

// Pieces shared by the 4x4 block decoders (S3TC, ATITC): little-endian reads, the two alpha block
// kinds and the walk that places decoded blocks into an RGBA8888 image.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talvik2d {
namespace textureblock {

inline uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t readLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLE64(const uint8_t* p) {
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// Explicit alpha: 4 bits per pixel, first pixel in the lowest bits, scaled to 8 bits by 17.
inline void decodeExplicitAlpha(const uint8_t* block, uint8_t alpha[16]) {
    const uint64_t bits = readLE64(block);
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
}

// Interpolated alpha: two endpoints, then a 3-bit index per pixel into an 8-entry table.
inline void decodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16]) {
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    unsigned table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        for (unsigned i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (unsigned i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    const uint64_t bits = readLE64(block) >> 16;
    for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
}

enum class BlockAlpha { None, Explicit, Interpolated };

// Decodes whole 4x4 blocks row by row into RGBA8888 rows of width * 4 bytes. A block is an optional
// 8-byte alpha block followed by an 8-byte colour block; decodeColour(colourBlock, alpha, rgba) fills
// 64 bytes (16 pixels, rows top to bottom), taking alpha from the 16 values given, or its own when null.
// Pixels past the last whole block are not written.
template <typename DecodeColour>
void walkBlocks(const uint8_t* encoded, uint8_t* rgba, int width, int height, BlockAlpha alphaKind,
                DecodeColour decodeColour) {
    if (width < 4 || height < 4) return;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    uint8_t alpha[16];
    uint8_t pixels[64];
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            switch (alphaKind) {
            case BlockAlpha::None:
                decodeColour(encoded, nullptr, pixels);
                encoded += 8;
                break;
            case BlockAlpha::Explicit:
            case BlockAlpha::Interpolated:
                if (alphaKind == BlockAlpha::Explicit)
                    decodeExplicitAlpha(encoded, alpha);
                else
                    decodeInterpolatedAlpha(encoded, alpha);
                decodeColour(encoded + 8, alpha, pixels);
                encoded += 16;
                break;
            }
            uint8_t* dst = rgba + static_cast<size_t>(by) * 4 * rowBytes + static_cast<size_t>(bx) * 16;
            for (int y = 0; y < 4; ++y) std::memcpy(dst + y * rowBytes, pixels + y * 16, 16);
        }
    }
}

// Writes 16 pixels from a 4-entry RGBA palette and 2-bit indices (first pixel lowest); alpha, when
// given, replaces the palette's.
inline void writePaletteIndices(const uint8_t palette[4][4], uint32_t indices, const uint8_t* alpha, uint8_t out[64]) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t* p = palette[(indices >> (2 * i)) & 3];
        uint8_t* o = out + i * 4;
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
        o[3] = alpha ? alpha[i] : p[3];
    }
}

} // namespace textureblock
} // namespace talvik2d
