#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/FakeScriptEngine.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerTouchOneByOne.h"
#include "runtime/EventTouch.h"
#include "runtime/Touch.h"
#include "scene/extras/TransitionFade.h"
#include "scene/extras/TransitionFlip.h"
#include "scene/extras/TransitionMoveZoom.h"
#include "scene/extras/TransitionProgress.h"

using namespace talvik2d;
using testkit::CallLog;
using testkit::RecordingScene;

namespace {

class TransitionSceneTest : public testkit::DirectorTest {
protected:
    // The life-cycle calls of log for one scene, draws and updates left out.
    CallLog lifeCycleOf(const std::string& name) const {
        CallLog out;
        for (const std::string& entry : testkit::callsOf(log, name + "."))
            if (entry.find(".draw") == std::string::npos && entry.find(".update") == std::string::npos &&
                entry.find(".destroyed") == std::string::npos)
                out.push_back(entry);
        return out;
    }
    void step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) director->mainLoop(dt);
    }
    // Frames until the running scene is target (at most limit); false when it never became so.
    bool stepUntilRunning(Scene* target, int limit = 600) {
        for (int i = 0; i < limit && director->getRunningScene() != target; ++i) step();
        return director->getRunningScene() == target;
    }
    RecordingScene* runOutScene() {
        RecordingScene* out = RecordingScene::create(&log, "out");
        director->runWithScene(out);
        step();
        log.clear();
        return out;
    }
    // Counts the touches that reach a fixed-priority listener.
    int touchesSeen = 0;
    void listenForTouches() {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++touchesSeen;
            return false;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void touch() {
        Touch t;
        t.setTouchInfo(0, 10, 10);
        EventTouch began;
        began.setEventCode(EventTouch::EventCode::BEGAN);
        began.setTouches({&t});
        director->getEventDispatcher()->dispatchEvent(&began);
    }
};

TEST_F(TransitionSceneTest, ReplaceEntersTheInSceneOnceAndExitsAndCleansTheOutSceneOnce) {
    runOutScene();
    RecordingScene* in = RecordingScene::create(&log, "in");
    TransitionScene* transition = TransitionMoveInL::create(0.2f, in);
    ASSERT_NE(transition, nullptr);
    director->replaceScene(transition);
    step();
    EXPECT_EQ(director->getRunningScene(), transition);
    ASSERT_TRUE(stepUntilRunning(in));
    step(3);
    EXPECT_EQ(lifeCycleOf("in"), (CallLog{"in.onEnter", "in.onEnterTransitionDidFinish"}));
    EXPECT_EQ(lifeCycleOf("out"), (CallLog{"out.onExitTransitionDidStart", "out.onExit", "out.cleanup"}));
    EXPECT_TRUE(in->isRunning());
}

// An in scene that starts the next transition as soon as its own one has finished.
class HandingOnScene : public Scene {
public:
    std::function<void()> whenEntered;
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        if (whenEntered) std::exchange(whenEntered, nullptr)();
    }
};

TEST_F(TransitionSceneTest, AReplaceFromTheInScenesFinishedEnterStartsTheNextTransition) {
    runOutScene();
    auto* middle = new HandingOnScene();
    ASSERT_TRUE(middle->init());
    middle->autorelease();
    middle->retain(); // looked at after it has left
    RecordingScene* last = nullptr;
    TransitionScene* second = nullptr;
    middle->whenEntered = [&] {
        last = RecordingScene::create(&log, "last");
        second = TransitionMoveInL::create(0.2f, last);
        director->replaceScene(second);
    };
    director->replaceScene(TransitionMoveInL::create(0.2f, middle));
    ASSERT_TRUE(stepUntilRunning(middle));
    ASSERT_NE(second, nullptr);
    step();
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_TRUE(second->isRunning()) << "the second transition was entered";
    ASSERT_TRUE(stepUntilRunning(last, 120));
    step();
    EXPECT_EQ(lifeCycleOf("last"), (CallLog{"last.onEnter", "last.onEnterTransitionDidFinish"}));
    EXPECT_FALSE(middle->isRunning());
    middle->release();
}

