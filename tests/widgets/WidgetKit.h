#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/ImageCompare.h"
#include "kit/SceneRenderKit.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventKeyboard.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/graph/Scene.h"
#include "widgets/Widget.h"

namespace widgetkit {

using talvik2d::Vec2;

inline std::string fixture(const std::string& name) { return testkit::fixturePath("widgets/" + name); }

// A running scene on a 480 x 320 off-screen frame (design size equal to the frame, so GL points are pixels),
// fixed-step frames, and touches and key releases sent through the director's real dispatcher, which tests
// them through the scene's default camera.
class WidgetTest : public testkit::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scene = talvik2d::Scene::create();
        drawFrame(scene);
    }
    void frame() { director->mainLoop(1.0f / 60.0f); }

public:
    // A touch at a GL point (origin bottom left).
    void send(talvik2d::EventTouch::EventCode code, const Vec2& gl) {
        finger.setTouchInfo(0, gl.x, static_cast<float>(design.frameHeight()) - gl.y);
        talvik2d::EventTouch event;
        event.setEventCode(code);
        event.setTouches({&finger});
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    void press(const Vec2& p) { send(talvik2d::EventTouch::EventCode::BEGAN, p); }
    void move(const Vec2& p) { send(talvik2d::EventTouch::EventCode::MOVED, p); }
    void release(const Vec2& p) { send(talvik2d::EventTouch::EventCode::ENDED, p); }
    void cancel(const Vec2& p) { send(talvik2d::EventTouch::EventCode::CANCELLED, p); }
    void tap(const Vec2& p) {
        press(p);
        release(p);
    }
    void keyRelease(int keyCode) {
        talvik2d::EventKeyboard event(keyCode, false);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    void keyPress(int keyCode) {
        talvik2d::EventKeyboard event(keyCode, true);
        director->getEventDispatcher()->dispatchEvent(&event);
    }

protected:
    // Records a widget's touch and click callbacks as "name.BEGAN", "name.click", ...
    void record(talvik2d::ui::Widget* widget, const std::string& name) {
        using Type = talvik2d::ui::Widget::TouchEventType;
        widget->addTouchEventListener([this, name](talvik2d::Ref*, Type type) {
            static const char* const names[] = {"BEGAN", "MOVED", "ENDED", "CANCELED"};
            calls.push_back(name + "." + names[static_cast<int>(type)]);
        });
        widget->addClickEventListener([this, name](talvik2d::Ref*) { calls.push_back(name + ".click"); });
    }

    talvik2d::Scene* scene = nullptr;
    talvik2d::Touch finger;
    std::vector<std::string> calls;
};

} // namespace widgetkit
