#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/FileUtils.h"
#include "device/Image.h"
#include "device/linux/FileUtilsApple.h"
#include "kit/DirectorKit.h"
#include "kit/PoolKit.h"
#include "renderer/Texture2D.h"
#include "runtime/Configuration.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/CallWatchdog.h"
#include "director/Console.h"
#include "director/DisplayLinkDirector.h"
#include "runtime/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "runtime/EventListenerCustom.h"
#include "runtime/Log.h"
#include "runtime/Scheduler.h"
#include "runtime/ScriptEngineRegistry.h"
#include "scene/actions/ActionInterval.h"
#include "scene/graph/Camera.h"

using namespace talvik2d;
using testkit::CallLog;
using testkit::callsOf;

namespace {

constexpr float kFrame = 1.0f / 64; // exact in microseconds and in float sums

// Plays the platform's frame driver: each tick advances the injected clock by the director's animation
// interval, then runs one tick.
class FrameLoopTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        installClock(director);
        director->setAnimationInterval(kFrame);
    }
    void installClock(Director* d) {
        d->setClock([this](Director::WallTime* now) {
            if (clockBroken) return false;
            now->seconds = microseconds / 1000000;
            now->microseconds = microseconds % 1000000;
            return true;
        });
    }
    void advance(double seconds) { microseconds += static_cast<int64_t>(std::llround(seconds * 1e6)); }
    void tick() {
        ++frame;
        advance(director->getAnimationInterval());
        director->mainLoop();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // A scene that is running after the next tick.
    testkit::RecordingScene* runScene(const std::string& name = "scene") {
        testkit::RecordingScene* scene = testkit::RecordingScene::create(&log, name);
        director->runWithScene(scene);
        return scene;
    }
    void note(const std::string& what) { log.push_back(std::to_string(frame) + ":" + what); }
    std::vector<int> framesOf(const std::string& what) const {
        std::vector<int> out;
        for (const std::string& entry : log) {
            const size_t colon = entry.find(':');
            if (colon != std::string::npos && entry.substr(colon + 1) == what) out.push_back(std::stoi(entry));
        }
        return out;
    }

    int64_t microseconds = 1700000000LL * 1000000;
    bool clockBroken = false;
    int frame = 0;
};

// A node of the running scene with a per-frame update at a priority.
class Updater : public Node {
public:
    static Updater* create(std::function<void(float)> onUpdate) {
        auto* node = new Updater();
        node->_onUpdate = std::move(onUpdate);
        node->autorelease();
        return node;
    }
    void update(float dt) override { _onUpdate(dt); }

private:
    std::function<void(float)> _onUpdate;
};

TEST_F(FrameLoopTest, AHeadlessLoopRunsTimersAndUpdatesOnExactFrames) {
    testkit::RecordingScene* scene = runScene();
    std::vector<float> deltas;
    // Priorities order the updates of a frame: lower first, whatever the order of scheduling.
    for (int priority : {5, -3, 0}) {
        Updater* node = Updater::create([this, priority](float) { note("update" + std::to_string(priority)); });
        scene->addChild(node);
        node->scheduleUpdateWithPriority(priority);
    }
    Updater* clockReader = Updater::create([&](float dt) { deltas.push_back(dt); });
    scene->addChild(clockReader);
    clockReader->scheduleUpdateWithPriority(100);
    scene->schedule([this](float dt) { note("quarter " + std::to_string(dt)); }, 0.25f, "quarter");
    scene->schedule([this](float) { note("every"); }, "every");

    for (int i = 0; i < 120; ++i) {
        if (frame == 10) {
            // Posted from another thread between frames 10 and 11: runs in frame 11, after its timers.
            Scheduler* scheduler = director->getScheduler();
            std::thread([this, scheduler] {
                scheduler->performFunctionInTalvikThread([this] { note("posted"); });
            }).join();
        }
        tick();
    }

    EXPECT_EQ(director->getTotalFrames(), 120u);
    // Frame 1 starts the animation (delta 0) and switches to the scene, so the scene's timers start
    // counting in frame 2 and a quarter second (16 frames) later the first one fires.
    EXPECT_EQ(framesOf("quarter 0.250000"), (std::vector<int>{18, 34, 50, 66, 82, 98, 114}));
    ASSERT_EQ(deltas.size(), 119u);
    for (float dt : deltas) EXPECT_EQ(dt, kFrame);
    EXPECT_EQ(framesOf("every").size(), 118u); // from frame 3: the first update only starts the timer

    const CallLog frame11 = callsOf(log, "11:");
    EXPECT_EQ(frame11, (CallLog{"11:update-3", "11:update0", "11:update5", "11:every", "11:posted"}));
    EXPECT_EQ(framesOf("posted"), std::vector<int>{11});
}

