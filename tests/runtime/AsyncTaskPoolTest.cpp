#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/DirectorKit.h"
#include "kit/PoolKit.h"
#include "runtime/AsyncTaskPool.h"
#include "runtime/Director.h"
#include "runtime/DirectorPresence.h"
#include "runtime/Scheduler.h"

using namespace talvik2d;
using namespace std::chrono_literals;
using Kind = AsyncTaskPool::TaskKind;

namespace {

// How long a wait for another thread may take: generous, for one busy core or a sanitizer build.
constexpr auto kPatience = 30s;

// A one-shot signal between threads.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _open = true;
        }
        _cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(_mutex);
        _cv.wait(lock, [this] { return _open; });
    }
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _cv.wait_for(lock, timeout, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
};

// A token for a completion to hold; notes the thread its last owner lets it go on (the notes outlive the test's
// scope, should a failing case leave a completion behind).
class HeldToken {
public:
    std::shared_ptr<int> make() {
        return std::shared_ptr<int>(new int(0), [notes = _notes](int* token) {
            delete token;
            std::lock_guard<std::mutex> lock(notes->mutex);
            notes->releasedOn.push_back(std::this_thread::get_id());
        });
    }
    std::vector<std::thread::id> releasedOn() {
        std::lock_guard<std::mutex> lock(_notes->mutex);
        return _notes->releasedOn;
    }

private:
    struct Notes {
        std::mutex mutex;
        std::vector<std::thread::id> releasedOn;
    };
    std::shared_ptr<Notes> _notes = std::make_shared<Notes>();
};

// Waits, running no frame, until the condition holds or the patience runs out.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void endTheGame() {
    Director* current = Director::getInstance();
    current->end();
    current->mainLoop();
}

// Completions reach the engine thread through the director's hand-over, as in a game.
class AsyncTaskPoolTest : public testkit::DirectorTest {
protected:
    void SetUp() override {
        testkit::DirectorTest::SetUp();
        pool = AsyncTaskPool::getInstance();
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        AsyncTaskPool::destroyInstance();
        testkit::DirectorTest::TearDown();
    }

    // Runs frames of the current director until the condition holds (or the patience runs out); the condition is
    // checked between frames.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Callback that records its tag, checking that it runs on the test (engine) thread.
    std::function<void(void*)> completion(const std::string& tag) {
        return [this, tag](void*) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            completed.push_back(tag);
        };
    }

    AsyncTaskPool* pool = nullptr;
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> completed; // engine thread only
};

