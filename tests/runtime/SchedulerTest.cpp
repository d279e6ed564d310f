#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Scheduler.h"

using namespace talvik2d;

namespace {

// Frames are 1/64 s unless a test says otherwise: binary fractions add up exactly, so the frame a timer
// fires on is a fact, not a rounding accident.
constexpr float kSchedulerFrame = 1.0f / 64.0f;

struct Fire {
    int frame;
    std::string tag;
    float arg;
};

using Sink = std::function<void(const std::string&, float)>;

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override { scheduler->release(); }

    void step(float dt) {
        ++frame;
        scheduler->update(dt);
    }
    void run(int frames, float dt = kSchedulerFrame) {
        for (int i = 0; i < frames; ++i) step(dt);
    }
    void record(const std::string& tag, float dt) { fires.push_back({frame, tag, dt}); }
    Sink sink() {
        return [this](const std::string& tag, float dt) { record(tag, dt); };
    }
    SchedulerCallback recorder(const std::string& tag) {
        return [this, tag](float dt) { record(tag, dt); };
    }
    std::vector<int> framesOf(const std::string& tag) const {
        std::vector<int> out;
        for (const Fire& f : fires)
            if (f.tag == tag) out.push_back(f.frame);
        return out;
    }
    std::vector<std::string> tagsAt(int at) const {
        std::vector<std::string> out;
        for (const Fire& f : fires)
            if (f.frame == at) out.push_back(f.tag);
        return out;
    }

    Scheduler* scheduler = nullptr;
    int frame = 0;
    std::vector<Fire> fires;
};

// A Ref target whose member functions and update record into the fixture's log.
struct Probe : Ref {
    Probe(Sink sink, std::string name) : sink(std::move(sink)), name(std::move(name)) {}
    void tick(float dt) { sink(name + ".tick", dt); }
    void update(float dt) { sink(name, dt); }
    Sink sink;
    std::string name;
};

struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> deltas;
    std::vector<std::pair<int, float>> expected; // (frame, argument) of every firing
    bool scheduledAfter;
};

std::vector<float> frames(int count, float dt = kSchedulerFrame) {
    return std::vector<float>(static_cast<size_t>(count), dt);
}

std::vector<TimerCase> timerCases() {
    const float q = 0.25f;
    std::vector<TimerCase> cases = {
        // Frame 1 only arms the timer; 16 frames of 1/64 later the interval is reached.
        {"interval forever", q, Scheduler::REPEAT_FOREVER, 0, frames(80), {{17, q}, {33, q}, {49, q}, {65, q}}, true},
        {"repeat 2 fires three times", q, 2, 0, frames(100), {{17, q}, {33, q}, {49, q}}, false},
        {"repeat 0 fires once", 0.125f, 0, 0, frames(40), {{9, 0.125f}}, false},
        {"delay then interval", q, 2, 0.5f, frames(100), {{33, 0.5f}, {49, q}, {65, q}}, false},
        {"delay once", 1.0f, 0, 0.5f, frames(200), {{33, 0.5f}}, false},
        // 1 s is reached in frame 5; a 2.5 s frame fires twice and keeps 0.5 s, which the next 0.5 s completes.
        {"long frame catches up",
         1.0f,
         Scheduler::REPEAT_FOREVER,
         0,
         {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 2.5f, 0.25f, 0.25f},
         {{5, 1.0f}, {6, 1.0f}, {6, 1.0f}, {8, 1.0f}},
         true},
        {"zero interval with zero frames",
         0,
         Scheduler::REPEAT_FOREVER,
         0,
         {0.5f, 0, 0, 0.25f},
         {{2, 0}, {3, 0}, {4, 0.25f}},
         true},
        // A step too small to take anything off the time behind (a frame of 1e13 s, as a huge time scale
        // makes) fires once and drops the rest instead of looping for ever; later frames count as before.
        {"step below the precision of the time behind",
         q,
         Scheduler::REPEAT_FOREVER,
         0,
         {1e13f, 1e13f, 0.125f, 0.125f},
         {{2, q}, {4, q}},
         true},
    };
    // 120 frames of 1/60: a zero interval fires in every frame but the first with that frame's delta.
    TimerCase everyFrame{"zero interval at 60 fps", 0, Scheduler::REPEAT_FOREVER, 0, frames(120, 1.0f / 60), {}, true};
    for (int f = 2; f <= 120; ++f) everyFrame.expected.emplace_back(f, 1.0f / 60);
    cases.push_back(everyFrame);
    return cases;
}

