#pragma once

// The generated bindings over a running director with a 96x96 headless view, the shared offscreen GL context
// current (grids and render textures draw into GL textures) and a grid node the scripts see as `gridNode`.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CoreModuleFixture.h"
#include "kit/DirectorKit.h"
#include "kit/GLTestContext.h"
#include "kit/SceneRenderKit.h"
#include "runtime/Configuration.h"
#include "runtime/Director.h"
#include "runtime/Scheduler.h"
#include "scene/actions/ActionManager.h"
#include "scene/extras/NodeGrid.h"
#include "scene/graph/Scene.h"
#include "scripting/js-bindings/manual/host/jsb_runtime.hpp"

namespace scripttest {

struct ResultCase {
    const char* expression;
    const char* expected;
};

class DirectorBindings : public GeneratedBindings {
protected:
    void SetUp() override {
        ASSERT_NE(testkit::sharedGLContext(), nullptr);
        talvik2d::Configuration::getInstance()->gatherGPUInfo();
        GeneratedBindings::SetUp();
        director = talvik2d::Director::getInstance();
        // Bound now, the target becomes the director's default frame buffer.
        target = std::make_unique<testkit::OffscreenTarget>(96, 96);
        ASSERT_TRUE(target->isComplete());
        target->bind();
        auto* view = new testkit::HeadlessView(96, 96);
        director->setOpenGLView(view);
        view->release();
        director->runWithScene(talvik2d::Scene::create());
        director->setFixedDeltaTime(0.25f);
        director->getScheduler()->scheduleUpdate(director->getActionManager(), talvik2d::Scheduler::PRIORITY_SYSTEM,
                                                 false);
        director->mainLoop();
        // Grid nodes have no script class of their own here: scripts see them as nodes.
        gridNode = talvik2d::NodeGrid::create();
        director->getRunningScene()->addChild(gridNode);
        JS::RootedValue value(cx(), talvik2d::jsb::objectValue(cx(), static_cast<talvik2d::Node*>(gridNode)));
        ASSERT_TRUE(JS_SetProperty(cx(), global(), "gridNode", value));
        ASSERT_TRUE(core()->evalString("var director = zq.Director.getInstance();"
                                       "var scene = zq.Scene.create(); scene.retain();"
                                       "var size = {width: 4, height: 3};"));
    }
    void TearDown() override {
        core()->evalString("scene.release();");
        director->end();
        director->mainLoop();
        drainPool();
        target.reset();
        GeneratedBindings::TearDown();
    }
    template <size_t N> void expectResults(const ResultCase (&cases)[N]) {
        for (const ResultCase& row : cases) EXPECT_EQ(evalToString(row.expression), row.expected) << row.expression;
    }
    // The refusing constructors end the evaluation without an exception.
    // A refusal: an error the script catches, its message ending in `ending`.
    void expectRefused(const char* statement, const std::string& ending = " : the class has no constructor") {
        const std::string message = thrownMessage(statement);
        EXPECT_TRUE(message.size() > ending.size() &&
                    message.compare(message.size() - ending.size(), ending.size(), ending) == 0)
            << statement << ": " << message;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) director->mainLoop();
    }

    talvik2d::Director* director = nullptr;
    talvik2d::NodeGrid* gridNode = nullptr;
    std::unique_ptr<testkit::OffscreenTarget> target;
};

} // namespace scripttest