TEST_F(FrameLoopTest, FixedAndExplicitDeltasReplaceTheClockButKeepTheZeroFirstFrame) {
    testkit::RecordingScene* scene = runScene();
    std::vector<float> deltas;
    Updater* reader = Updater::create([&](float dt) { deltas.push_back(dt); });
    scene->addChild(reader);
    reader->scheduleUpdate();

    director->setFixedDeltaTime(0.5f);
    director->mainLoop(); // the first frame after runWithScene has delta 0, the scene enters
    director->mainLoop();
    director->mainLoop();
    director->mainLoop(0.125f);
    director->mainLoop(-3.0f); // clamped
    director->setFixedDeltaTime(0);
    advance(0.75);
    director->mainLoop();
    EXPECT_EQ(deltas, (std::vector<float>{0.5f, 0.5f, 0.125f, 0.0f, 0.75f}));
    EXPECT_EQ(director->getDeltaTime(), 0.75f);
}

TEST_F(FrameLoopTest, DeltaTimeIsNeverNegativeAndCountsLongStalls) {
    runScene();
    tick();
    EXPECT_EQ(director->getDeltaTime(), 0.0f); // first frame after startAnimation
    tick();
    EXPECT_EQ(director->getDeltaTime(), kFrame);

    advance(-5.0); // the wall clock was set back
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);

    advance(10.0);
    director->mainLoop();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 10.0f);

    // A clock that cannot be read gives 0 and keeps the last time, so the next frame measures from it.
    clockBroken = true;
    advance(1.0);
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    clockBroken = false;
    advance(1.0);
    director->mainLoop();
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 2.0f);

    director->setNextDeltaTimeZero(true);
    EXPECT_TRUE(director->isNextDeltaTimeZero());
    tick();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FALSE(director->isNextDeltaTimeZero());
}

TEST_F(FrameLoopTest, PauseSlowsTheLoopAndStopsUpdatesButFramesAreStillDrawn) {
    testkit::RecordingScene* scene = runScene();
    scene->schedule([this](float) { note("timer"); }, "timer");
    ticks(3);
    ASSERT_FALSE(framesOf("timer").empty());

    director->pause();
    director->pause(); // saves the interval once
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(director->getAnimationInterval(), 0.25f);
    log.clear();
    const unsigned int drawn = director->getTotalFrames();
    const int swaps = view->swaps;
    ticks(8); // two seconds at 4 frames per second
    EXPECT_TRUE(framesOf("timer").empty());
    EXPECT_EQ(director->getTotalFrames(), drawn + 8);
    EXPECT_EQ(view->swaps, swaps + 8);

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getAnimationInterval(), kFrame);
    tick();
    EXPECT_EQ(director->getDeltaTime(), 0.0f); // the first frame after resume
    tick();
    EXPECT_EQ(director->getDeltaTime(), kFrame);
    EXPECT_EQ(framesOf("timer").size(), 2u);
}

TEST_F(FrameLoopTest, StoppedAnimationDrawsNothingAndKeepsAutoreleasedObjects) {
    runScene();
    tick();
    DisplayLinkDirector* loop = static_cast<DisplayLinkDirector*>(director);
    director->stopAnimation();
    EXPECT_TRUE(loop->isAnimationStopped());
    Node* survivor = Node::create();
    survivor->retain();
    const unsigned int drawn = director->getTotalFrames();
    ticks(5);
    EXPECT_EQ(director->getTotalFrames(), drawn);
    EXPECT_EQ(survivor->getReferenceCount(), 2u); // still in the pool

    director->startAnimation();
    tick();
    EXPECT_EQ(director->getTotalFrames(), drawn + 1);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(survivor->getReferenceCount(), 1u);
    survivor->release();
}

