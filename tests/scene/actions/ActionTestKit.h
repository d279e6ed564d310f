#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "kit/DirectorKit.h"
#include "scene/actions/Action.h"
#include "scene/actions/ActionManager.h"
#include "scene/graph/Node.h"
#include "scene/graph/Scene.h"

namespace actiontest {

// An open-ended action that counts its steps, runs a hook in each, and notes its destruction.
class ProbeAction : public talvik2d::Action {
public:
    static ProbeAction* create(int* destroyed = nullptr) {
        auto* probe = new ProbeAction();
        probe->destroyedCounter = destroyed;
        probe->autorelease();
        return probe;
    }
    ~ProbeAction() override {
        if (destroyedCounter) ++*destroyedCounter;
    }
    bool isDone() const override { return done; }
    void step(float) override {
        ++steps;
        if (onStep) onStep();
    }
    int steps = 0;
    bool done = false;
    int* destroyedCounter = nullptr;
    std::function<void()> onStep;
};

// A running scene driven with a fixed frame delta; nodes added with addNode take part in the frames.
class ActionFrameTest : public testkit::DirectorTest {
protected:
    static constexpr float kDelta = 0.25f;

    void SetUp() override {
        testkit::DirectorTest::SetUp();
        scene = talvik2d::Scene::create();
        director->runWithScene(scene);
        director->setFixedDeltaTime(kDelta);
        director->mainLoop(); // delta 0; the scene enters
    }

    talvik2d::Node* addNode() {
        talvik2d::Node* node = talvik2d::Node::create();
        scene->addChild(node);
        return node;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) director->mainLoop();
    }

    talvik2d::ActionManager* manager() const { return director->getActionManager(); }

    talvik2d::Scene* scene = nullptr;
};

} // namespace actiontest
