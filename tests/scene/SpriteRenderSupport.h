#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kit/GLRecorder.h"
#include "renderer/GLStateCache.h"
#include "runtime/Director.h"
#include "scene/SpriteTestSupport.h"
#include "scene/graph/AnimationCache.h"
#include "scene/graph/Scene.h"
#include "scene/graph/Sprite.h"
#include "scene/graph/SpriteFrameCache.h"

namespace spritetest {

// Nothing overridden: only its class differs, which sends it through the general visit and its own command.
class SubclassedSprite : public talvik2d::Sprite {
public:
    static talvik2d::Sprite* create(talvik2d::Texture2D* texture) {
        auto* sprite = new SubclassedSprite;
        if (!sprite->initWithTexture(texture)) {
            delete sprite;
            return nullptr;
        }
        sprite->autorelease();
        return sprite;
    }
};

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

    // The index counts of the draws of one frame, in order.
    std::vector<int> indexCountsOfOneFrame() {
        testkit::GLRecorder recorder;
        director->mainLoop(1.0f / 60);
        std::vector<int> counts;
        for (const auto& call : recorder.callsTo("glDrawElements")) counts.push_back(static_cast<int>(call.args.at(1)));
        return counts;
    }

    talvik2d::Scene* scene = nullptr;
};

} // namespace spritetest
