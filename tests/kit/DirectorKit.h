#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/GLView.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Director.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace testkit {

// A view without a surface: a frame size and a design size, and counters for what the director asks of it.
class HeadlessView : public talvik2d::GLView {
public:
    HeadlessView(float width, float height) { setFrameSize(width, height); }
    void end() override {
        ++ended;
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }

    int swaps = 0;
    int polls = 0;
    int ended = 0;
};

// The director with a headless view of the GL surface's size (setting the view gathers the GPU
// information, as GL tests that load textures need it); null when there is no director.
inline talvik2d::Director* directorOverGLSurface(int width, int height) {
    talvik2d::Director* director = talvik2d::Director::getInstance();
    if (!director) return nullptr;
    auto* view = new HeadlessView(static_cast<float>(width), static_cast<float>(height));
    director->setOpenGLView(view);
    view->release(); // the director holds it now
    return director;
}

// A shared record of calls, one text per call ("name.onEnter").
using CallLog = std::vector<std::string>;

// Records its life-cycle calls, then runs the node's own.
template <class Base> class Recording : public Base {
public:
    Recording(CallLog* log, std::string name) : _log(log) { this->setName(std::move(name)); }
    ~Recording() override {
        if (_log) _log->push_back(this->getName() + ".destroyed");
    }
    void onEnter() override {
        note("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExit() override {
        note("onExit");
        Base::onExit();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void cleanup() override {
        note("cleanup");
        Base::cleanup();
    }
    void draw(talvik2d::Renderer* renderer, const talvik2d::Mat4& transform, uint32_t flags) override {
        note("draw");
        lastDrawTransform = transform;
        lastDrawFlags = flags;
        Base::draw(renderer, transform, flags);
    }
    void update(float dt) override {
        note("update");
        Base::update(dt);
    }
    void forgetLog() { _log = nullptr; }

    talvik2d::Mat4 lastDrawTransform;
    uint32_t lastDrawFlags = 0;

protected:
    void note(const char* what) {
        if (_log) _log->push_back(this->getName() + "." + what);
    }
    CallLog* _log;
};

using RecordingNode = Recording<talvik2d::Node>;

class RecordingScene : public Recording<talvik2d::Scene> {
public:
    RecordingScene(CallLog* log, std::string name) : Recording<talvik2d::Scene>(log, std::move(name)) { init(); }
    static RecordingScene* create(CallLog* log, const std::string& name) {
        auto* scene = new RecordingScene(log, name);
        scene->autorelease();
        return scene;
    }
};

inline RecordingNode* makeRecordingNode(CallLog* log, const std::string& name) {
    auto* node = new RecordingNode(log, name);
    node->autorelease();
    return node;
}

// The calls of log that begin with prefix, in order.
inline CallLog callsOf(const CallLog& log, const std::string& prefix) {
    CallLog out;
    for (const std::string& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    return out;
}

// A fresh director per test, with a headless 960 x 640 view; purged (the engine's own way) afterwards.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = talvik2d::Director::getInstance();
        ASSERT_NE(director, nullptr);
        view = new HeadlessView(960, 640);
        director->setOpenGLView(view);
        view->release(); // the director holds it now
    }
    void TearDown() override {
        // A test that purged its own director gets a fresh one here, purged at once.
        talvik2d::Director* current = talvik2d::Director::getInstance();
        current->end();
        current->mainLoop();
        talvik2d::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    talvik2d::Director* director = nullptr;
    HeadlessView* view = nullptr;
    // Outlives the nodes that record into it (the pool is cleared in TearDown).
    CallLog log;
};

} // namespace testkit
