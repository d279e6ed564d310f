#include "kit/ImageCompare.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace testkit {

std::string testOutputDir() {
    // Shards of one executable run at once: each writes under its own folder, so no test meets files of a
    // test running beside it.
    std::string dir = TALVIK_TEST_OUTPUT_DIR;
    if (const char* shard = std::getenv("GTEST_SHARD_INDEX")) dir += std::string("/shard-") + shard;
    std::filesystem::create_directories(dir);
    return dir;
}

std::string fixturePath(const std::string& relative) { return std::string(TALVIK_FIXTURES_DIR) + "/" + relative; }

bool writePng(const std::string& path, const RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

bool readPng(const std::string& path, RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

ImageDiff diffImages(const RgbaImage& expected, const RgbaImage& actual, int tolerance) {
    ImageDiff result;
    const int w = std::max(expected.width, actual.width);
    const int h = std::max(expected.height, actual.height);
    result.diff.width = w;
    result.diff.height = h;
    result.diff.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* out = &result.diff.pixels[(static_cast<size_t>(y) * w + x) * 4];
            const bool inE = x < expected.width && y < expected.height;
            const bool inA = x < actual.width && y < actual.height;
            int delta = 255;
            if (inE && inA) {
                const uint8_t* e = &expected.pixels[(static_cast<size_t>(y) * expected.width + x) * 4];
                const uint8_t* a = &actual.pixels[(static_cast<size_t>(y) * actual.width + x) * 4];
                delta = 0;
                for (int c = 0; c < 4; ++c) delta = std::max(delta, std::abs(int(e[c]) - int(a[c])));
                const uint8_t grey = static_cast<uint8_t>((e[0] + e[1] + e[2]) / 12);
                out[0] = out[1] = out[2] = grey;
            }
            out[3] = 255;
            result.maxChannelDelta = std::max(result.maxChannelDelta, delta);
            if (delta > tolerance) {
                ++result.pixelsOver;
                out[0] = 255;
                out[1] = out[2] = 0;
            }
        }
    }
    return result;
}

::testing::AssertionResult imagesMatch(const RgbaImage& expected, const RgbaImage& actual, int tolerance,
                                       const std::string& name) {
    ImageDiff d = diffImages(expected, actual, tolerance);
    const bool sameSize = expected.width == actual.width && expected.height == actual.height;
    if (sameSize && d.pixelsOver == 0) return ::testing::AssertionSuccess();
    const std::string base = testOutputDir() + "/" + name;
    writePng(base + ".actual.png", actual);
    writePng(base + ".diff.png", d.diff);
    return ::testing::AssertionFailure() << name << ": " << d.pixelsOver << " pixels differ by more than " << tolerance
                                         << " (max " << d.maxChannelDelta << "), expected " << expected.width << "x"
                                         << expected.height << ", actual " << actual.width << "x" << actual.height
                                         << "; wrote " << base << ".actual.png and .diff.png";
}

::testing::AssertionResult matchesGolden(const std::string& goldenPath, const RgbaImage& actual, int tolerance) {
    RgbaImage expected;
    std::string name = std::filesystem::path(goldenPath).stem().string();
    if (!readPng(goldenPath, expected)) {
        writePng(testOutputDir() + "/" + name + ".actual.png", actual);
        return ::testing::AssertionFailure() << "cannot read golden " << goldenPath;
    }
    return imagesMatch(expected, actual, tolerance, name);
}

} // namespace testkit