TEST_F(SchedulerTest, TimersFireOnTheirFrames) {
    for (const TimerCase& c : timerCases()) {
        SCOPED_TRACE(c.name);
        for (bool selectorForm : {false, true}) {
            SCOPED_TRACE(selectorForm ? "selector" : "callback");
            Probe probe(sink(), "p");
            fires.clear();
            frame = 0;
            if (selectorForm)
                scheduler->schedule(toSchedulerSelector(&Probe::tick), &probe, c.interval, c.repeat, c.delay, false);
            else
                scheduler->schedule(recorder("p.tick"), &probe, c.interval, c.repeat, c.delay, false, "k");
            for (float dt : c.deltas) step(dt);

            ASSERT_EQ(fires.size(), c.expected.size());
            for (size_t i = 0; i < fires.size(); ++i) {
                EXPECT_EQ(fires[i].frame, c.expected[i].first) << "firing " << i;
                EXPECT_FLOAT_EQ(fires[i].arg, c.expected[i].second) << "firing " << i;
            }
            if (!selectorForm) {
                EXPECT_EQ(scheduler->isScheduled("k", &probe), c.scheduledAfter);
            }
            scheduler->unscheduleAllForTarget(&probe);
        }
    }
}

TEST_F(SchedulerTest, SchedulingAgainOnlyChangesTheInterval) {
    int target = 0;
    scheduler->schedule(recorder("first"), &target, 0.25f, Scheduler::REPEAT_FOREVER, 0, false, "k");
    run(8); // armed in frame 1, 7/64 s accumulated
    // Same key: callback, repeat and delay of the existing timer stay; the accumulated time too.
    scheduler->schedule(recorder("second"), &target, 0.125f, 0, 1.0f, false, "k");
    run(40);
    EXPECT_EQ(framesOf("first"), (std::vector<int>{9, 17, 25, 33, 41}));
    EXPECT_TRUE(framesOf("second").empty());

    Probe probe(sink(), "p");
    fires.clear();
    frame = 0;
    scheduler->schedule(toSchedulerSelector(&Probe::tick), &probe, 0.25f, false);
    scheduler->schedule(toSchedulerSelector(&Probe::tick), &probe, 0.25f, false);
    run(17);
    EXPECT_EQ(framesOf("p.tick"), std::vector<int>{17}); // one timer, not two
    scheduler->unscheduleAllForTarget(&probe);
}

TEST_F(SchedulerTest, CallbacksMayRemoveTimersWhileTheyRun) {
    int target = 0, other = 0;
    // b removes a (an earlier slot) and itself; c must still run in that frame.
    scheduler->schedule(recorder("a"), &target, 0, false, "a");
    scheduler->schedule(
        [&](float dt) {
            record("b", dt);
            scheduler->unschedule("a", &target);
            scheduler->unschedule("b", &target);
        },
        &target, 0, false, "b");
    scheduler->schedule(recorder("c"), &target, 0, false, "c");
    scheduler->schedule(recorder("o"), &other, 0, false, "o");
    run(3);
    EXPECT_EQ(tagsAt(2), (std::vector<std::string>{"a", "b", "c", "o"}));
    EXPECT_EQ(tagsAt(3), (std::vector<std::string>{"c", "o"}));

    // A callback that clears its whole target: the element goes after its turn, the next target still runs.
    scheduler->schedule(
        [&](float dt) {
            record("d", dt);
            scheduler->unscheduleAllForTarget(&target);
        },
        &target, 0, false, "d");
    run(3);
    EXPECT_EQ(tagsAt(5), (std::vector<std::string>{"c", "d", "o"}));
    EXPECT_EQ(tagsAt(6), std::vector<std::string>{"o"});
    EXPECT_FALSE(scheduler->isScheduled("c", &target));
}

