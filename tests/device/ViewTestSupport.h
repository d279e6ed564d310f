#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "device/Application.h"
#include "device/linux/AppLifecycle.h"
#include "device/linux/GLViewImpl.h"
#include "device/linux/ZQDirectorCaller.h"
#include "device/linux/ZQEAGLView.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchAllAtOnce.h"
#include "runtime/Touch.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"
#include "device/IMEDispatcher.h"

namespace testkit {

// The game's application class as far as the platform layer sees it: records its hooks.
class TestApplication : public talvik2d::Application {
public:
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return launchResult;
    }
    void applicationDidEnterBackground() override {
        calls.push_back("background");
        pausedInBackground = talvik2d::Director::getInstance()->isPaused();
        if (auto* caller = talvik2d::ZQDirectorCaller::existingDirectorCaller())
            callerActiveInBackground = caller->isAppActive();
    }
    void applicationWillEnterForeground() override {
        calls.push_back("foreground");
        pausedInForeground = talvik2d::Director::getInstance()->isPaused();
    }
    void applicationScreenSizeChanged(int width, int height) override {
        calls.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }

    bool launchResult = true;
    std::vector<std::string> calls;
    bool pausedInBackground = false;
    bool callerActiveInBackground = true;
    bool pausedInForeground = false;
};

// One touch as a listener saw it.
struct SeenTouch {
    talvik2d::EventTouch::EventCode code;
    int id;
    float x;
    float y;
    float force;
    float maxForce;
};

// Hears every touch event of the director's dispatcher.
class TouchRecorder {
public:
    TouchRecorder() {
        _listener = talvik2d::EventListenerTouchAllAtOnce::create();
        using Code = talvik2d::EventTouch::EventCode;
        _listener->onTouchesBegan = note(Code::BEGAN);
        _listener->onTouchesMoved = note(Code::MOVED);
        _listener->onTouchesEnded = note(Code::ENDED);
        _listener->onTouchesCancelled = note(Code::CANCELLED);
        talvik2d::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    ~TouchRecorder() {
        if (auto* director = talvik2d::Director::getInstance())
            director->getEventDispatcher()->removeEventListener(_listener);
    }
    // The touches of each event, one list per event.
    std::vector<std::vector<SeenTouch>> events;
    std::vector<talvik2d::Touch*> lastTouches;

private:
    std::function<void(const std::vector<talvik2d::Touch*>&, talvik2d::Event*)>
    note(talvik2d::EventTouch::EventCode code) {
        return [this, code](const std::vector<talvik2d::Touch*>& touches, talvik2d::Event*) {
            std::vector<SeenTouch> seen;
            for (talvik2d::Touch* t : touches) {
                const talvik2d::Vec2 p = t->getLocationInView();
                seen.push_back({code, t->getID(), p.x, p.y, t->getCurrentForce(), t->getMaxForce()});
            }
            events.push_back(seen);
            lastTouches = touches;
        };
    }
    talvik2d::EventListenerTouchAllAtOnce* _listener = nullptr;
};

// A node that clears the frame buffer with a colour that changes every frame, and counts its time. The clear
// is a command of its own: GL reaches the frame only from the renderer's commands.
class ClearNode : public talvik2d::Node {
public:
    static ClearNode* create() {
        auto* node = new ClearNode();
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float dt) override { elapsed += dt; }
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4&, uint32_t) override {
        ++draws;
        _clear.init(_globalZOrder);
        _clear.func = [this, frame = draws] {
            glClearColor(static_cast<float>(frame * 10 % 256) / 255.0f, 0.5f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            cleared();
        };
        renderer->addCommand(&_clear);
    }
    // Right after the clear, in its command.
    virtual void cleared() {}
    int draws = 0;
    float elapsed = 0.0f;

private:
    talvik2d::CustomCommand _clear;
};

// A text field in its least form: it accepts the input method and records what it receives.
class RecordingIMEDelegate : public talvik2d::IMEDelegate {
public:
    std::vector<std::string> texts;
    int deletions = 0;
    std::vector<std::string> notifications;
    std::vector<talvik2d::KeyboardNotificationInfo> infos;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override { texts.emplace_back(text, length); }
    void deleteBackward() override { ++deletions; }
    void keyboardWillShow(talvik2d::KeyboardNotificationInfo& info) override { record("willShow", info); }
    void keyboardDidShow(talvik2d::KeyboardNotificationInfo& info) override { record("didShow", info); }
    void keyboardWillHide(talvik2d::KeyboardNotificationInfo& info) override { record("willHide", info); }
    void keyboardDidHide(talvik2d::KeyboardNotificationInfo& info) override { record("didHide", info); }

private:
    void record(const char* name, const talvik2d::KeyboardNotificationInfo& info) {
        notifications.push_back(name);
        infos.push_back(info);
    }
};

// A fresh director and application per test; the director is purged the engine's way at the end
// (which ends the GL view and destroys the frame driver) before the application goes.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = new TestApplication();
        director = talvik2d::Director::getInstance();
        ASSERT_NE(director, nullptr);
    }
    void TearDown() override {
        if (talvik2d::AppLifecycle::getState() != talvik2d::AppLifecycle::State::ACTIVE)
            talvik2d::AppLifecycle::enterForeground();
        talvik2d::Director* current = talvik2d::Director::getInstance();
        current->end();
        current->mainLoop();
        talvik2d::ZQDirectorCaller::destroy();
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        talvik2d::ZQEAGLView::setPreferredSurface(talvik2d::ZQEAGLView::Surface::OFFSCREEN);
        talvik2d::ZQEAGLView::setMainScreenScale(1.0f);
        delete app;
    }

    // An offscreen view of the frame (points), installed in the director.
    talvik2d::GLViewImpl* installView(const talvik2d::Rect& frame) {
        talvik2d::GLViewImpl* view = talvik2d::GLViewImpl::createWithRect("test", frame, 1.0f);
        if (view) director->setOpenGLView(view);
        return view;
    }

    TestApplication* app = nullptr;
    talvik2d::Director* director = nullptr;
};

} // namespace testkit
