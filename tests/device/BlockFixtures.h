#pragma once

// Builders of encoded texture blocks for the decoder tests, straight from the block layouts.

#include <array>
#include <cstdint>
#include <vector>

namespace blockfixtures {

using Rgba = std::array<int, 4>;

inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// An 8-byte colour block of two 16-bit endpoints; indices[i] is the 2-bit index of pixel i (row major).
inline std::vector<uint8_t> colourBlock(uint16_t c0, uint16_t c1, const std::array<int, 16>& indices) {
    std::vector<uint8_t> out;
    put16(out, c0);
    put16(out, c1);
    uint32_t word = 0;
    for (int i = 0; i < 16; ++i) word |= uint32_t(indices[i] & 3) << (2 * i);
    put32(out, word);
    return out;
}

inline std::vector<uint8_t> explicitAlphaBlock(const std::array<int, 16>& nibbles) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint64_t(nibbles[i] & 0xF) << (4 * i);
    std::vector<uint8_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}

inline std::vector<uint8_t> interpolatedAlphaBlock(uint8_t a0, uint8_t a1, const std::array<int, 16>& indices) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint64_t(indices[i] & 7) << (3 * i);
    std::vector<uint8_t> out = {a0, a1};
    for (int i = 0; i < 6; ++i) out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Rgba pixelAt(const std::vector<uint8_t>& image, int width, int x, int y) {
    const uint8_t* p = image.data() + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Palette indices 0, 1, 2, 3 across the first row, 0 elsewhere.
const std::array<int, 16> kFirstRowIndices = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A colour block and the four pixels of the first row it decodes to (with kFirstRowIndices).
struct PaletteCase {
    const char* name;
    uint16_t c0, c1;
    Rgba expected[4];
};

} // namespace blockfixtures
