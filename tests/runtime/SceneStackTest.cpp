#include <gtest/gtest.h>

#include <string>

#include "kit/DirectorKit.h"
#include "director/DisplayLinkDirector.h"
#include "runtime/DirectorPresence.h"

using namespace talvik2d;
using testkit::CallLog;
using testkit::RecordingScene;

namespace {

// Life-cycle calls only (draws are recorded too, but the stack is about entering and leaving).
CallLog lifeCycle(const CallLog& log) {
    CallLog out;
    for (const std::string& entry : log)
        if (entry.find(".draw") == std::string::npos) out.push_back(entry);
    return out;
}

class SceneStackTest : public testkit::DirectorTest {
protected:
    RecordingScene* scene(const std::string& name) { return RecordingScene::create(&log, name); }
    // One frame; the pool is cleared, so scenes only the stack holds die when it lets them go.
    void frame() { director->mainLoop(1.0f / 64); }
    CallLog calls() {
        CallLog out = lifeCycle(log);
        log.clear();
        return out;
    }
};

TEST_F(SceneStackTest, RunWithSceneSwitchesAtTheNextFrame) {
    RecordingScene* a = scene("a");
    director->runWithScene(a);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(calls().empty());
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(calls(), (CallLog{"a.onEnter", "a.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getSceneStackDepth(), 1);
}

TEST_F(SceneStackTest, PushExitsTheRunningSceneWithoutCleanup) {
    RecordingScene* a = scene("a");
    director->runWithScene(a);
    frame();
    calls();
    RecordingScene* b = scene("b");
    director->pushScene(b);
    EXPECT_FALSE(director->isSendCleanupToScene());
    frame();
    EXPECT_EQ(calls(),
              (CallLog{"a.onExitTransitionDidStart", "a.onExit", "b.onEnter", "b.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(director->getSceneStackDepth(), 2);

    // Popping comes back to the scene below, which enters again; the popped one is cleaned up and goes.
    director->popScene();
    EXPECT_TRUE(director->isSendCleanupToScene());
    frame();
    EXPECT_EQ(calls(), (CallLog{"b.onExitTransitionDidStart", "b.onExit", "b.cleanup", "b.destroyed", "a.onEnter",
                                "a.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getSceneStackDepth(), 1);
}

TEST_F(SceneStackTest, ReplaceCleansUpTheOldSceneAndSkipsARepeatedRequest) {
    director->runWithScene(scene("a"));
    frame();
    calls();
    RecordingScene* b = scene("b");
    director->replaceScene(b);
    director->replaceScene(b); // already pending: nothing
    frame();
    EXPECT_EQ(calls(), (CallLog{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "a.destroyed", "b.onEnter",
                                "b.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getSceneStackDepth(), 1);
}

TEST_F(SceneStackTest, ASecondReplacementDropsThePendingOne) {
    director->runWithScene(scene("a"));
    frame();
    calls();
    director->replaceScene(scene("b"));
    RecordingScene* c = scene("c");
    director->replaceScene(c);
    // The pending b never ran: it gets its cleanup only and leaves the stack (the pool lets it go later).
    EXPECT_EQ(calls(), (CallLog{"b.cleanup"}));
    frame();
    EXPECT_EQ(calls(), (CallLog{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "a.destroyed", "c.onEnter",
                                "c.onEnterTransitionDidFinish", "b.destroyed"}));
    EXPECT_EQ(director->getRunningScene(), c);
    EXPECT_EQ(director->getSceneStackDepth(), 1);
}

TEST_F(SceneStackTest, ReplaceWithNothingRunningStartsTheAnimation) {
    director->stopAnimation();
    RecordingScene* a = scene("a");
    director->replaceScene(a);
    EXPECT_FALSE(static_cast<DisplayLinkDirector*>(director)->isAnimationStopped());
    frame();
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_FALSE(director->isSendCleanupToScene());
}

TEST_F(SceneStackTest, PopToRootLeavesTheBottomSceneAndCleansUpTheRest) {
    director->runWithScene(scene("bottom"));
    frame();
    director->pushScene(scene("middle"));
    frame();
    director->pushScene(scene("top"));
    frame();
    EXPECT_EQ(director->getSceneStackDepth(), 3);
    calls();

    director->popToSceneStackLevel(3); // at or above the depth: nothing
    director->popToSceneStackLevel(7);
    EXPECT_EQ(director->getSceneStackDepth(), 3);
    EXPECT_TRUE(calls().empty());

    director->popToRootScene();
    EXPECT_EQ(director->getSceneStackDepth(), 1);
    EXPECT_TRUE(director->isSendCleanupToScene());
    // The middle scene had already left when top was pushed: only its cleanup is due, and it goes.
    EXPECT_EQ(calls(), (CallLog{"middle.cleanup", "middle.destroyed"}));
    frame();
    EXPECT_EQ(calls(), (CallLog{"top.onExitTransitionDidStart", "top.onExit", "top.cleanup", "top.destroyed",
                                "bottom.onEnter", "bottom.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene()->getName(), "bottom");
}

TEST_F(SceneStackTest, PopToALevelExitsARunningSceneBelowAPendingOne) {
    director->runWithScene(scene("a"));
    frame();
    director->pushScene(scene("b"));
    frame();
    director->pushScene(scene("c")); // pending, never ran
    calls();
    director->popToSceneStackLevel(1);
    EXPECT_EQ(calls(), (CallLog{"c.cleanup", "b.onExit", "b.cleanup"}));
    frame();
    EXPECT_EQ(director->getRunningScene()->getName(), "a");
}

struct EndCase {
    const char* name;
    std::function<void(Director*)> request;
};

class SceneStackEndTest : public SceneStackTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SceneStackEndTest, EndsTheDirectorAtTheNextTick) {
    view->retain();
    director->runWithScene(scene("only"));
    frame();
    calls();
    GetParam().request(director);
    EXPECT_EQ(director->getRunningScene()->getName(), "only"); // nothing happens before the next tick
    director->mainLoop();
    EXPECT_EQ(view->ended, 1);
    EXPECT_EQ(lifeCycle(log), (CallLog{"only.onExit", "only.cleanup", "only.destroyed"}));
    view->release();
}

INSTANTIATE_TEST_SUITE_P(Requests, SceneStackEndTest,
                         ::testing::Values(EndCase{"PopLast", [](Director* d) { d->popScene(); }},
                                           EndCase{"PopToLevelZero", [](Director* d) { d->popToSceneStackLevel(0); }},
                                           EndCase{"End", [](Director* d) { d->end(); }}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(SceneStackTest, NullScenesAndAnEmptyStackAreRefused) {
    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    director->runWithScene(nullptr);
    director->popScene();
    director->popToSceneStackLevel(-1);
    EXPECT_EQ(director->getSceneStackDepth(), 0);
    frame();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(SceneStackTest, TheRunningSceneIsDrawnEveryFrame) {
    RecordingScene* a = scene("a");
    a->setCameraMask(0xFFFF);
    director->runWithScene(a);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(testkit::callsOf(log, "a.draw").size(), 3u);
}

// A scene whose exit, at a teardown, asks for another scene and a frame, as a game's exit callback may.
class SceneLeavingAtItsExit : public RecordingScene {
public:
    SceneLeavingAtItsExit(CallLog* log, RecordingScene* next) : RecordingScene(log, "leaving"), _next(next) {}
    void onExit() override {
        Director* director = Director::getInstance();
        director->replaceScene(_next);
        director->mainLoop();
        director->drawScene();
        director->pushScene(_next);
        director->popScene();
        RecordingScene::onExit();
    }

private:
    RecordingScene* _next;
};

// The director's end and its restart tear the game down through the running scene's exit calls: a frame or a
// scene change asked for there is refused, so nothing the teardown walks is freed under it and no new scene
// starts in a game that is going.
TEST_F(SceneStackTest, ATeardownsExitCallsRunNoFrameAndChangeNoScene) {
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "end");
        log.clear();
        RecordingScene* next = scene("next");
        next->retain();
        Director* current = Director::getInstance();
        auto* leaving = new SceneLeavingAtItsExit(&log, next);
        leaving->autorelease();
        current->runWithScene(leaving);
        current->mainLoop(1.0f / 64);
        ASSERT_EQ(current->getRunningScene(), leaving);
        log.clear();
        if (restart)
            current->restart();
        else
            current->end();
        current->mainLoop(1.0f / 64);
        EXPECT_EQ(calls(), (CallLog{"leaving.onExit", "leaving.cleanup", "leaving.destroyed"}));
        if (restart) {
            EXPECT_EQ(current->getRunningScene(), nullptr);
            EXPECT_EQ(current->getTotalFrames(), 0u) << "a restarted game counts its frames from 0";
            current->mainLoop(1.0f / 64);
            EXPECT_EQ(current->getRunningScene(), nullptr) << "the scene asked for at the teardown is not run";
            EXPECT_TRUE(calls().empty());
        }
        EXPECT_EQ(next->getReferenceCount(), 1u) << "nothing holds the scene asked for";
        next->release();
    }
}

// A scene whose exit asks the director to end, or to restart, as a game's exit callback may.
class SceneEndingAtItsExit : public RecordingScene {
public:
    SceneEndingAtItsExit(CallLog* log, bool restart) : RecordingScene(log, "ending"), _restart(restart) {}
    void onExit() override {
        if (_restart)
            Director::getInstance()->restart();
        else
            Director::getInstance()->end();
        RecordingScene::onExit();
    }

private:
    bool _restart;
};

// An end or a restart asked for while a restart tears the game down belongs to the game that goes: the game
// that comes next starts with none (it neither ends at its first tick nor restarts once more).
TEST_F(SceneStackTest, AnEndOrRestartAskedForInATeardownDoesNotReachTheNextGame) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart() in the exit" : "end() in the exit");
        auto* ending = new SceneEndingAtItsExit(&log, restart);
        ending->autorelease();
        director->runWithScene(ending);
        frame();
        ASSERT_EQ(director->getRunningScene(), ending);
        const unsigned before = director->getTotalFrames();
        ASSERT_GT(before, 0u);
        director->restart();
        frame(); // the restart: its teardown runs the exit
        ASSERT_TRUE(directorExists());
        ASSERT_EQ(Director::getInstance(), director);
        EXPECT_EQ(director->getTotalFrames(), 0u);
        frame(); // the new game's first tick draws a frame
        ASSERT_TRUE(directorExists()) << "the next game was ended by the old one's exit";
        EXPECT_EQ(director->getTotalFrames(), 1u) << "the next game was restarted by the old one's exit";
        frame();
        EXPECT_EQ(director->getTotalFrames(), 2u);
    }
}

} // namespace
