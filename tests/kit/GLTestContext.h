#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace talvik2d {
class EGLOffscreenContext;
}

namespace testkit {

// One offscreen GLES2 context per test executable, created on first use and kept current.
talvik2d::EGLOffscreenContext* sharedGLContext(int width = 256, int height = 256);

// Fixture for tests that draw: skips when no GL context can be made, otherwise makes the
// shared context current and clears to transparent black before each test.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    std::vector<uint8_t> readPixels() const;
    // One RGBA pixel in top-left-origin coordinates.
    std::vector<uint8_t> pixelAt(int x, int y) const;
    int width() const;
    int height() const;
    talvik2d::EGLOffscreenContext* context = nullptr;
};

} // namespace testkit