TEST_F(FrameLoopTest, EndLetsTheFrameFinishAndPurgesAtTheNextTick) {
    testkit::RecordingScene* scene = runScene();
    tick();
    view->retain(); // to read its counters after the purge
    scene->scheduleOnce([this](float) { director->end(); }, 0, "end");
    log.clear();
    tick(); // starts the timer
    tick(); // end() inside the update; the frame still draws
    EXPECT_EQ(director->getTotalFrames(), 3u);
    EXPECT_EQ(view->swaps, 3);
    EXPECT_TRUE(callsOf(log, "scene.onExit").empty());

    Console* console = director->getConsole();
    EXPECT_EQ(getLogConsole(), console);
    tick(); // purges
    EXPECT_EQ(view->ended, 1);
    EXPECT_EQ(callsOf(log, "scene.on"), (CallLog{"scene.onExit"}));
    EXPECT_EQ(log.back(), "scene.destroyed");
    EXPECT_EQ(log[log.size() - 2], "scene.cleanup");
    // The console was withdrawn before it went, and logging does not bring a director back.
    EXPECT_EQ(getLogConsole(), nullptr);
    log.clear();
    talvik2d::log("after the purge");
    EXPECT_EQ(getLogConsole(), nullptr);
    view->release();

    Director* fresh = Director::getInstance();
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getOpenGLView(), nullptr);
    EXPECT_EQ(getLogConsole(), fresh->getConsole());
}

// A node given an action while in no scene, then dropped by everything but the action manager, goes with
// the game: at the end of the director and at a restart.
TEST_F(FrameLoopTest, NodesKeptOnlyByTheirActionsGoAtEndAndRestart) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "end");
        runScene();
        tick();
        auto* loose = new testkit::RecordingNode(&log, "loose");
        loose->runAction(MoveBy::create(10.0f, Vec2(5, 5)));
        // A child with actions of its own, freed by its parent's release while the walk is under way.
        auto* child = new testkit::RecordingNode(&log, "child");
        child->runAction(MoveBy::create(10.0f, Vec2(1, 1)));
        loose->addChild(child);
        child->release();
        loose->release();
        ticks(2);
        EXPECT_EQ(std::count(log.begin(), log.end(), "loose.destroyed"), 0);
        if (restart) {
            director->restart();
        } else {
            director->end();
        }
        tick();
        EXPECT_EQ(std::count(log.begin(), log.end(), "loose.destroyed"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "child.destroyed"), 1);
        log.clear();
        if (!restart) {
            director = Director::getInstance();
            installClock(director);
            auto* view = new testkit::HeadlessView(96, 96);
            director->setOpenGLView(view);
            view->release();
        }
    }
}

class RestartRecorder : public ScriptEngineProtocol {
public:
    explicit RestartRecorder(int* restarts) : _restarts(restarts) {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kRestartGame && event->data == nullptr) ++*_restarts;
        return 0;
    }

private:
    int* _restarts;
};

TEST_F(FrameLoopTest, RestartResetsAtTheNextTickAndTellsTheScriptEngine) {
    int restarts = 0;
    ScriptEngineRegistry::getInstance()->setScriptEngine(new RestartRecorder(&restarts));
    testkit::RecordingScene* scene = runScene();
    scene->schedule([this](float) { note("timer"); }, "timer");
    ticks(3);
    director->restart();
    EXPECT_EQ(restarts, 0);
    ASSERT_GT(director->getTotalFrames(), 0u);
    log.clear();
    tick();
    // The restarting tick draws nothing, and the restarted game counts its frames from 0 as a launched one.
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getSceneStackDepth(), 0);
    EXPECT_EQ(callsOf(log, "scene."), (CallLog{"scene.onExit", "scene.cleanup", "scene.destroyed"}));
    EXPECT_EQ(Director::getInstance(), director);

    // The loop runs again: the first frame has delta 0 and a new scene plays.
    testkit::RecordingScene* next = runScene("next");
    next->schedule([this](float) { note("next timer"); }, "timer");
    ticks(3);
    EXPECT_EQ(director->getTotalFrames(), 3u);
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_EQ(framesOf("next timer").size(), 1u);
    EXPECT_TRUE(framesOf("timer").empty());
    ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr);
}

// Notes in the log when the restarted game is to start.
class RestartWitness : public ScriptEngineProtocol {
public:
    explicit RestartWitness(CallLog* log) : _log(log) {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kRestartGame) _log->push_back("new game starts");
        return 0;
    }

private:
    CallLog* _log;
};

// Its end calls scripts, as a listener's does when its script callback goes (the callback's slot tells the host).
class CallsScriptsWhenDestroyed : public testkit::RecordingNode {
public:
    using testkit::RecordingNode::RecordingNode;
    ~CallsScriptsWhenDestroyed() override { CallWatchdog::Call call; }
};

