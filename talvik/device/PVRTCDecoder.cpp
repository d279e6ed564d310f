#include "device/PVRTCDecoder.h"

#include <algorithm>
#include <cstddef>

#include "device/TextureBlockSupport.h"

namespace talvik2d {

namespace {

// 5 bits a colour channel, 4 bits of alpha: the precision both base colours are interpolated at.
struct Colour {
    int r, g, b, a;
};

int widen4(int v) { return (v << 1) | (v >> 3); }
int widen3(int v) { return (v << 2) | (v >> 1); }

// Colour A: bits 1-15 of the colour word; bit 15 selects opaque 5-5-4 or translucent 3-4-4-3.
Colour colourA(uint32_t word) {
    const int c = int(word & 0xFFFF);
    if (c & 0x8000) return {(c >> 10) & 0x1F, (c >> 5) & 0x1F, widen4((c >> 1) & 0xF), 0xF};
    return {widen4((c >> 8) & 0xF), widen4((c >> 4) & 0xF), widen3((c >> 1) & 0x7), ((c >> 12) & 0x7) << 1};
}

// Colour B: bits 16-31; bit 31 selects opaque 5-5-5 or translucent 3-4-4-4.
Colour colourB(uint32_t word) {
    const int c = int(word >> 16);
    if (c & 0x8000) return {(c >> 10) & 0x1F, (c >> 5) & 0x1F, c & 0x1F, 0xF};
    return {widen4((c >> 8) & 0xF), widen4((c >> 4) & 0xF), widen4(c & 0xF), ((c >> 12) & 0x7) << 1};
}

// Modulation of 2 bpp blocks in interpolated mode: pixels off the checkerboard take the average of
// their neighbours, in both directions, horizontally only or vertically only.
enum class Fill { None, Both, Horizontal, Vertical };

// Punch-through pixels carry this offset on top of their weight.
const int kPunchThrough = 16;

// Modulation weights (0..8, the share of colour B) of a 2 x 2 group of blocks.
struct ModulationGrid {
    int weight[8][16] = {}; // [y][x]
    Fill fill[8][16] = {};
};

const int kWeights[4] = {0, 3, 5, 8};

void unpackModulation(uint32_t modulation, uint32_t colour, int originX, int originY, bool twoBpp,
                      ModulationGrid& grid) {
    const bool modeBit = (colour & 1) != 0;
    const int blockWidth = twoBpp ? 8 : 4;
    uint32_t bits = modulation;
    Fill fill = Fill::None;
    if (twoBpp && modeBit) {
        // Pixel (0, 0)'s low bit chooses the fill and the low bit of stored value 10 (pixel (4, 2))
        // chooses its direction; each flag bit is then replaced by its neighbour above.
        fill = Fill::Both;
        if (bits & 1) {
            fill = (bits & (1u << 20)) ? Fill::Vertical : Fill::Horizontal;
            bits = (bits & (1u << 21)) ? (bits | (1u << 20)) : (bits & ~(1u << 20));
        }
        bits = (bits & 2) ? (bits | 1) : (bits & ~1u);
    }
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < blockWidth; ++x) {
            int& weight = grid.weight[originY + y][originX + x];
            grid.fill[originY + y][originX + x] = fill;
            if (!twoBpp) {
                const int v = int(bits & 3);
                bits >>= 2;
                // Punch-through mode: 0, half with alpha cut, half, full.
                static const int punch[4] = {0, 4, 4 + kPunchThrough, 8};
                weight = modeBit ? punch[v] : kWeights[v];
            } else if (!modeBit) {
                weight = (bits & 1) ? 8 : 0;
                bits >>= 1;
            } else if (((x ^ y) & 1) == 0) {
                weight = kWeights[bits & 3];
                bits >>= 2;
            }
        }
    }
}

int modulationAt(const ModulationGrid& grid, int x, int y) {
    const int own = grid.weight[y][x];
    if (grid.fill[y][x] == Fill::None || ((x ^ y) & 1) == 0) return own;
    const int left = grid.weight[y][x - 1], right = grid.weight[y][x + 1];
    const int up = grid.weight[y - 1][x], down = grid.weight[y + 1][x];
    switch (grid.fill[y][x]) {
    case Fill::Both:
        return (left + right + up + down + 2) / 4;
    case Fill::Horizontal:
        return (left + right + 1) / 2;
    case Fill::Vertical:
        return (up + down + 1) / 2;
    case Fill::None:
        break;
    }
    return own;
}

