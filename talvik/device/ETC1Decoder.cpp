#include "device/ETC1Decoder.h"

#include <algorithm>
#include <cstddef>

namespace talvik2d {

namespace {

const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint32_t readBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

unsigned readBE16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

int expand4(uint32_t v) { return int((v << 4) | v); }
int expand5(uint32_t v) { return int((v << 3) | (v >> 2)); }

// A 3-bit two's complement difference.
int signed3(uint32_t v) { return v & 4 ? int(v) - 8 : int(v); }

uint8_t clamp255(int v) { return uint8_t(std::min(255, std::max(0, v))); }

// Decodes one 4x4 block into 16 RGB triplets, rows top to bottom.
void decodeBlock(const uint8_t* block, uint8_t out[48]) {
    const uint32_t high = readBE32(block);
    const uint32_t low = readBE32(block + 4);
    const bool differential = (high & 2) != 0;
    const bool flip = (high & 1) != 0;
    int base[2][3];
    for (int c = 0; c < 3; ++c) {
        const uint32_t byte = (high >> (24 - 8 * c)) & 0xFF;
        if (differential) {
            const uint32_t first = byte >> 3;
            const uint32_t second = (first + uint32_t(signed3(byte & 7))) & 0x1F;
            base[0][c] = expand5(first);
            base[1][c] = expand5(second);
        } else {
            base[0][c] = expand4(byte >> 4);
            base[1][c] = expand4(byte & 0xF);
        }
    }
    const int tables[2] = {int((high >> 5) & 7), int((high >> 2) & 7)};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Index bits run down the columns: pixel (x, y) is bit x * 4 + y.
            const int bit = x * 4 + y;
            const uint32_t lsb = (low >> bit) & 1;
            const uint32_t msb = (low >> (bit + 16)) & 1;
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int magnitude = kModifiers[tables[sub]][lsb];
            const int modifier = msb ? -magnitude : magnitude;
            uint8_t* o = out + (y * 4 + x) * 3;
            for (int c = 0; c < 3; ++c) o[c] = clamp255(base[sub][c] + modifier);
        }
    }
}

} // namespace

int etc1_decode_to_rgb(const uint8_t* encoded, uint8_t* decoded, unsigned width, unsigned height, unsigned pixelSize,
                       unsigned stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;
    const unsigned blocksAcross = (width + 3) / 4;
    const unsigned blocksDown = (height + 3) / 4;
    uint8_t block[48];
    for (unsigned by = 0; by < blocksDown; ++by) {
        const unsigned rows = std::min(4u, height - by * 4);
        for (unsigned bx = 0; bx < blocksAcross; ++bx) {
            decodeBlock(encoded, block);
            encoded += 8;
            const unsigned columns = std::min(4u, width - bx * 4);
            for (unsigned y = 0; y < rows; ++y) {
                uint8_t* dst = decoded + size_t(by * 4 + y) * stride + size_t(bx) * 4 * pixelSize;
                for (unsigned x = 0; x < columns; ++x) {
                    const uint8_t* p = block + (y * 4 + x) * 3;
                    if (pixelSize == 3) {
                        dst[0] = p[0];
                        dst[1] = p[1];
                        dst[2] = p[2];
                    } else {
                        const unsigned v = ((p[0] & 0xF8u) << 8) | ((p[1] & 0xFCu) << 3) | (p[2] >> 3);
                        dst[0] = uint8_t(v);
                        dst[1] = uint8_t(v >> 8);
                    }
                    dst += pixelSize;
                }
            }
        }
    }
    return 0;
}

bool pkm_header_is_valid(const uint8_t* header) {
    if (header[0] != 'P' || header[1] != 'K' || header[2] != 'M' || header[3] != ' ') return false;
    if (header[4] != '1' || header[5] != '0') return false;
    if (readBE16(header + 6) != 0) return false;
    const unsigned paddedWidth = readBE16(header + 8);
    const unsigned paddedHeight = readBE16(header + 10);
    const unsigned width = readBE16(header + 12);
    const unsigned height = readBE16(header + 14);
    return paddedWidth >= width && paddedWidth - width < 4 && paddedHeight >= height && paddedHeight - height < 4;
}

unsigned pkm_header_width(const uint8_t* header) { return readBE16(header + 12); }

unsigned pkm_header_height(const uint8_t* header) { return readBE16(header + 14); }

} // namespace talvik2d