TEST_F(AsyncTaskPoolTest, TasksOfOneKindRunInOrderOnOneThreadAndCompleteThroughTheScheduler) {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::vector<std::thread::id> threads;
    Gate bothDone;
    int argument = 42;
    void* seenArgument = nullptr;
    auto task = [&](const std::string& tag, bool last) {
        return [&, tag, last] {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(tag);
            threads.push_back(std::this_thread::get_id());
            if (last) bothDone.open();
        };
    };
    pool->enqueue(
        Kind::LOADING,
        [&](void* arg) {
            seenArgument = arg;
            completed.push_back("first");
        },
        &argument, task("first", false));
    pool->enqueue(Kind::LOADING, completion("second"), nullptr, task("second", true));

    ASSERT_TRUE(bothDone.waitFor(kPatience));
    // Both handed over, and no update yet: nothing has reached the engine thread.
    ASSERT_TRUE(waitFor([&] { return director->getScheduler()->postedFunctionCount() == 2; }));
    EXPECT_TRUE(completed.empty());
    ASSERT_TRUE(pumpUntil([&] { return completed.size() == 2; }));

    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(completed, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(seenArgument, &argument);
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_NE(threads[0], mainThread);
}

TEST_F(AsyncTaskPoolTest, KindsRunInParallel) {
    Gate release, unpacked;
    pool->enqueue(Kind::LOADING, completion("loading"), nullptr, [&] { release.wait(); });
    pool->enqueue(Kind::UNPACKING, completion("unpacking"), nullptr, [&] { unpacked.open(); });
    const bool ranAlongside = unpacked.waitFor(kPatience);
    // A completion comes only after its task: the blocked loading task has none yet.
    const bool unpackingCompleted = pumpUntil([&] { return !completed.empty(); });
    release.open();
    EXPECT_TRUE(ranAlongside);
    ASSERT_TRUE(unpackingCompleted);
    EXPECT_EQ(completed, std::vector<std::string>{"unpacking"});
    ASSERT_TRUE(pumpUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed.back(), "loading");
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsQueuedWorkButFinishesTheRunningTask) {
    Gate started, release;
    std::atomic<int> droppedRan{0};
    pool->enqueue(Kind::LOADING, completion("running"), nullptr, [&] {
        started.open();
        release.wait();
    });
    ASSERT_TRUE(started.waitFor(kPatience));
    for (int i = 0; i < 3; ++i) pool->enqueue(Kind::LOADING, completion("dropped"), nullptr, [&] { ++droppedRan; });
    pool->stopTasks(Kind::LOADING);
    release.open();

    // The worker keeps serving: a later task runs, and anything still queued would have run before it.
    pool->enqueue(Kind::LOADING, completion("after"), nullptr, [] {});
    ASSERT_TRUE(pumpUntil([&] { return completed.size() == 2; }));
    director->getScheduler()->update(0);
    EXPECT_EQ(completed, (std::vector<std::string>{"running", "after"}));
    EXPECT_EQ(droppedRan.load(), 0);
}

TEST_F(AsyncTaskPoolTest, DestroyWaitsForTheRunningTaskWhoseCompletionStillArrives) {
    Gate started, release;
    std::atomic<bool> finished{false}, queuedRan{false};
    pool->enqueue(Kind::GENERAL, completion("running"), nullptr, [&] {
        started.open();
        release.wait();
        finished = true;
    });
    ASSERT_TRUE(started.waitFor(kPatience));
    pool->enqueue(Kind::GENERAL, completion("queued"), nullptr, [&] { queuedRan = true; });

    // The running task is let go only once destruction has stopped its kind, so it is still running then.
    std::atomic<bool> stopSeen{false};
    std::thread releaser([&] {
        stopSeen = testkit::waitUntilThePoolRefuses(pool, Kind::GENERAL);
        release.open();
    });
    AsyncTaskPool::destroyInstance();
    EXPECT_TRUE(finished.load()); // it waited for the running task
    releaser.join();
    EXPECT_TRUE(stopSeen.load());
    EXPECT_FALSE(queuedRan.load());

    director->getScheduler()->update(0);
    EXPECT_EQ(completed, std::vector<std::string>{"running"});

    // A new pool takes work again.
    AsyncTaskPool* again = AsyncTaskPool::getInstance();
    ASSERT_NE(again, nullptr);
    again->enqueue(Kind::GENERAL, completion("new pool"), nullptr, [] {});
    ASSERT_TRUE(pumpUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed.back(), "new pool");
}

TEST_F(AsyncTaskPoolTest, DestructionStopsKindTwoFirst) {
    // While destruction waits for kind 2's running task, kind 0 is not stopped yet and still drains.
    Gate unpackStarted, unpackRelease, loadStarted, loadRelease, queuedLoadRan;
    pool->enqueue(Kind::UNPACKING, completion("unpacking"), nullptr, [&] {
        unpackStarted.open();
        unpackRelease.wait();
    });
    pool->enqueue(Kind::LOADING, completion("loading"), nullptr, [&] {
        loadStarted.open();
        loadRelease.wait();
    });
    pool->enqueue(Kind::LOADING, completion("queued loading"), nullptr, [&] { queuedLoadRan.open(); });
    ASSERT_TRUE(unpackStarted.waitFor(kPatience));
    ASSERT_TRUE(loadStarted.waitFor(kPatience));

    std::thread destroyer([] { AsyncTaskPool::destroyInstance(); });
    // Kind 2 stopped and its running task held: destruction waits in kind 2's join.
    const bool kindTwoStopped = testkit::waitUntilThePoolRefuses(pool, Kind::UNPACKING);
    loadRelease.open();
    const bool drained = queuedLoadRan.waitFor(kPatience);
    unpackRelease.open();
    destroyer.join();
    EXPECT_TRUE(kindTwoStopped);
    EXPECT_TRUE(drained);

    director->getScheduler()->update(0);
    // The two workers hand over in either order.
    std::sort(completed.begin(), completed.end());
    EXPECT_EQ(completed, (std::vector<std::string>{"loading", "queued loading", "unpacking"}));
}

TEST_F(AsyncTaskPoolTest, UnknownKindsAreRejected) {
    std::atomic<bool> ran{false};
    testing::internal::CaptureStdout();
    pool->enqueue(static_cast<Kind>(7), completion("never"), nullptr, [&] { ran = true; });
    pool->stopTasks(static_cast<Kind>(-1));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("AsyncTaskPool::enqueue: no task kind 7"), std::string::npos) << log;
    EXPECT_NE(log.find("AsyncTaskPool::stopTasks: no task kind -1"), std::string::npos) << log;

    // Every kind still works, and the rejected task never ran.
    for (Kind kind : {Kind::LOADING, Kind::GENERAL, Kind::UNPACKING})
        pool->enqueue(kind, completion("ok"), nullptr, [] {});
    ASSERT_TRUE(pumpUntil([&] { return completed.size() == 3; }));
    EXPECT_FALSE(ran.load());
}

