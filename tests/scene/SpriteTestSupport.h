#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/GLTestContext.h"
#include "kit/ImageCompare.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Rect.h"

namespace spritetest {

// Pieces of XML property lists, for sheet and animation fixtures the tests write themselves.
namespace plist {
inline std::string str(const std::string& text) { return "<string>" + text + "</string>"; }
inline std::string real(double value) { return "<real>" + std::to_string(value) + "</real>"; }
inline std::string integer(long value) { return "<integer>" + std::to_string(value) + "</integer>"; }
inline std::string boolean(bool value) { return value ? "<true/>" : "<false/>"; }
inline std::string dict(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out = "<dict>";
    for (const auto& e : entries) out += "<key>" + e.first + "</key>" + e.second;
    return out + "</dict>";
}
inline std::string array(const std::vector<std::string>& items) {
    std::string out = "<array>";
    for (const auto& item : items) out += item;
    return out + "</array>";
}
inline std::string document(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root + "</plist>\n";
}
} // namespace plist

// What the engine log writes to standard output while body runs.
inline std::string captureLog(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

// A path under the test output folder (created on demand).
inline std::string outputPath(const std::string& name) {
    const std::string dir = testkit::testOutputDir() + "/sprite";
    std::string command = "mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir + "/" + name;
}

inline ::testing::AssertionResult sameRect(const talvik2d::Rect& expected, const talvik2d::Rect& actual) {
    if (expected.equals(actual)) return ::testing::AssertionSuccess();
    auto text = [](const talvik2d::Rect& r) {
        return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
               std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
    };
    return ::testing::AssertionFailure() << "expected " << text(expected) << ", got " << text(actual);
}

inline ::testing::AssertionResult sameSize(const talvik2d::Size& expected, const talvik2d::Size& actual) {
    if (expected.equals(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.width << ", " << expected.height << "), got ("
                                         << actual.width << ", " << actual.height << ")";
}

inline std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = outputPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// An RGBA image drawn from rows of characters: each character maps to a colour.
inline testkit::RgbaImage imageFromRows(const std::vector<std::string>& rows,
                                        const std::function<std::vector<uint8_t>(char)>& colourOf) {
    testkit::RgbaImage image;
    image.height = static_cast<int>(rows.size());
    image.width = static_cast<int>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row) {
            const std::vector<uint8_t> rgba = colourOf(c);
            image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
        }
    return image;
}

// A size by size opaque image whose every pixel differs: red grows with x, green with y.
inline testkit::RgbaImage gradientImage(int size = 64) {
    testkit::RgbaImage image;
    image.width = image.height = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(x * 255 / (size - 1)),
                                                     static_cast<uint8_t>(y * 255 / (size - 1)), 128, 255});
    return image;
}

inline std::string writeImage(const std::string& name, const testkit::RgbaImage& image) {
    const std::string path = outputPath(name);
    EXPECT_TRUE(testkit::writePng(path, image));
    return path;
}

// A GL context, a fresh director over it (a headless view of the surface's size) with its texture cache,
// RGBA8888 as the default pixel format; everything purged afterwards.
class SpriteGLTest : public testkit::GLTest {
protected:
    void SetUp() override {
        testkit::GLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        director = testkit::directorOverGLSurface(width(), height());
        ASSERT_NE(director, nullptr);
        savedFormat = talvik2d::Texture2D::getDefaultAlphaPixelFormat();
        talvik2d::Texture2D::setDefaultAlphaPixelFormat(talvik2d::Texture2D::PixelFormat::RGBA8888);
    }
    void TearDown() override {
        if (!director) return;
        purgeCaches();
        talvik2d::Texture2D::setDefaultAlphaPixelFormat(savedFormat);
        talvik2d::Director* current = talvik2d::Director::getInstance();
        current->end();
        current->mainLoop();
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        talvik2d::GLProgramCache::destroyInstance();
    }
    // The process-wide sprite caches are dropped before the director goes.
    virtual void purgeCaches() {}

    talvik2d::TextureCache* cache() { return director->getTextureCache(); }

    talvik2d::Director* director = nullptr;
    talvik2d::Texture2D::PixelFormat savedFormat = talvik2d::Texture2D::PixelFormat::AUTO;
};

} // namespace spritetest
