#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/FakeScriptEngine.h"
#include "scene/graph/Scene.h"

using namespace talvik2d;
using testkit::CallLog;
using testkit::callsOf;
using testkit::makeRecordingNode;
using testkit::RecordingScene;

namespace {

class SceneLifeCycleTest : public testkit::DirectorTest {
protected:
    // A scene "S" holding "S1", which holds "S2".
    RecordingScene* nestedScene(const std::string& name) {
        RecordingScene* scene = RecordingScene::create(&log, name);
        auto* child = makeRecordingNode(&log, name + "1");
        child->addChild(makeRecordingNode(&log, name + "2"));
        scene->addChild(child);
        return scene;
    }
    // The life-cycle calls of one frame, draws and updates left out.
    CallLog stepFrame() {
        log.clear();
        director->mainLoop(1.0f / 60.0f);
        CallLog out;
        for (const std::string& entry : log)
            if (entry.find(".draw") == std::string::npos && entry.find(".update") == std::string::npos &&
                entry.find(".destroyed") == std::string::npos)
                out.push_back(entry);
        return out;
    }
};

const CallLog kEnterA = {"A.onEnter",
                         "A1.onEnter",
                         "A2.onEnter",
                         "A.onEnterTransitionDidFinish",
                         "A1.onEnterTransitionDidFinish",
                         "A2.onEnterTransitionDidFinish"};

TEST_F(SceneLifeCycleTest, PushPopAndReplaceCallEnterExitAndCleanupInOrder) {
    RecordingScene* a = nestedScene("A");
    director->runWithScene(a);
    EXPECT_EQ(stepFrame(), kEnterA);

    // Push: the covered scene exits without cleanup; its nodes keep their timers.
    director->pushScene(nestedScene("B"));
    EXPECT_EQ(stepFrame(), (CallLog{"A.onExitTransitionDidStart", "A1.onExitTransitionDidStart",
                                    "A2.onExitTransitionDidStart", "A.onExit", "A1.onExit", "A2.onExit", "B.onEnter",
                                    "B1.onEnter", "B2.onEnter", "B.onEnterTransitionDidFinish",
                                    "B1.onEnterTransitionDidFinish", "B2.onEnterTransitionDidFinish"}));
    EXPECT_FALSE(a->isRunning());

    // Pop: the popped scene exits and is cleaned up; the one below enters again.
    director->popScene();
    EXPECT_EQ(stepFrame(),
              (CallLog{"B.onExitTransitionDidStart", "B1.onExitTransitionDidStart", "B2.onExitTransitionDidStart",
                       "B.onExit", "B1.onExit", "B2.onExit", "B.cleanup", "B1.cleanup", "B2.cleanup", "A.onEnter",
                       "A1.onEnter", "A2.onEnter", "A.onEnterTransitionDidFinish", "A1.onEnterTransitionDidFinish",
                       "A2.onEnterTransitionDidFinish"}));

    // Replace: the replaced scene is cleaned up too.
    director->replaceScene(nestedScene("C"));
    EXPECT_EQ(stepFrame(),
              (CallLog{"A.onExitTransitionDidStart", "A1.onExitTransitionDidStart", "A2.onExitTransitionDidStart",
                       "A.onExit", "A1.onExit", "A2.onExit", "A.cleanup", "A1.cleanup", "A2.cleanup", "C.onEnter",
                       "C1.onEnter", "C2.onEnter", "C.onEnterTransitionDidFinish", "C1.onEnterTransitionDidFinish",
                       "C2.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(director->getRunningScene()->isRunning());
}

TEST_F(SceneLifeCycleTest, ScriptEventsComeFirstAndAClaimedEnterLeavesTheSubtreeOut) {
    testkit::ScopedFakeScriptEngine engine; // before the nodes, so they take script kind 2
    RecordingScene* a = nestedScene("A");
    Node* a1 = a->getChildByName("A1");
    Node* a2 = a1->getChildByName("A2");
    // A script override of A1's onEnter that does not call the native one.
    engine->claimNodeEvent("A1", kNodeOnEnter);
    director->runWithScene(a);
    stepFrame();
    EXPECT_TRUE(a->isRunning());
    EXPECT_FALSE(a1->isRunning());
    EXPECT_FALSE(a2->isRunning());
    EXPECT_EQ(callsOf(log, "A2.on"), (CallLog{"A2.onEnterTransitionDidFinish"})); // enter never reached it
    // Every node offered its step first (the scene's default camera, unnamed, among them); A2 was never
    // offered an enter.
    EXPECT_EQ(engine->texts(kNodeEvent), (std::vector<std::string>{"A:0", ":0", "A1:0", "A:2", ":2", "A1:2", "A2:2"}));

    // An override that calls the native operation through its binding lets the subtree enter.
    engine->received.clear();
    engine->claimNodeEvent("B1", kNodeOnEnter, [&](const testkit::ScriptEventEntry& entry) {
        engine->calledFromScript = true;
        static_cast<Node*>(entry.object)->onEnter();
    });
    RecordingScene* b = nestedScene("B");
    director->replaceScene(b);
    stepFrame();
    EXPECT_TRUE(b->getChildByName("B1")->isRunning());
    EXPECT_TRUE(b->getChildByName("B1")->getChildByName("B2")->isRunning());
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(
        engine->texts(kNodeEvent),
        (std::vector<std::string>{"A:3",  ":3",   "A1:3", "A2:3", "A:1",  ":1",   "A1:1", "A2:1", "A:4",  ":4",
                                  "A1:4", "A2:4", "B:0",  ":0",   "B1:0", "B2:0", "B:2",  ":2",   "B1:2", "B2:2"}));
}

} // namespace