TEST_F(SchedulerTest, TimerRemovedByItsOwnCallbackStopsCatchingUp) {
    int target = 0;
    scheduler->schedule(
        [&](float dt) {
            record("t", dt);
            scheduler->unschedule("t", &target);
        },
        &target, kSchedulerFrame, false, "t");
    step(kSchedulerFrame);
    step(8 * kSchedulerFrame); // eight intervals are due, but the first firing removed the timer
    EXPECT_EQ(framesOf("t"), std::vector<int>{2});
}

TEST_F(SchedulerTest, TargetsRunInTheOrderTheyGotTheirFirstTimer) {
    // Enough targets that any hash-table order would show.
    std::vector<int> targets(40);
    for (size_t i = 0; i < targets.size(); ++i)
        scheduler->schedule(recorder(std::to_string(i)), &targets[i], 0, false, "k");
    scheduler->schedule(recorder("0b"), &targets[0], 0, false, "second");
    run(2);
    std::vector<std::string> expected;
    expected.push_back("0");
    expected.push_back("0b");
    for (size_t i = 1; i < targets.size(); ++i) expected.push_back(std::to_string(i));
    EXPECT_EQ(tagsAt(2), expected);

    // Losing every timer ends the target's place; a new timer puts it last.
    scheduler->unscheduleAllForTarget(&targets[0]);
    scheduler->schedule(recorder("0"), &targets[0], 0, false, "k");
    run(2);
    expected.erase(expected.begin(), expected.begin() + 2);
    expected.push_back("0");
    EXPECT_EQ(tagsAt(4), expected);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityBeforeTimers) {
    Probe p5(sink(), "5"), m3a(sink(), "-3a"), z(sink(), "0"), m3b(sink(), "-3b"), sys(sink(), "system");
    int timerTarget = 0;
    scheduler->schedule(recorder("timer"), &timerTarget, 0, false, "t");
    scheduler->scheduleUpdate(&p5, 5, false);
    scheduler->scheduleUpdate(&m3a, -3, false);
    scheduler->scheduleUpdate(&z, 0, false);
    scheduler->scheduleUpdate(&m3b, -3, false);
    scheduler->scheduleUpdate(&sys, Scheduler::PRIORITY_SYSTEM, false);
    run(2);
    EXPECT_EQ(tagsAt(1), (std::vector<std::string>{"system", "-3a", "-3b", "0", "5"}));
    EXPECT_EQ(tagsAt(2), (std::vector<std::string>{"system", "-3a", "-3b", "0", "5", "timer"}));

    // Same priority: only the paused flag changes. Another priority moves the target, unless the
    // scheduler is running callbacks.
    scheduler->schedulePerFrame(recorder("ignored"), &z, 0, true);
    scheduler->schedulePerFrame(recorder("5 moved"), &p5, -10, false);
    run(1);
    EXPECT_EQ(tagsAt(3), (std::vector<std::string>{"system", "5 moved", "-3a", "-3b", "timer"}));

    scheduler->unscheduleUpdate(&sys);
    scheduler->schedulePerFrame(
        [&](float dt) {
            record("mover", dt);
            scheduler->schedulePerFrame(recorder("never"), &m3a, 100, false);
        },
        &sys, Scheduler::PRIORITY_SYSTEM, false);
    run(2);
    EXPECT_EQ(tagsAt(5), (std::vector<std::string>{"mover", "5 moved", "-3a", "-3b", "timer"}));
}