// What the old game's scripts let go of during the reset is gone before the new game's scripts run, even when
// freeing one of those objects calls scripts again: left to the end of the tick, the old objects would meet the
// new game (an old label removing the new game's listener made where its own freed one was).
TEST_F(FrameLoopTest, ARestartFreesWhatTheOldGameLetGoBeforeTheNewGameStarts) {
    ScriptEngineRegistry::getInstance()->setScriptEngine(new RestartWitness(&log));
    runScene();
    tick();
    // Held by the game's scripts, which let go of them when the game resets.
    auto* callsScripts = new CallsScriptsWhenDestroyed(&log, "calls-scripts");
    auto* plain = new testkit::RecordingNode(&log, "plain");
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_RESET, [&](EventCustom*) {
        CallWatchdog::Call call;
        callsScripts->release();
        plain->release();
    });
    director->restart();
    log.clear();
    tick();
    EXPECT_EQ(callsOf(log, "calls-scripts."), CallLog{"calls-scripts.destroyed"});
    const CallLog order = {"calls-scripts.destroyed", "plain.destroyed", "new game starts"};
    CallLog seen;
    for (const std::string& entry : log)
        if (std::find(order.begin(), order.end(), entry) != order.end()) seen.push_back(entry);
    EXPECT_EQ(seen, order);
    EXPECT_FALSE(Ref::freesHeld());
    ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr);
}

TEST_F(FrameLoopTest, NotificationNodeIsVisitedAfterTheSceneEveryFrame) {
    testkit::RecordingScene* scene = runScene();
    scene->setCameraMask(0xFFFF);
    testkit::RecordingNode* first = testkit::makeRecordingNode(&log, "first");
    director->setNotificationNode(first);
    EXPECT_EQ(log, (CallLog{"first.onEnter", "first.onEnterTransitionDidFinish"}));
    tick();
    EXPECT_EQ(callsOf(log, "first.draw").size(), 1u);
    const CallLog draws = [&] {
        CallLog out;
        for (const std::string& entry : log)
            if (entry.find(".draw") != std::string::npos) out.push_back(entry);
        return out;
    }();
    EXPECT_EQ(draws.back(), "first.draw");
    EXPECT_EQ(callsOf(log, "scene.draw").size(), 1u);

    log.clear();
    testkit::RecordingNode* second = testkit::makeRecordingNode(&log, "second");
    director->setNotificationNode(second);
    EXPECT_EQ(log, (CallLog{"first.onExitTransitionDidStart", "first.onExit", "first.cleanup", "first.destroyed",
                            "second.onEnter", "second.onEnterTransitionDidFinish"}));
    log.clear();
    director->setNotificationNode(nullptr);
    EXPECT_EQ(log, (CallLog{"second.onExitTransitionDidStart", "second.onExit", "second.cleanup"})); // still pooled
    EXPECT_EQ(director->getNotificationNode(), nullptr);
}

TEST_F(FrameLoopTest, FrameStatisticsAverageTheWorkOfEachFrame) {
    testkit::RecordingScene* scene = runScene();
    ticks(5);
    EXPECT_EQ(director->getSecondsPerFrame(), 1.0f);
    EXPECT_EQ(director->getFrameRate(), 0.0f);

    // Each frame's work takes 2 ms of clock time.
    scene->schedule([this](float) { advance(0.002); }, "work");
    director->setDisplayStats(true);
    ticks(300);
    EXPECT_NEAR(director->getSecondsPerFrame(), 0.002f, 1e-6);
    EXPECT_EQ(director->getFrameRate(), 0.0f);
}

