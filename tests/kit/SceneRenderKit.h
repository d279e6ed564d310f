#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/DirectorKit.h"
#include "kit/ImageCompare.h"

namespace testkit {

// A design resolution and the content scale it is drawn at: the frame is design x scale pixels.
struct DesignSize {
    const char* label;
    int width;
    int height;
    float scale;
    int frameWidth() const { return static_cast<int>(width * scale); }
    int frameHeight() const { return static_cast<int>(height * scale); }
};

// The four the tests use: 480 x 320 and 960 x 640, each at content scale 1 and 2.
extern const DesignSize kDesign480x320;
extern const DesignSize kDesign480x320At2x;
extern const DesignSize kDesign960x640;
extern const DesignSize kDesign960x640At2x;
extern const DesignSize kDesignSizes[4];

// An off-screen GL frame buffer (RGBA8 colour, 24-bit depth and 8-bit stencil) of a given size, bound
// while it lives so the director takes it for its default frame buffer.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool isComplete() const { return _complete; }
    void bind() const;
    // The whole target, top row first.
    RgbaImage read() const;
    int width() const { return _width; }
    int height() const { return _height; }

private:
    int _width;
    int _height;
    unsigned int _fbo = 0;
    unsigned int _color = 0;
    unsigned int _depthStencil = 0;
    bool _complete = false;
};

// A GL test with a fresh director drawing into an off-screen target of the design size's frame:
// skips when no GL context can be made; the director is purged afterwards.
class SceneRenderTest : public ::testing::Test {
protected:
    // Sets up for that design size; call first in a test that wants another than 480 x 320 at scale 1.
    void useDesign(const DesignSize& design);
    void SetUp() override;
    void TearDown() override;
    // Runs the scene (or keeps the running one) and draws one frame with a fixed time step.
    void drawFrame(talvik2d::Scene* scene = nullptr);
    RgbaImage readFrame() const { return target ? target->read() : RgbaImage{}; }

    talvik2d::Director* director = nullptr;
    HeadlessView* view = nullptr;
    OffscreenTarget* target = nullptr;
    DesignSize design = kDesign480x320;
    CallLog log;

private:
    void tearDownDirector();
};

// Compares with a stored golden under tests/fixtures/golden/: each channel may differ by tolerance, and
// at most maxFraction of the pixels may differ by more. With TALVIK_UPDATE_GOLDENS=1 in the environment
// the golden is written from the actual image instead (and the check fails, so nobody commits a golden
// without looking at it).
::testing::AssertionResult matchesGoldenImage(const std::string& name, const RgbaImage& actual, int tolerance,
                                              double maxFraction);

} // namespace testkit
