#pragma once

#include <gtest/gtest.h>

#include "kit/GLRecorder.h"
#include "renderer/GLStateCache.h"
#include "runtime/Director.h"
#include "scene/SpriteTestSupport.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Scene.h"
#include "scene/graph/SpriteFrameCache.h"

namespace spritetest {

// Renders scenes through the director onto the shared GL surface (2D projection, one point per pixel)
// and reads the frames back.
class SpriteRenderTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        director->setProjection(talvik2d::Director::Projection::_2D);
        scene = talvik2d::Scene::create();
        ASSERT_NE(scene, nullptr);
        director->runWithScene(scene);
    }
    void purgeCaches() override {
        talvik2d::AnimationCache::destroyInstance();
        talvik2d::SpriteFrameCache::destroyInstance();
    }

    // One frame of the running scene, read back (rows top first).
    testkit::RgbaImage renderFrame() {
        director->mainLoop(1.0f / 60);
        testkit::RgbaImage image;
        image.width = width();
        image.height = height();
        image.pixels = readPixels();
        return image;
    }
    // The draw calls one frame issues.
    int drawCallsOfOneFrame() {
        testkit::GLRecorder recorder;
        director->mainLoop(1.0f / 60);
        return recorder.count("glDrawElements") + recorder.count("glDrawArrays");
    }

    talvik2d::Scene* scene = nullptr;
};

} // namespace spritetest
