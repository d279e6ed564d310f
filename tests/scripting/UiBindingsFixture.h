#pragma once

// The UI module (zqui) over a running director: the widget fixtures the scripts see by name, and touches
// injected through the director's dispatcher.
#include <string>

#include "DirectorBindingsFixture.h"
#include "kit/ImageCompare.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"
#include "scripting/js-bindings/manual/ui/JSBUiManual.h"
#include "ui_auto.hpp"

namespace scripttest {

class UiBindings : public scripttest::DirectorBindings {
protected:
    void registerModules() override {
        DirectorBindings::registerModules();
        core()->addRegistrationCallback(&js_talvik2dx_ui_register);
        core()->addRegistrationCallback(&talvik2d::js_talvik2dx_ui_register_manual);
    }
    void SetUp() override {
        DirectorBindings::SetUp();
        if (HasFatalFailure()) return;
        setPath("normalPng", "widgets/button_normal.png");
        setPath("pressedPng", "widgets/button_pressed.png");
        setPath("backPng", "widgets/check_back.png");
        setPath("crossPng", "widgets/check_cross.png");
        setPath("barPng", "widgets/bar_200x20.png");
        setPath("ballPng", "widgets/ball_20x20.png");
        setPath("digitsPng", "widgets/digits.png");
        setPath("imagePng", "widgets/image_64x32.png");
    }
    void setText(const char* name, const std::string& text) {
        JS::RootedValue value(cx(), talvik2d::std_string_to_jsval(cx(), text));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), name, value));
    }
    void setPath(const char* name, const std::string& fixture) { setText(name, testkit::fixturePath(fixture)); }
    // A touch at a point of the 96 x 96 view (origin bottom left), through the director's dispatcher.
    void touch(talvik2d::EventTouch::EventCode code, float x, float y) {
        finger.setTouchInfo(0, x, 96.0f - y);
        talvik2d::EventTouch event;
        event.setEventCode(code);
        event.setTouches({&finger});
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    void tap(float x, float y) {
        touch(talvik2d::EventTouch::EventCode::BEGAN, x, y);
        touch(talvik2d::EventTouch::EventCode::ENDED, x, y);
    }

    talvik2d::Touch finger;
};

} // namespace scripttest