class ReinitialisingScene : public Scene {
public:
    std::function<void()> whenEntering;
    void onEnter() override {
        Scene::onEnter();
        if (whenEntering) std::exchange(whenEntering, nullptr)();
    }
};

// A callback of the in scene giving the running transition other scenes would free the scene being entered
// (the transition held its only reference) and leave the flip's set-up on the new, never entered one.
TEST_F(TransitionSceneTest, ARunningTransitionKeepsItsScenes) {
    runOutScene();
    auto* in = new ReinitialisingScene();
    ASSERT_TRUE(in->init());
    auto* flip = TransitionFlipX::create(0.2f, in, TransitionScene::Orientation::LEFT_OVER);
    ASSERT_NE(flip, nullptr);
    in->release(); // the transition's is the only reference
    bool refused = false;
    in->whenEntering = [&] {
        auto* other = Scene::create();
        refused = !flip->initWithDuration(1.0f, other) &&
                  !flip->initWithDuration(1.0f, other, TransitionScene::Orientation::UP_OVER);
    };
    director->replaceScene(flip);
    step();
    EXPECT_TRUE(refused);
    EXPECT_EQ(flip->getInScene(), in);
    ASSERT_TRUE(stepUntilRunning(in, 120));
    EXPECT_TRUE(in->isRunning());
}