// Block index of block (x, y) in twiddled order: row and column bits interleaved, row bit lowest,
// over the smaller dimension; the rest of the larger dimension's index above.
uint32_t twiddle(uint32_t x, uint32_t y, uint32_t blocksAcross, uint32_t blocksDown) {
    const uint32_t smaller = std::min(blocksAcross, blocksDown);
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        if (y & bit) index |= 1u << (2 * shift);
        if (x & bit) index |= 1u << (2 * shift + 1);
    }
    const uint32_t rest = blocksAcross > blocksDown ? x : y;
    return index | ((rest >> shift) << (2 * shift));
}

// Bilinear mix of the four blocks' colours at (i, j) inside the window between their centres;
// the weights total 4 * blockWidth.
int bilinear(int p, int q, int r, int s, int i, int j, int blockWidth) {
    return (4 - j) * ((blockWidth - i) * p + i * q) + j * ((blockWidth - i) * r + i * s);
}

// Scales a bilinear sum of 5-bit channels (or 4-bit alpha) to 8 bits by bit replication.
int toByte(int sum, bool twoBpp, bool alpha) {
    if (alpha) return twoBpp ? (sum >> 5) + (sum >> 1) : (sum >> 4) + sum;
    return twoBpp ? (sum >> 7) + (sum >> 2) : (sum >> 6) + (sum >> 1);
}

} // namespace

int decodePvrtcBlocks(const uint8_t* encoded, int width, int height, uint8_t* decoded, bool twoBitsPerPixel) {
    if (width <= 0 || height <= 0) return 0;
    const bool twoBpp = twoBitsPerPixel;
    const int blockWidth = twoBpp ? 8 : 4;
    const int blocksAcross = std::max(2, width / blockWidth);
    const int blocksDown = std::max(2, height / 4);
    // Twiddled addressing covers exactly the blocks of a power-of-two grid; any other grid would
    // index past the level's data.
    auto powerOfTwo = [](int v) { return (v & (v - 1)) == 0; };
    if (!powerOfTwo(blocksAcross) || !powerOfTwo(blocksDown)) return 0;
    const int spanX = blocksAcross * blockWidth;
    const int spanY = blocksDown * 4;

    auto blockAt = [&](int x, int y) {
        return encoded + size_t(twiddle(uint32_t(x), uint32_t(y), uint32_t(blocksAcross), uint32_t(blocksDown))) * 8;
    };

    // Each pass covers the pixels between the centres of blocks P (x, y), Q (x + 1, y), R (x, y + 1)
    // and S (x + 1, y + 1), wrapping at the edges.
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            const int nx = (bx + 1) % blocksAcross;
            const int ny = (by + 1) % blocksDown;
            const uint8_t* group[4] = {blockAt(bx, by), blockAt(nx, by), blockAt(bx, ny), blockAt(nx, ny)};
            ModulationGrid grid;
            Colour a[4], b[4];
            for (int k = 0; k < 4; ++k) {
                const uint32_t modulation = textureblock::readLE32(group[k]);
                const uint32_t colour = textureblock::readLE32(group[k] + 4);
                a[k] = colourA(colour);
                b[k] = colourB(colour);
                unpackModulation(modulation, colour, (k & 1) * blockWidth, (k >> 1) * 4, twoBpp, grid);
            }
            for (int j = 0; j < 4; ++j) {
                const int py = (by * 4 + 2 + j) % spanY;
                if (py >= height) continue;
                for (int i = 0; i < blockWidth; ++i) {
                    const int px = (bx * blockWidth + blockWidth / 2 + i) % spanX;
                    if (px >= width) continue;
                    auto mix = [&](const Colour* c, int Colour::*channel, bool alpha) {
                        return toByte(
                            bilinear(c[0].*channel, c[1].*channel, c[2].*channel, c[3].*channel, i, j, blockWidth),
                            twoBpp, alpha);
                    };
                    int weight = modulationAt(grid, blockWidth / 2 + i, 2 + j);
                    const bool punchThrough = weight >= kPunchThrough;
                    if (punchThrough) weight -= kPunchThrough;
                    uint8_t* out = decoded + (size_t(py) * size_t(width) + size_t(px)) * 4;
                    int Colour::*channels[4] = {&Colour::r, &Colour::g, &Colour::b, &Colour::a};
                    for (int c = 0; c < 4; ++c) {
                        const int ca = mix(a, channels[c], c == 3);
                        const int cb = mix(b, channels[c], c == 3);
                        out[c] = uint8_t((ca * (8 - weight) + cb * weight) / 8);
                    }
                    if (punchThrough) out[3] = 0;
                }
            }
        }
    }
    return blocksAcross * blocksDown * 8;
}

} // namespace talvik2d
