#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// An RGBA8 image, rows top first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A named rectangle of an image, rows from the top.
struct Region {
    const char* what;
    int x0, y0, x1, y1;
};

// Pixels of the region that pass the test.
template <class Test> int countIn(const RgbaImage& image, const Region& r, Test test) {
    int count = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (test(&image.pixels[(static_cast<size_t>(y) * image.width + x) * 4])) ++count;
    return count;
}

bool writePng(const std::string& path, const RgbaImage& image);
bool readPng(const std::string& path, RgbaImage& image);

// Largest per-channel difference, and the number of pixels whose difference exceeds the tolerance.
struct ImageDiff {
    int maxChannelDelta = 0;
    int64_t pixelsOver = 0;
    RgbaImage diff; // red where over tolerance, dimmed grey of the expected image elsewhere
};
ImageDiff diffImages(const RgbaImage& expected, const RgbaImage& actual, int tolerance);

// Passes when both images have the same size and no channel differs by more than the tolerance.
// On failure writes NAME.actual.png and NAME.diff.png under the test output folder.
::testing::AssertionResult imagesMatch(const RgbaImage& expected, const RgbaImage& actual, int tolerance,
                                       const std::string& name);
::testing::AssertionResult matchesGolden(const std::string& goldenPath, const RgbaImage& actual, int tolerance);

std::string testOutputDir();
std::string fixturePath(const std::string& relative);

} // namespace testkit
