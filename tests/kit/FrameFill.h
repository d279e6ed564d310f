// Checks that a sample's picture fills a player frame: a frame scaled by a whole factor from the size a
// scene was laid out at reads back, one pixel in the middle of each block, as that smaller picture.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/ImageCompare.h"
#include "kit/PlayerRun.h"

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

// The player's default frame and a 4:3 one, which every sample fills.
struct FrameSize {
    const char* name;
    int width, height;
};
inline const std::vector<FrameSize>& defaultAndFourByThree() {
    static const std::vector<FrameSize> sizes{{"640x480", 640, 480}, {"640x960", 640, 960}};
    return sizes;
}

// Plays the game in a frame of the size with the arguments, and reads back its last frame from shot.
inline ::testing::AssertionResult playInFrame(const std::string& player, const std::string& game,
                                              const std::string& arguments, const FrameSize& size,
                                              const std::string& shot, RgbaImage& image, PlayerRun* ran = nullptr) {
    const PlayerRun run =
        runPlayer(player, game, arguments + " --size " + size.name + " --screenshot '" + shot + "'", 120);
    if (ran) *ran = run;
    if (run.exitCode != 0) return ::testing::AssertionFailure() << "exit " << run.exitCode << "\n" << run.output;
    if (!readPng(shot, image)) return ::testing::AssertionFailure() << "no screenshot " << shot;
    if (image.width != size.width || image.height != size.height)
        return ::testing::AssertionFailure() << "a " << image.width << "x" << image.height << " screenshot";
    return ::testing::AssertionSuccess();
}

} // namespace testkit