TEST_F(SchedulerTest, PausedTargetsGetNothing) {
    Probe both(sink(), "both"), onlyUpdate(sink(), "update");
    scheduler->scheduleUpdate(&both, 0, false);
    scheduler->schedule(recorder("timer"), &both, 0.125f, false, "t");
    scheduler->scheduleUpdate(&onlyUpdate, 1, false);

    EXPECT_FALSE(scheduler->isTargetPaused(&both));
    scheduler->pauseTarget(&both);
    scheduler->pauseTarget(&onlyUpdate);
    EXPECT_TRUE(scheduler->isTargetPaused(&both));
    EXPECT_TRUE(scheduler->isTargetPaused(&onlyUpdate));
    int nothing = 0;
    EXPECT_FALSE(scheduler->isTargetPaused(&nothing));

    // A new timer joins the paused element without unpausing it.
    scheduler->schedule(recorder("late"), &both, 0, false, "late");
    run(20);
    EXPECT_TRUE(fires.empty());

    scheduler->resumeTarget(&both);
    scheduler->resumeTarget(&onlyUpdate);
    EXPECT_FALSE(scheduler->isTargetPaused(&both));
    run(9); // frames 21..29: the timer is armed in 21 and fires 8 frames later
    EXPECT_EQ(framesOf("both").front(), 21);
    EXPECT_EQ(framesOf("update").front(), 21);
    EXPECT_EQ(framesOf("timer"), std::vector<int>{29});
    EXPECT_EQ(framesOf("late").front(), 22);
    scheduler->unscheduleAllForTarget(&both);
    scheduler->unscheduleAllForTarget(&onlyUpdate);
}