TEST_F(TransitionSceneTest, PushKeepsTheOutSceneUncleanedBelowTheInSceneForAPop) {
    RecordingScene* out = runOutScene();
    RecordingScene* in = RecordingScene::create(&log, "in");
    director->pushScene(TransitionFade::create(0.2f, in));
    ASSERT_TRUE(stepUntilRunning(in));
    step();
    EXPECT_EQ(lifeCycleOf("out"), (CallLog{"out.onExitTransitionDidStart", "out.onExit"}));
    EXPECT_EQ(lifeCycleOf("in"), (CallLog{"in.onEnter", "in.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getSceneStackDepth(), 2);

    log.clear();
    director->popScene();
    step();
    EXPECT_EQ(director->getRunningScene(), out);
    EXPECT_EQ(lifeCycleOf("out"), (CallLog{"out.onEnter", "out.onEnterTransitionDidFinish"}));
    EXPECT_TRUE(out->isVisible());
}

TEST_F(TransitionSceneTest, TouchesAreDroppedWhileATransitionRunsAndReachListenersAfterIt) {
    runOutScene();
    listenForTouches();
    touch();
    EXPECT_EQ(touchesSeen, 1);
    Scene* in = Scene::create();
    director->replaceScene(TransitionFlipX::create(0.2f, in));
    step();
    touch();
    EXPECT_EQ(touchesSeen, 1);
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    ASSERT_TRUE(stepUntilRunning(in));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    touch();
    EXPECT_EQ(touchesSeen, 2);
}

TEST_F(TransitionSceneTest, ANullOrRunningInSceneIsRefusedAndNoRunningSceneGivesAnEmptyOutScene) {
    EXPECT_EQ(TransitionFade::create(1.0f, nullptr), nullptr);
    Scene* in = Scene::create();
    TransitionScene* first = TransitionScene::create(1.0f, in);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getOutScene(), nullptr);
    EXPECT_NE(first->getOutScene(), in);
    EXPECT_TRUE(first->isInSceneOnTop());

    Scene* running = runOutScene();
    EXPECT_EQ(TransitionMoveInR::create(1.0f, running), nullptr);
    EXPECT_EQ(TransitionFlipY::create(1.0f, running), nullptr);
}

TEST_F(TransitionSceneTest, FinishResetsBothScenesAndTheHandOverWaitsForTheNextSchedulerUpdate) {
    Scene* out = runOutScene();
    Scene* in = Scene::create();
    TransitionScene* transition = TransitionRotoZoom::create(1.0f, in);
    director->replaceScene(transition);
    step(2, 0.25f); // entered, first tick
    step(2, 0.25f); // the middle: the out scene is spun away, the in scene not yet grown
    EXPECT_NEAR(out->getScale(), 0.001f, 1e-6f);
    EXPECT_NEAR(out->getRotation(), 720.0f, 1e-3f);
    EXPECT_NEAR(in->getScale(), 0.001f, 1e-6f);
    EXPECT_TRUE(out->isVisible());

    step(2, 0.25f); // the end: finish ran inside the action step
    for (Scene* scene : {static_cast<Scene*>(in), out}) {
        EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
        EXPECT_FLOAT_EQ(scene->getScale(), 1.0f);
        EXPECT_FLOAT_EQ(scene->getRotation(), 0.0f);
    }
    EXPECT_TRUE(in->isVisible());
    EXPECT_FALSE(out->isVisible());
    EXPECT_EQ(director->getRunningScene(), transition);
    out->retain(); // the director lets it go with the transition
    step();
    EXPECT_EQ(director->getRunningScene(), in);
    EXPECT_TRUE(out->isVisible());
    out->release();
}

// The moving transitions on 960 x 640: where the in scene starts and by what both scenes move (the out
// scene of a move-in stays). Steps of 0.25 s: one to enter, one for the actions' first tick (time 0), one
// more reaches the middle, where the rate-2 ease-out has covered sqrt(0.5) of the way.
struct MovingCase {
    const char* name;
    std::function<TransitionScene*(float, Scene*)> make;
    Vec2 inStart;
    Vec2 moveBy;
    bool outMoves;
    bool inOnTop;
};

TEST_F(TransitionSceneTest, MoveAndSlideInsStartBesideTheWindowAndEaseByTheirVector) {
    const std::vector<MovingCase> cases = {
        {"MoveInL",
         [](float d, Scene* s) { return TransitionMoveInL::create(d, s); },
         {-960, 0},
         {960, 0},
         false,
         true},
        {"MoveInR",
         [](float d, Scene* s) { return TransitionMoveInR::create(d, s); },
         {960, 0},
         {-960, 0},
         false,
         true},
        {"MoveInT",
         [](float d, Scene* s) { return TransitionMoveInT::create(d, s); },
         {0, 640},
         {0, -640},
         false,
         true},
        {"MoveInB",
         [](float d, Scene* s) { return TransitionMoveInB::create(d, s); },
         {0, -640},
         {0, 640},
         false,
         true},
        {"SlideInL",
         [](float d, Scene* s) { return TransitionSlideInL::create(d, s); },
         {-959.5f, 0},
         {959.5f, 0},
         true,
         false},
        {"SlideInR",
         [](float d, Scene* s) { return TransitionSlideInR::create(d, s); },
         {959.5f, 0},
         {-959.5f, 0},
         true,
         true},
        {"SlideInT",
         [](float d, Scene* s) { return TransitionSlideInT::create(d, s); },
         {0, 639.5f},
         {0, -639.5f},
         true,
         false},
        {"SlideInB",
         [](float d, Scene* s) { return TransitionSlideInB::create(d, s); },
         {0, -639.5f},
         {0, 639.5f},
         true,
         true},
    };
    const float halfWay = std::sqrt(0.5f);
    for (const MovingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* out = Scene::create();
        director->replaceScene(out);
        step();
        Scene* in = Scene::create();
        TransitionScene* transition = c.make(0.5f, in);
        EXPECT_EQ(transition->isInSceneOnTop(), c.inOnTop);
        director->replaceScene(transition);
        step(1, 0.25f);
        EXPECT_EQ(in->getPosition(), c.inStart);
        step(2, 0.25f);
        const Vec2 inMid = c.inStart + c.moveBy * halfWay;
        const Vec2 outMid = c.outMoves ? c.moveBy * halfWay : Vec2(0, 0);
        EXPECT_NEAR(in->getPositionX(), inMid.x, 0.01f);
        EXPECT_NEAR(in->getPositionY(), inMid.y, 0.01f);
        EXPECT_NEAR(out->getPositionX(), outMid.x, 0.01f);
        EXPECT_NEAR(out->getPositionY(), outMid.y, 0.01f);
        step(1, 0.25f);
        EXPECT_EQ(in->getPosition(), Vec2(0, 0));
        EXPECT_EQ(director->getRunningScene(), transition); // the hand-over waits for the next update
        step();
        EXPECT_EQ(director->getRunningScene(), in);
    }
}

TEST_F(TransitionSceneTest, ShrinkGrowAndJumpZoomPlaceTheirScenes) {
    Scene* out = runOutScene();
    Scene* in = Scene::create();
    director->replaceScene(TransitionShrinkGrow::create(0.5f, in));
    step();
    EXPECT_FLOAT_EQ(in->getScale(), 0.001f);
    EXPECT_EQ(in->getAnchorPoint(), Vec2(2 / 3.0f, 0.5f));
    EXPECT_EQ(out->getAnchorPoint(), Vec2(1 / 3.0f, 0.5f));
    ASSERT_TRUE(stepUntilRunning(in));
    EXPECT_EQ(in->getAnchorPoint(), Vec2(2 / 3.0f, 0.5f)); // finish keeps anchor points

    Scene* next = Scene::create();
    director->replaceScene(TransitionJumpZoom::create(2.0f, next));
    step();
    EXPECT_EQ(next->getPosition(), Vec2(960, 0));
    EXPECT_FLOAT_EQ(next->getScale(), 0.5f);
    step(1, 0.25f); // the first tick: time 0
    step(6, 0.25f); // 1.5 s: the in scene's hop is over, its growing quarter begins
    EXPECT_NEAR(next->getPositionX(), 0.0f, 0.01f);
    EXPECT_NEAR(next->getScale(), 0.5f, 0.01f);
    step(2, 0.25f);
    EXPECT_FLOAT_EQ(next->getScale(), 1.0f);
    ASSERT_TRUE(stepUntilRunning(next));
}

// The flips: the in scene is hidden for the first half, the out scene from the half; zoom forms scale.
TEST_F(TransitionSceneTest, FlipsShowTheInSceneFromTheMiddleAndZoomFlipsHalveTheScenes) {
    const std::vector<std::pair<const char*, std::function<TransitionScene*(float, Scene*)>>> cases = {
        {"FlipX", [](float d, Scene* s) { return TransitionFlipX::create(d, s); }},
        {"FlipY",
         [](float d, Scene* s) { return TransitionFlipY::create(d, s, TransitionScene::Orientation::DOWN_OVER); }},
        {"FlipAngular", [](float d, Scene* s) { return TransitionFlipAngular::create(d, s); }},
        {"ZoomFlipX", [](float d, Scene* s) { return TransitionZoomFlipX::create(d, s); }},
        {"ZoomFlipY", [](float d, Scene* s) { return TransitionZoomFlipY::create(d, s); }},
        {"ZoomFlipAngular", [](float d, Scene* s) { return TransitionZoomFlipAngular::create(d, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const bool zoom = std::string(c.first).rfind("Zoom", 0) == 0;
        Scene* out = Scene::create();
        director->replaceScene(out);
        step();
        Scene* in = Scene::create();
        director->replaceScene(c.second(1.0f, in));
        step(2, 0.25f); // entered, first tick
        EXPECT_FALSE(in->isVisible());
        EXPECT_TRUE(out->isVisible());
        if (zoom) {
            EXPECT_FLOAT_EQ(in->getScale(), 0.5f);
        }
        step(3, 0.25f); // 0.75 s
        EXPECT_TRUE(in->isVisible());
        EXPECT_FALSE(out->isVisible());
        if (zoom) {
            EXPECT_NEAR(out->getScale(), 0.5f, 1e-4f);
            EXPECT_NEAR(in->getScale(), 0.75f, 1e-4f);
        }
        out->retain(); // the director lets it go with the transition
        ASSERT_TRUE(stepUntilRunning(in));
        EXPECT_FLOAT_EQ(in->getScale(), 1.0f);
        EXPECT_TRUE(out->isVisible());
        out->release();
    }
}

TEST_F(TransitionSceneTest, FadeCoversWithAnOpaqueColourAtTheMiddleAndSwapsTheScenesThere) {
    Scene* out = runOutScene();
    Scene* in = Scene::create();
    TransitionFade* fade = TransitionFade::create(1.0f, in, Rgb8Color(255, 0, 0));
    director->replaceScene(fade);
    step();
    Node* layer = fade->getChildByTag(TransitionFade::kFadeLayerTag);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(TransitionFade::kFadeLayerTag, -86050082);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(layer->getColor(), Rgb8Color(255, 0, 0));
    EXPECT_FALSE(in->isVisible());
    step(1, 0.25f); // first tick
    EXPECT_EQ(layer->getOpacity(), 0);
    step(2, 0.25f); // the middle
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_TRUE(in->isVisible());
    EXPECT_FALSE(out->isVisible());
    fade->retain(); // the director lets it go after the hand-over
    EXPECT_TRUE(stepUntilRunning(in));
    EXPECT_EQ(fade->getChildByTag(TransitionFade::kFadeLayerTag), nullptr);
    fade->release();
}

// Transitions that cannot animate (no snapshot on a window under a point wide, or no wipe of their own).
TEST_F(TransitionSceneTest, TransitionsWithoutTheirAnimationHandOverAtOnceAndInputComesBack) {
    const std::vector<std::pair<const char*, std::function<TransitionScene*(float, Scene*)>>> cases = {
        {"CrossFade, tiny window", [](float d, Scene* s) { return TransitionCrossFade::create(d, s); }},
        {"RadialCCW, tiny window", [](float d, Scene* s) { return TransitionProgressRadialCCW::create(d, s); }},
        {"InOut, tiny window", [](float d, Scene* s) { return TransitionProgressInOut::create(d, s); }},
    };
    auto* tiny = new testkit::HeadlessView(0.5f, 0.5f);
    director->setOpenGLView(tiny);
    tiny->release();
    ASSERT_LT(director->getWinSize().width, 1.0f);
    listenForTouches();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        log.clear();
        runOutScene();
        RecordingScene* in = RecordingScene::create(&log, "in");
        director->replaceScene(c.second(5.0f, in));
        step();
        EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(in->isVisible());
        step(); // the hand-over
        step(); // the switch
        EXPECT_EQ(director->getRunningScene(), in);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        const int before = touchesSeen;
        touch();
        EXPECT_EQ(touchesSeen, before + 1);
        EXPECT_EQ(lifeCycleOf("out"), (CallLog{"out.onExitTransitionDidStart", "out.onExit", "out.cleanup"}));
        EXPECT_EQ(lifeCycleOf("in"), (CallLog{"in.onEnter", "in.onEnterTransitionDidFinish"}));
    }
}

// The drawing order: the scene drawn second is on top.
TEST_F(TransitionSceneTest, TheDrawOrderPutsTheInSceneOnTopUnlessTheTransitionChoosesOtherwise) {
    const std::vector<std::pair<const char*, std::function<TransitionScene*(float, Scene*)>>> cases = {
        {"MoveInL", [](float d, Scene* s) { return TransitionMoveInL::create(d, s); }},
        {"SlideInL", [](float d, Scene* s) { return TransitionSlideInL::create(d, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        runOutScene();
        RecordingScene* in = RecordingScene::create(&log, "in");
        TransitionScene* transition = c.second(1.0f, in);
        director->replaceScene(transition);
        step();
        log.clear();
        step();
        CallLog draws;
        for (const std::string& entry : log)
            if (entry == "in.draw" || entry == "out.draw") draws.push_back(entry);
        EXPECT_EQ(draws,
                  transition->isInSceneOnTop() ? (CallLog{"out.draw", "in.draw"}) : (CallLog{"in.draw", "out.draw"}));
        EXPECT_EQ(transition->isInSceneOnTop(), std::string(c.first) == "MoveInL");
        ASSERT_TRUE(stepUntilRunning(in));
    }
}

// A transition replaced before its end stops what it ran: nothing calls back into it once it is gone.
TEST_F(TransitionSceneTest, ATransitionReplacedMidwayStopsItsActions) {
    runOutScene();
    Scene* in = Scene::create();
    in->retain();
    director->replaceScene(TransitionMoveInL::create(1.0f, in));
    step(2, 0.25f);
    EXPECT_EQ(in->getNumberOfRunningActions(), 1);
    Scene* other = Scene::create();
    director->replaceScene(other);
    step();
    EXPECT_EQ(director->getRunningScene(), other);
    EXPECT_EQ(in->getNumberOfRunningActions(), 0);
    step(8, 0.25f); // past the transition's end: no finish, no hand-over
    EXPECT_EQ(director->getRunningScene(), other);
    in->release();

    Scene* faded = Scene::create();
    TransitionFade* fade = TransitionFade::create(1.0f, faded);
    fade->retain();
    director->replaceScene(fade);
    step(2, 0.25f);
    Node* layer = fade->getChildByTag(TransitionFade::kFadeLayerTag);
    ASSERT_NE(layer, nullptr);
    layer->retain();
    director->replaceScene(Scene::create());
    step();
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0);
    layer->release();
    fade->release();
}

// A kind of transition by name, made with a duration and an in scene.
using TransitionKind = std::pair<const char*, TransitionScene* (*)(float, Scene*)>;
const TransitionKind kFade{"fade", [](float d, Scene* s) -> TransitionScene* { return TransitionFade::create(d, s); }};
const TransitionKind kMoveIn{"move in",
                             [](float d, Scene* s) -> TransitionScene* { return TransitionMoveInL::create(d, s); }};

// A transition that another scene replaces before it handed over (a second "next" tap during a fade): it
// stops where it stands, each scene it entered leaves once, and the scene replacing it is shown and entered.
TEST_F(TransitionSceneTest, ATransitionReplacedBeforeItsEndLeavesCleanlyAndTheNextSceneIsShown) {
    const TransitionKind kinds[] = {kFade, kMoveIn};
    enum class Next { TransitionMadeWhileItRuns, TransitionMadeBeforeItRan, PlainScene };
    struct NextCase {
        const char* what;
        Next next;
        CallLog out; // each transition that shows the out scene tells it that its exit starts
    };
    const CallLog outLeavesOnce{"out.onExitTransitionDidStart", "out.onExit", "out.cleanup"};
    const NextCase nexts[] = {
        {"a transition made while it runs", Next::TransitionMadeWhileItRuns, outLeavesOnce},
        {"a transition made before it ran", Next::TransitionMadeBeforeItRan,
         CallLog{"out.onExitTransitionDidStart", "out.onExitTransitionDidStart", "out.onExit", "out.cleanup"}},
        {"a plain scene", Next::PlainScene, outLeavesOnce},
    };
    for (const auto& kind : kinds) {
        for (const auto& next : nexts) {
            SCOPED_TRACE(std::string(kind.first) + " replaced by " + next.what);
            runOutScene();
            RecordingScene* first = RecordingScene::create(&log, "first");
            RecordingScene* last = RecordingScene::create(&log, "last");
            TransitionScene* early = next.next == Next::TransitionMadeBeforeItRan ? kind.second(0.5f, last) : nullptr;
            // Held by the test until they are on stage: the frames' pool would let them go.
            Vector<Scene*> held{first, last};
            if (early) held.pushBack(early);
            director->replaceScene(kind.second(1.0f, first));
            step(6);
            ASSERT_TRUE(first->isRunning());
            Scene* replacing = early                           ? early
                               : next.next == Next::PlainScene ? static_cast<Scene*>(last)
                                                               : kind.second(0.5f, last);
            director->replaceScene(replacing);
            ASSERT_TRUE(stepUntilRunning(last, 120)) << "the second switch is lost";
            step(90); // past the first one's end: no hand-over of its own
            EXPECT_EQ(director->getRunningScene(), last);
            EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
            EXPECT_EQ(lifeCycleOf("first"), (CallLog{"first.onEnter", "first.onExit", "first.cleanup"}));
            EXPECT_EQ(lifeCycleOf("out"), next.out);
            EXPECT_EQ(lifeCycleOf("last"), (CallLog{"last.onEnter", "last.onEnterTransitionDidFinish"}));
            log.clear();
        }
    }
}

// A script's onEnter on a transition that is no running scene starts its animation; let go, the transition
// stops what it started and input comes back.
TEST_F(TransitionSceneTest, ATransitionEnteredByHandAndLetGoStopsItsAnimation) {
    const TransitionKind kinds[] = {
        kFade,
        kMoveIn,
        {"cross fade", [](float d, Scene* s) -> TransitionScene* { return TransitionCrossFade::create(d, s); }},
        {"radial wipe",
         [](float d, Scene* s) -> TransitionScene* { return TransitionProgressRadialCW::create(d, s); }}};
    RecordingScene* out = runOutScene();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        {
            Scene* in = Scene::create();
            TransitionScene* transition = kind.second(0.2f, in);
            ASSERT_NE(transition, nullptr);
            transition->onEnter();
        }
        step(60); // the frame's pool lets it go; its animation would end in a hand-over after 0.2 s
        EXPECT_EQ(director->getRunningScene(), out);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    }
}

// A script override of the transition's enter takes it over; one that calls the native step back runs it in full.
TEST_F(TransitionSceneTest, AScriptOverrideOfEnterTakesTheTransitionsStepOver) {
    runOutScene();
    testkit::ScopedFakeScriptEngine engine;
    Scene* in = Scene::create();
    TransitionScene* silent = TransitionFade::create(1.0f, in);
    silent->setName("silent");
    engine->claimNodeEvent("silent", kNodeOnEnter);
    director->replaceScene(silent);
    step();
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_FALSE(in->isRunning());
    director->replaceScene(Scene::create());
    step();

    Scene* next = Scene::create();
    TransitionScene* calling = TransitionFade::create(1.0f, next);
    calling->setName("calling");
    engine->claimNodeEvent("calling", kNodeOnEnter, [&](const testkit::ScriptEventEntry&) {
        engine->setCalledFromScript(true);
        calling->onEnter();
    });
    director->replaceScene(calling);
    step();
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(calling->isRunning());
    EXPECT_FALSE(engine->calledFromScript);
    director->replaceScene(Scene::create()); // ends it before the engine goes
    step();
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

// A transition holds both its scenes: added under either (or a node of either), it held itself through its own
// scene and neither was ever freed. Refused there, taken elsewhere; and the scenes still take children of their own.
TEST_F(TransitionSceneTest, ATransitionIsRefusedUnderItsOwnScenesAndTakenElsewhere) {
    struct Case {
        const char* what;
        // The node the transition is added to, from its scenes.
        std::function<Node*(Scene* in, Scene* out)> parent;
        bool taken;
    };
    const Case cases[] = {
        {"its out scene", [](Scene*, Scene* out) -> Node* { return out; }, false},
        {"its in scene", [](Scene* in, Scene*) -> Node* { return in; }, false},
        {"a node of its in scene",
         [](Scene* in, Scene*) -> Node* {
             Node* inside = Node::create();
             in->addChild(inside);
             return inside;
         },
         false},
        {"a node of no scene", [](Scene*, Scene*) -> Node* { return Node::create(); }, true},
    };
    const TransitionKind kinds[] = {
        kFade, kMoveIn, {"plain", [](float d, Scene* s) { return TransitionScene::create(d, s); }}};
    Scene* running = runOutScene();
    const ssize_t children = running->getChildrenCount(); // its camera
    for (const TransitionKind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.first) + " under " + c.what);
            Scene* in = Scene::create();
            TransitionScene* transition = kind.second(1.0f, in);
            ASSERT_NE(transition, nullptr);
            ASSERT_EQ(transition->getOutScene(), running);
            Node* parent = c.parent(in, running);
            parent->addChild(transition);
            EXPECT_EQ(transition->getParent() == parent, c.taken);
            Node* child = Node::create();
            in->addChild(child);
            EXPECT_EQ(child->getParent(), in);
            transition->removeFromParent();
            child->removeFromParent();
        }
    }
    EXPECT_EQ(running->getChildrenCount(), children);
}

} // namespace
