// Checks that a sample's picture fills a player frame: a frame scaled by a whole factor from the size a
// scene was laid out at reads back, one pixel in the middle of each block, as that smaller picture.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kit/ImageCompare.h"

namespace testkit {

inline RgbaImage blockCentres(const RgbaImage& image, int factor) {
    RgbaImage out;
    out.width = image.width / factor;
    out.height = image.height / factor;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c)
                out.pixels[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
                    image
                        .pixels[(static_cast<size_t>(y * factor + factor / 2) * image.width + x * factor + factor / 2) *
                                    4 +
                                c];
    return out;
}

// The share of the pixels of row y (0 at the top) within tolerance of the colour.
inline double rowShareNear(const RgbaImage& image, int y, int r, int g, int b, int tolerance) {
    int near = 0;
    for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
        near += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
    return image.width ? static_cast<double>(near) / image.width : 0.0;
}

} // namespace testkit