TEST_F(SchedulerTest, UpdateRemovalDuringUpdateIsDeferred) {
    int a = 0, b = 0, c = 0;
    scheduler->schedulePerFrame(
        [&](float dt) {
            record("a", dt);
            if (frame == 1) {
                scheduler->unscheduleUpdate(&a); // itself
                scheduler->unscheduleUpdate(&b); // a later entry: skipped from now on
            }
        },
        &a, 0, false);
    scheduler->schedulePerFrame(recorder("b"), &b, 0, false);
    scheduler->schedulePerFrame(
        [&](float dt) {
            record("c", dt);
            if (frame == 2) {
                scheduler->unscheduleUpdate(&c);
                scheduler->schedulePerFrame(recorder("unused"), &c, 0, false); // takes the removal back
            }
        },
        &c, 0, false);
    run(3);
    EXPECT_EQ(tagsAt(1), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(tagsAt(2), std::vector<std::string>{"c"});
    EXPECT_EQ(tagsAt(3), std::vector<std::string>{"c"});

    // Outside an update the removal is immediate and a new update for the target starts fresh.
    scheduler->unscheduleUpdate(&c);
    scheduler->schedulePerFrame(recorder("c2"), &c, 0, false);
    run(1);
    EXPECT_EQ(tagsAt(4), std::vector<std::string>{"c2"});
}

// A script may call the scheduler's update from one of its callbacks: the inner call used to free the entry the
// running update went on to (removed a moment before) and unlock its lists.
TEST_F(SchedulerTest, AnUpdateFromInsideItsOwnCallbacksIsRefusedAndPostedFunctionsMayUpdateAgain) {
    int a = 0, b = 0, c = 0, t = 0;
    scheduler->schedulePerFrame(
        [&](float dt) {
            record("a", dt);
            if (frame != 1 || dt != kSchedulerFrame) return;
            scheduler->unscheduleUpdate(&b);
            scheduler->update(1.0f);
        },
        &a, 0, false);
    scheduler->schedulePerFrame(recorder("b"), &b, 0, false);
    scheduler->schedulePerFrame(recorder("c"), &c, 0, false);
    scheduler->schedule([&](float) { scheduler->update(1.0f); }, &t, 0, 0, 0, false, "timer");
    scheduler->performFunctionInTalvikThread([&] { scheduler->update(0.5f); });
    run(1);
    // The inner calls did nothing; the posted function's update ran once the lists were settled.
    EXPECT_EQ(tagsAt(1), (std::vector<std::string>{"a", "c", "a", "c"}));
    std::vector<float> deltas;
    for (const Fire& f : fires) deltas.push_back(f.arg);
    EXPECT_EQ(deltas, (std::vector<float>{kSchedulerFrame, kSchedulerFrame, 0.5f, 0.5f}));
}

TEST_F(SchedulerTest, ClearingByPriority) {
    struct Case {
        int minimum;
        std::vector<std::string> left; // updates still called, in order
    };
    // Targets with timers lose everything whatever their update's priority.
    const std::vector<Case> cases = {
        {4, {"sys", "neg", "zero", "pos3"}}, {1, {"sys", "neg", "zero"}}, {0, {"sys", "neg"}}, {-5, {"sys"}},
        {Scheduler::PRIORITY_SYSTEM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        int sys = 0, neg = 0, negWithTimer = 0, zero = 0, pos3 = 0, pos9 = 0, timerOnly = 0;
        scheduler->schedulePerFrame(recorder("sys"), &sys, Scheduler::PRIORITY_SYSTEM, false);
        scheduler->schedulePerFrame(recorder("neg"), &neg, -5, false);
        scheduler->schedulePerFrame(recorder("negWithTimer"), &negWithTimer, -5, false);
        scheduler->schedule(recorder("negTimer"), &negWithTimer, 0, false, "t");
        scheduler->schedulePerFrame(recorder("zero"), &zero, 0, false);
        scheduler->schedulePerFrame(recorder("pos3"), &pos3, 3, false);
        scheduler->schedulePerFrame(recorder("pos9"), &pos9, 9, false);
        scheduler->schedule(recorder("timerOnly"), &timerOnly, 0, false, "t");

        scheduler->unscheduleAllWithMinPriority(c.minimum);
        run(2);
        EXPECT_EQ(tagsAt(frame), c.left);
        EXPECT_FALSE(scheduler->isScheduled("t", &timerOnly));
        EXPECT_FALSE(scheduler->isScheduled("t", &negWithTimer));

        scheduler->unscheduleAll();
        run(1);
        EXPECT_TRUE(tagsAt(frame).empty());
    }
}

TEST_F(SchedulerTest, ClearingFromInsideACallback) {
    int a = 0, b = 0, t1 = 0, t2 = 0;
    scheduler->schedulePerFrame(recorder("a"), &a, 0, false);
    scheduler->schedulePerFrame(recorder("b"), &b, 1, false);
    scheduler->schedule(
        [&](float dt) {
            record("t1", dt);
            scheduler->unscheduleAll();
        },
        &t1, 0, false, "t");
    scheduler->schedule(recorder("t2"), &t2, 0, false, "t");
    run(3);
    EXPECT_EQ(tagsAt(2), (std::vector<std::string>{"a", "b", "t1"}));
    EXPECT_TRUE(tagsAt(3).empty());
}

TEST_F(SchedulerTest, TimeScaleMultipliesEveryDelta) {
    int target = 0;
    scheduler->setTimeScale(2.0f);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 2.0f);
    scheduler->schedulePerFrame(recorder("update"), &target, 0, false);
    scheduler->schedule(recorder("every"), &target, 0, false, "every");
    scheduler->schedule(recorder("quarter"), &target, 0.25f, false, "quarter");
    run(9);
    for (const Fire& f : fires)
        if (f.tag != "quarter") {
            EXPECT_FLOAT_EQ(f.arg, 2 * kSchedulerFrame);
        }
    EXPECT_EQ(framesOf("quarter"), std::vector<int>{9}); // 8 scaled frames of 1/32
}

TEST_F(SchedulerTest, PostedFunctionsRunAfterTheTimersOfTheNextUpdate) {
    int target = 0;
    scheduler->schedulePerFrame(recorder("update"), &target, 0, false);
    scheduler->schedule(
        [&](float dt) {
            record("timer", dt);
            if (frame == 3) scheduler->performFunctionInTalvikThread([&] { record("from timer", 0); });
        },
        &target, 0, false, "t");
    run(1);

    std::thread worker([&] {
        scheduler->performFunctionInTalvikThread([&] {
            record("posted", 0);
            // Queued while the queue runs: waits for the following update.
            scheduler->performFunctionInTalvikThread([&] { record("requeued", 0); });
        });
    });
    worker.join();
    EXPECT_EQ(tagsAt(1), std::vector<std::string>{"update"});

    run(2);
    EXPECT_EQ(tagsAt(2), (std::vector<std::string>{"update", "timer", "posted"}));
    EXPECT_EQ(tagsAt(3), (std::vector<std::string>{"update", "timer", "requeued", "from timer"}));
}

TEST_F(SchedulerTest, FunctionsFromManyThreadsRunOnceInOrder) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                scheduler->performFunctionInTalvikThread([&, t, i] { seen[t].push_back(i); });
        });
    go = true;
    // Drain while the threads are still posting.
    for (int i = 0; i < 50; ++i) step(kSchedulerFrame);
    for (auto& th : threads) th.join();
    step(kSchedulerFrame);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