// A task that finishes while no director exists hands its completion over like any worker: it waits for the next
// director, whose frame runs it, or is dropped when the application ends; what it holds goes on the engine
// thread either way, never on the worker.
TEST_F(AsyncTaskPoolTest, ACompletionWithoutADirectorWaitsForTheNextOne) {
    struct Case {
        const char* name;
        bool nextDirector; // or the application ends
        int runs;
    };
    for (const Case& c :
         {Case{"the next director runs it", true, 1}, Case{"the application's end drops it", false, 0}}) {
        SCOPED_TRACE(c.name);
        endTheGame();
        ASSERT_FALSE(directorExists());
        HeldToken held;
        int runs = 0;
        const size_t before = completionsWaitingForADirector();
        ASSERT_TRUE(AsyncTaskPool::getInstance()->enqueue(
            Kind::GENERAL,
            [token = held.make(), &runs, this](void*) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ++runs;
            },
            nullptr, [] {}));
        // Handed over, or let go where the task ran.
        ASSERT_TRUE(waitFor([&] { return completionsWaitingForADirector() > before || !held.releasedOn().empty(); }));
        EXPECT_EQ(completionsWaitingForADirector(), before + 1);
        EXPECT_TRUE(held.releasedOn().empty());

        if (c.nextDirector) {
            Director::getInstance();
            EXPECT_TRUE(pumpUntil([&] { return runs > 0; }));
        } else {
            dropCompletionsWaitingForADirector();
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(held.releasedOn(), std::vector<std::thread::id>{mainThread});
        AsyncTaskPool::destroyInstance();
    }
}

// A pool made while no director exists is joined at the application's end: a task still running then finishes
// first, and its completion goes unrun with what waited for a director, on the engine thread.
TEST_F(AsyncTaskPoolTest, TheApplicationsEndJoinsAPoolMadeWithoutADirector) {
    endTheGame();
    ASSERT_FALSE(directorExists());
    AsyncTaskPool* orphan = AsyncTaskPool::getInstance();
    ASSERT_NE(orphan, nullptr);
    Gate started, release;
    std::atomic<bool> finished{false};
    HeldToken held;
    int runs = 0;
    const size_t before = completionsWaitingForADirector();
    ASSERT_TRUE(orphan->enqueue(
        Kind::LOADING, [token = held.make(), &runs](void*) { ++runs; }, nullptr,
        [&] {
            started.open();
            release.wait();
            finished = true;
        }));
    ASSERT_TRUE(started.waitFor(kPatience));
    // Let go only once the application's end has stopped the pool.
    std::atomic<bool> stopSeen{false};
    std::thread releaser([&] {
        stopSeen = testkit::waitUntilThePoolRefuses(orphan, Kind::LOADING);
        release.open();
    });
    dropCompletionsWaitingForADirector();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(completionsWaitingForADirector(), before);
    EXPECT_EQ(held.releasedOn(), std::vector<std::thread::id>{mainThread});
    releaser.join();
    EXPECT_TRUE(stopSeen.load());
    EXPECT_EQ(runs, 0);
    // The next director finds nothing of it.
    director = Director::getInstance();
    director->getScheduler()->update(0);
    EXPECT_EQ(runs, 0);
}

} // namespace
