#pragma once

#include "ExtensionTestSupport.h"
#include "kit/SceneRenderKit.h"
#include "scene/graph/Scene.h"

namespace exttest {

// A GL test with a running scene, one finger (touches at GL points, origin bottom left, of the frame) and a
// fresh Heard, the target that writes down what the controls send.
template <class Heard> class ControlSceneTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scene = talvik2d::Scene::create();
        drawFrame(scene);
        heard = new Heard();
    }
    void TearDown() override {
        if (heard) heard->release();
        SceneRenderTest::TearDown();
    }
    void send(talvik2d::EventTouch::EventCode code, talvik2d::Vec2 gl) {
        sendTouch(code, &finger, gl, design.frameHeight());
    }

    talvik2d::Scene* scene = nullptr;
    talvik2d::Touch finger;
    Heard* heard = nullptr;
};

} // namespace exttest