TEST_F(FrameLoopTest, WorkerCompletionsReachTheFrameAndResetJoinsTheWorkers) {
    runScene();
    std::atomic<bool> done{false};
    bool completed = false;
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskKind::GENERAL, [&](void*) { completed = true; }, nullptr, [&] { done = true; });
    // The worker finishes when it finishes: wait on the clock, generously, not on a count of frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!completed && std::chrono::steady_clock::now() < deadline) {
        tick();
        if (!completed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(completed);
    EXPECT_TRUE(done); // the completion comes after its task

    // A task still running at the purge finishes before the purge returns (one still queued is dropped). It is
    // let go only once the purge has stopped its kind.
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    std::promise<void> slowStarted, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> slowDone{false}, queuedRan{false};
    pool->enqueue(AsyncTaskPool::TaskKind::LOADING, [](void*) {}, nullptr, [&, released] {
        slowStarted.set_value();
        released.wait();
        slowDone = true;
    });
    pool->enqueue(AsyncTaskPool::TaskKind::LOADING, [](void*) {}, nullptr, [&] { queuedRan = true; });
    ASSERT_EQ(slowStarted.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::atomic<bool> stopSeen{false};
    std::thread releaser([&] {
        stopSeen = testkit::waitUntilThePoolRefuses(pool, AsyncTaskPool::TaskKind::LOADING);
        release.set_value();
    });
    director->end();
    director->mainLoop();
    EXPECT_TRUE(slowDone);
    releaser.join();
    EXPECT_TRUE(stopSeen);
    EXPECT_FALSE(queuedRan);
}

// Functions handed to the engine thread belong to the game that is playing. One the game has not run when it
// ends is dropped, and what it holds goes with it, even when something else (a script's request) still
// holds the scheduler it was queued on: no frame of that game runs it later.
TEST_F(FrameLoopTest, EndingTheGameDropsThePostedFunctionsAndWhatTheyHold) {
    struct Case {
        const char* name;
        std::function<void(Scheduler*, std::function<void()>)> post;
    };
    const std::vector<Case> cases = {
        {"from a worker through the director",
         [](Scheduler*, std::function<void()> f) { std::thread([f] { Director::performInEngineThread(f); }).join(); }},
        {"to the scheduler itself", [](Scheduler* s, std::function<void()> f) { s->performFunctionInTalvikThread(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Director* current = Director::getInstance();
        Scheduler* scheduler = current->getScheduler();
        scheduler->retain();
        auto token = std::make_shared<int>(0);
        int runs = 0;
        c.post(scheduler, [token, &runs] { ++runs; });
        EXPECT_EQ(token.use_count(), 2);
        current->end();
        current->mainLoop();
        EXPECT_EQ(token.use_count(), 1);
        scheduler->update(kFrame); // nothing of the ended game is left on it
        EXPECT_EQ(runs, 0);
        scheduler->release();
    }
}

// A scheduler replaced while the game goes on hands what it had not run to the new one, whose frames run it.
TEST_F(FrameLoopTest, AReplacedSchedulerHandsItsPostedFunctionsToTheNewOne) {
    Scheduler* original = director->getScheduler();
    original->retain();
    auto* other = new Scheduler();
    std::vector<std::string> ran;
    original->performFunctionInTalvikThread([&ran] { ran.push_back("before"); });
    director->setScheduler(other);
    std::thread([&ran] { Director::performInEngineThread([&ran] { ran.push_back("after"); }); }).join();
    tick();
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "after"}));
    original->update(kFrame);
    EXPECT_EQ(ran.size(), 2u);
    director->setScheduler(original);
    other->release();
    original->release();
}

TEST_F(FrameLoopTest, ServiceSettersRetainTheNewAndReleaseTheOld) {
    Scheduler* original = director->getScheduler();
    original->retain();
    Scheduler* other = new Scheduler();
    director->setScheduler(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    director->setScheduler(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    director->setScheduler(original);
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
    original->release();
    EXPECT_EQ(director->getScheduler(), original);

    testkit::HeadlessView* current = view;
    const unsigned int refs = current->getReferenceCount();
    director->setOpenGLView(current);
    EXPECT_EQ(current->getReferenceCount(), refs);
    director->setOpenGLView(nullptr); // refused
    EXPECT_EQ(director->getOpenGLView(), current);
}

// Listens to the director's six events and notes each one with the frame it came in.
class DirectorEventsTest : public FrameLoopTest {
protected:
    void SetUp() override {
        FrameLoopTest::SetUp();
        for (const char* name :
             {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
              Director::EVENT_AFTER_DRAW, Director::EVENT_PROJECTION_CHANGED, Director::EVENT_RESET}) {
            director->getEventDispatcher()->addCustomEventListener(name, [this](EventCustom* event) {
                note(event->getEventName());
                userData.push_back(event->getUserData());
            });
        }
    }
    std::vector<void*> userData;
};

TEST_F(DirectorEventsTest, TheSixEventsBracketTheStepsOfAFrame) {
    testkit::RecordingScene* scene = runScene();
    scene->setCameraMask(0xFFFF);
    Updater* updater = Updater::create([this](float) { note("update"); });
    scene->addChild(updater);
    updater->scheduleUpdate();
    tick(); // the scene switches in after the update
    tick();
    const CallLog second = callsOf(log, "2:");
    EXPECT_EQ(second, (CallLog{"2:director_before_update", "2:update", "2:director_after_update",
                               "2:director_after_visit", "2:director_after_draw"}));
    EXPECT_EQ(callsOf(log, "1:"), (CallLog{"1:director_before_update", "1:director_after_update",
                                           "1:director_after_visit", "1:director_after_draw"}));
    for (void* data : userData) EXPECT_EQ(data, director);
    // The scene itself draws between the update and the visit event.
    const auto drawAt = std::find(log.begin(), log.end(), "scene.draw");
    const auto visitAt = std::find(log.begin(), log.end(), "1:director_after_visit");
    EXPECT_LT(drawAt - log.begin(), visitAt - log.begin());

    log.clear();
    director->pause();
    tick();
    EXPECT_EQ(callsOf(log, "3:"), (CallLog{"3:director_after_visit", "3:director_after_draw"}));
}

TEST_F(DirectorEventsTest, WithoutARunningSceneThereIsNoVisitEvent) {
    tick();
    EXPECT_EQ(log, (CallLog{"1:director_before_update", "1:director_after_update", "1:director_after_draw"}));
}

TEST_F(DirectorEventsTest, ProjectionAndResetAreAnnounced) {
    testkit::RecordingScene* scene = runScene();
    tick();
    log.clear();
    userData.clear();
    // The scene's default camera follows the projection.
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(log, (CallLog{"1:director_projection_changed"}));
    EXPECT_EQ(userData, std::vector<void*>{director});
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &orthographic);
    EXPECT_EQ(scene->getDefaultCamera()->getProjectionMatrix(), orthographic);
    EXPECT_EQ(scene->getDefaultCamera()->getPosition3D(), Vec3(0, 0, 0));

    log.clear();
    userData.clear();
    director->restart();
    tick();
    // Sent before the listeners are removed, so it is heard; the scene had already left.
    EXPECT_EQ(log, (CallLog{"scene.onExit", "scene.cleanup", "2:director_reset", "scene.destroyed"}));
    EXPECT_EQ(userData, std::vector<void*>{nullptr});
    log.clear();
    tick();
    EXPECT_TRUE(log.empty()); // every listener went with the reset
}

// A new director takes its start-up settings from the configuration, and its end takes the configuration.
class DirectorSettingsTest : public ::testing::Test {
protected:
    // Ends the current director (made if there was none), so the next getInstance builds a new one.
    static void endDirector() {
        Director* current = Director::getInstance();
        current->end();
        current->mainLoop();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    void TearDown() override {
        endDirector();
        FileUtils::destroyInstance();
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }
};

TEST_F(DirectorSettingsTest, ANewDirectorReadsTheConfiguration) {
    endDirector();
    Configuration::destroyInstance();
    FileUtils::destroyInstance();
    static_cast<FileUtilsApple*>(FileUtils::getInstance())
        ->setBundlePath(std::string(TALVIK_FIXTURES_DIR) + "/configuration");
    Configuration::getInstance()->loadConfigFile("director.plist");
    // The file's "config_file_loaded" event makes the director, after the merge; made here otherwise.
    Director* director = Director::getInstance();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 25);
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_TRUE(Image::getPVRImagesHavePremultipliedAlpha());
    director->pause();
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 25) << "the old interval is the configured one too";

    // The director's end destroys the configuration: the next director sees the defaults.
    endDirector();
    EXPECT_TRUE(Configuration::getInstance()->getValue("talvik2d.x.fps").isNull());
    director = Director::getInstance();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_FALSE(Image::getPVRImagesHavePremultipliedAlpha());
}

TEST_F(DirectorSettingsTest, OtherTextsAndBadRatesKeepTheDefaults) {
    endDirector();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB565);
    Configuration* configuration = Configuration::getInstance();
    configuration->setValue("talvik2d.x.fps", Value(0));
    configuration->setValue("talvik2d.x.gl.projection", Value("sideways"));
    configuration->setValue("talvik2d.x.texture.pixel_format_for_png", Value("rgb565"));
    Director* director = Director::getInstance();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    EXPECT_EQ(director->getProjection(), Director::Projection::DEFAULT);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGB565) << "other text changes nothing";
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
}

TEST_F(DirectorSettingsTest, PurgingCachedDataEmptiesTheFilePathCache) {
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({std::string(TALVIK_FIXTURES_DIR) + "/configuration/"});
    EXPECT_FALSE(files->fullPathForFilename("game.plist").empty());
    EXPECT_FALSE(files->getFullPathCache().empty());
    Director::getInstance()->purgeCachedData();
    EXPECT_TRUE(files->getFullPathCache().empty());
}

TEST(DirectorVersion, IsTheEngineText) { EXPECT_STREQ(talvik2dVersion(), "talvik2d-x-3.11.1"); }

} // namespace