// Script hosts add their entries through the protected list.
struct ScriptScheduler : Scheduler {
    void add(SchedulerScriptEntry* entry) { _scriptHandlerEntries.pushBack(entry); }
    ssize_t entries() const { return _scriptHandlerEntries.size(); }
};

TEST_F(SchedulerTest, ScriptEntriesRunLastToFirstAfterTheTimers) {
    auto* scripts = new ScriptScheduler();
    int target = 0;
    scripts->schedule(recorder("timer"), &target, 0, false, "t");
    auto entryFor = [&](const std::string& tag, int id, bool paused) {
        auto* timer = new TimerTargetCallback();
        timer->initWithCallback(scripts, recorder(tag), nullptr, tag, 0, Scheduler::REPEAT_FOREVER, 0);
        scripts->add(SchedulerScriptEntry::create(timer, id, paused));
        timer->release();
    };
    entryFor("s1", 1, false);
    entryFor("s2", 2, false);
    entryFor("paused", 3, true);
    scripts->update(kSchedulerFrame); // everything armed
    frame = 2;
    scripts->update(kSchedulerFrame);
    EXPECT_EQ(tagsAt(2), (std::vector<std::string>{"timer", "s2", "s1"}));

    scripts->unscheduleScriptEntry(2);
    EXPECT_EQ(scripts->entries(), 3); // only marked
    frame = 3;
    scripts->update(kSchedulerFrame);
    EXPECT_EQ(tagsAt(3), (std::vector<std::string>{"timer", "s1"}));
    EXPECT_EQ(scripts->entries(), 2);

    scripts->unscheduleAll();
    EXPECT_EQ(scripts->entries(), 0);
    scripts->release();
}

// What a posted function holds goes as soon as it has run, before the next one runs, and only once.
TEST_F(SchedulerTest, APostedFunctionLetsGoOfWhatItHoldsOnceItRan) {
    auto token = std::make_shared<int>(0);
    std::vector<long> counts;
    scheduler->performFunctionInTalvikThread([token, &counts] { counts.push_back(token.use_count()); });
    scheduler->performFunctionInTalvikThread([&] { counts.push_back(token.use_count()); });
    run(1);
    EXPECT_EQ(counts, (std::vector<long>{2, 1}));
    run(1);
    EXPECT_EQ(counts.size(), 2u);
}

TEST_F(SchedulerTest, DestructionDropsTimersAndCallbacks) {
    auto token = std::make_shared<int>(0);
    auto* own = new Scheduler();
    int target = 0;
    own->schedule([token](float) {}, &target, 0, false, "held");
    own->schedulePerFrame([token](float) {}, &target, 0, false);
    own->performFunctionInTalvikThread([token] {});
    EXPECT_EQ(token.use_count(), 4);
    own->release();
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(SchedulerTest, GuardsAndEmptyCallbacks) {
    int target = 0;
    scheduler->unschedule("", &target);
    scheduler->unschedule("k", nullptr);
    scheduler->unschedule(toSchedulerSelector(&Probe::tick), nullptr);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    // Empty functions are skipped instead of thrown at.
    scheduler->schedule(SchedulerCallback(), &target, 0, false, "empty");
    scheduler->schedulePerFrame(SchedulerCallback(), &target, 0, false);
    scheduler->performFunctionInTalvikThread(std::function<void()>());
    run(3);
    EXPECT_TRUE(scheduler->isScheduled("empty", &target));
    EXPECT_FALSE(scheduler->isScheduled("other", &target));
}

} // namespace
