#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/SceneRenderKit.h"
#include "renderer/RenderState.h"

namespace modeltest {

// A 64 x 64 frame at scale 1 for 3D scenes.
class Scene64Test : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        design = {"D64", 64, 64, 1.0f};
        testkit::SceneRenderTest::SetUp();
    }
    // The GL context outlives the director: what these draws recorded goes back to the defaults before the
    // next test's director takes the context as it finds it.
    void TearDown() override {
        if (!IsSkipped()) talvik2d::RenderState::StateBlock::restore(0);
        testkit::SceneRenderTest::TearDown();
    }
    // One RGBA pixel of a frame that is kept: a frame read back in the same expression dies before the
    // pointer is used.
    static const uint8_t* at(const testkit::RgbaImage& frame, int x, int y) {
        return &frame.pixels[(static_cast<size_t>(y) * frame.width + x) * 4];
    }
    static const uint8_t* at(testkit::RgbaImage&& frame, int x, int y) = delete;
};

} // namespace modeltest
