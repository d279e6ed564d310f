// Background loads: read on the caller, parsed on the worker, completed on the main thread one file a
// frame with the batch's progress; the main thread reads the registry while the worker registers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "armature/ArmatureTestSupport.h"
#include "kit/FakeScriptEngine.h"
#include "runtime/ScriptEngineRegistry.h"
#include "runtime/Scheduler.h"

using namespace talvik2d;
using namespace talvikstudio;
using namespace armaturetest;

namespace {

class ProgressProbe : public Ref {
public:
    void onProgress(float progress) {
        values.push_back(progress);
        if (then) then();
    }
    std::vector<float> values;
    std::function<void()> then;
};

const SchedulerSelector kOnProgress = static_cast<SchedulerSelector>(&ProgressProbe::onProgress);

using testkit::FreeThreads;
using testkit::FreeWatchingEngine;

class ArmatureLoaderThreadTest : public ArmatureTest {
protected:
    void TearDown() override {
        safeRelease(probe);
        ArmatureTest::TearDown();
    }
    // Waits (reading the registry meanwhile, as a game's main thread would) until the worker has parsed
    // the given number of files.
    bool waitForParsed(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DataReaderHelper::getInstance()->parsedCount() < count) {
            registry()->getArmatureData("hero");
            registry()->getTextureData("arm");
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    void frame() { director->getScheduler()->update(1.0f / 60.0f); }

    ProgressProbe* probe = new ProgressProbe();
};

TEST_F(ArmatureLoaderThreadTest, TwoRequestsReportHalfThenAllOnSuccessiveFrames) {
    registry()->addArmatureFileInfoAsync("hero_v15.json", probe, kOnProgress);
    registry()->addArmatureFileInfoAsync("hero_v11.zxb", probe, kOnProgress);
    EXPECT_EQ(probe->getReferenceCount(), 3u) << "each request holds its target";
    EXPECT_EQ(DataReaderHelper::getInstance()->pendingCount(), 2u);
    ASSERT_TRUE(waitForParsed(2));
    EXPECT_TRUE(probe->values.empty()) << "nothing completes off the main thread";
    // The scheduler arms a new per-frame callback on its first frame; completions follow one a frame.
    frame();
    EXPECT_TRUE(probe->values.empty());
    frame();
    EXPECT_EQ(probe->values, std::vector<float>{0.5f});
    frame();
    EXPECT_EQ(probe->values, (std::vector<float>{0.5f, 1.0f}));
    frame();
    EXPECT_EQ(probe->values.size(), 2u);
    EXPECT_EQ(DataReaderHelper::getInstance()->pendingCount(), 0u);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    // The records and the sheet the files name are there.
    ASSERT_NE(registry()->getArmatureData("hero"), nullptr);
    EXPECT_FLOAT_EQ(registry()->getArmatureData("hero")->dataVersion, 1.1f) << "the second file registered last";
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    EXPECT_EQ(registry()->getFileRecord("hero_v15.json").plistFiles, std::vector<std::string>{"hero_sheet.plist"});

    // A request for a file already loaded answers at once, with nothing pending, without holding the target.
    registry()->addArmatureFileInfoAsync("hero_v15.json", probe, kOnProgress);
    EXPECT_EQ(probe->values.back(), 1.0f);
    EXPECT_EQ(probe->values.size(), 3u);
    EXPECT_EQ(probe->getReferenceCount(), 1u);

    // A batch joined while one request is pending; a file that registers nothing still reports.
    registry()->addArmatureFileInfoAsync("hero_v01.json", probe, kOnProgress);
    registry()->addArmatureFileInfoAsync("missing.json", probe, kOnProgress);
    registry()->addArmatureFileInfoAsync(writeScratch("other.txt", "<skeleton/>"), nullptr, nullptr);
    ASSERT_TRUE(waitForParsed(3));
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(probe->values, (std::vector<float>{0.5f, 1.0f, 1.0f, 1.0f / 3, 2.0f / 3}));
    EXPECT_EQ(DataReaderHelper::getInstance()->pendingCount(), 0u);
}

TEST_F(ArmatureLoaderThreadTest, DestroyingTheRegistryFromAProgressCallback) {
    registry()->addArmatureFileInfoAsync("hero_v15.json", probe, kOnProgress);
    registry()->addArmatureFileInfoAsync("hero.xml", probe, kOnProgress);
    registry()->addArmatureFileInfoAsync("hero_v02.zxb", probe, kOnProgress);
    ASSERT_TRUE(waitForParsed(3));
    probe->then = [] { ArmatureDataManager::destroyInstance(); };
    frame();
    frame();
    EXPECT_EQ(probe->values, std::vector<float>{1.0f / 3});
    probe->then = nullptr;
    frame();
    frame();
    EXPECT_EQ(probe->values.size(), 1u) << "completions of a destroyed reader are dropped";
    EXPECT_EQ(probe->getReferenceCount(), 1u) << "and their targets let go";
    EXPECT_EQ(registry()->getArmatureData("hero"), nullptr);
    // The next reader loads the files again.
    registry()->addArmatureFileInfo("hero.xml");
    EXPECT_NE(registry()->getArmatureData("hero"), nullptr);
}

// A progress callback destroys the registry while the worker parses the next file: the worker ends before the
// registry's records go, what it parsed never completes, and the registry made afterwards is the main thread's own,
// without the records of that file.
TEST_F(ArmatureLoaderThreadTest, DestroyingTheRegistryFromAProgressCallbackWhileTheWorkerParses) {
    std::string crowd = "<skeleton version=\"1.9\"><armatures>";
    for (int i = 0; i < 20000; ++i)
        crowd += "<armature name=\"crowd" + std::to_string(i) + "\"><b name=\"b\"/></armature>";
    crowd += "</armatures></skeleton>";
    registry()->addArmatureFileInfoAsync("hero.xml", probe, kOnProgress);
    registry()->addArmatureFileInfoAsync(writeScratch("crowd.xml", crowd), probe, kOnProgress);
    ASSERT_TRUE(waitForParsed(1));
    // The second file registers nothing while the main thread holds the registry's lock: the callback lets it go
    // with the worker in the middle of that file.
    std::unique_lock<std::recursive_mutex> registryLock(ArmatureDataManager::registryMutex());
    probe->then = [&registryLock] {
        registryLock.unlock();
        ArmatureDataManager::destroyInstance();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (probe->values.empty() && std::chrono::steady_clock::now() < deadline) frame();
    if (registryLock.owns_lock()) registryLock.unlock();
    ASSERT_EQ(probe->values, std::vector<float>{0.5f});
    probe->then = nullptr;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(probe->values.size(), 1u) << "the file parsed meanwhile never completes";
    EXPECT_EQ(probe->getReferenceCount(), 1u) << "and its request lets go of its target";
    for (const char* name : {"hero", "crowd0", "crowd19999"})
        EXPECT_EQ(registry()->getArmatureData(name), nullptr) << name;
    EXPECT_FALSE(registry()->hasFileRecord(scratch + "/crowd.xml"));
}

TEST_F(ArmatureLoaderThreadTest, ReaderGoneWhileRequestsAreStillQueued) {
    for (const char* file : {"hero_v01.zxb", "hero_v02.json", "hero_v11.json", "hero_v15.zxb"})
        registry()->addArmatureFileInfoAsync(file, probe, kOnProgress);
    // Queued requests are still parsed before the worker stops; their completions are dropped.
    ArmatureDataManager::destroyInstance();
    EXPECT_TRUE(probe->values.empty());
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    frame();
    EXPECT_TRUE(probe->values.empty());
}

// Records a file drops while it is parsed on the loader thread (a bone or a movement that a later one of the
// same name replaces) are let go on the main thread, with the request's completion.
TEST_F(ArmatureLoaderThreadTest, RecordsDroppedByTheParseGoOnTheMainThread) {
    struct Form {
        const char* file;
        const char* text;
    };
    const Form forms[] = {
        {"dup.json", R"({"armature_data":[{"name":"dup","bone_data":[{"name":"b","z":1},{"name":"b","z":2}]}],)"
                     R"("animation_data":[{"name":"dup","mov_data":[{"name":"m","dr":3},{"name":"m","dr":4}]}]})"},
        {"dup.xml", "<skeleton><armatures><armature name=\"dup\"><b name=\"b\" z=\"1\"/><b name=\"b\" z=\"2\"/>"
                    "</armature></armatures><animations><animation name=\"dup\"><mov name=\"m\" dr=\"3\"/>"
                    "<mov name=\"m\" dr=\"4\"/></animation></animations></skeleton>"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file);
        FreeThreads seen;
        ScriptEngineRegistry::getInstance()->setScriptEngine(new FreeWatchingEngine(&seen));
        registry()->addArmatureFileInfoAsync(writeScratch(form.file, form.text), probe, kOnProgress);
        ASSERT_TRUE(waitForParsed(1));
        frame();
        frame();
        ASSERT_EQ(probe->values.size(), 1u);
        EXPECT_EQ(seen.offMain.load(), 0);
        EXPECT_GE(seen.onMain.load(), 2) << "the dropped bone and movement are gone once the file completed";
        ArmatureData* armature = registry()->getArmatureData("dup");
        ASSERT_NE(armature, nullptr);
        ASSERT_NE(armature->getBoneData("b"), nullptr);
        EXPECT_EQ(armature->getBoneData("b")->zOrder, 2) << "the later bone stays";
        ASSERT_NE(registry()->getAnimationData("dup"), nullptr);
        EXPECT_EQ(registry()->getAnimationData("dup")->getMovement("m")->duration, 4);
        // The worker ends with the reader; only then may the engine go.
        ArmatureDataManager::destroyInstance();
        ScriptEngineRegistry::getInstance()->setScriptEngine(nullptr);
        EXPECT_EQ(seen.offMain.load(), 0);
        probe->values.clear();
    }
}

// Files parsed on the loader thread register names whose records the main thread holds, and the main thread
// retains and releases records meanwhile without the registry's lock, as armatures and scripts do: the loader thread
// changes the count of no record the registry shows, neither of the one it replaces nor of the one it registers. The
// replaced records go on the main thread, once nothing else holds them.
TEST_F(ArmatureLoaderThreadTest, TheMainThreadHoldsRecordsWhileTheWorkerReplacesThem) {
    testkit::ScopedFreeWatchingEngine watch;
    registry()->addArmatureFileInfo("hero_v15.json");
    size_t completed = 0;
    for (const char* file : {"hero_v11.zxb", "hero.xml", "hero_v02.json"}) {
        SCOPED_TRACE(file);
        ArmatureData* before = registry()->getArmatureData("hero");
        AnimationData* beforeMoves = registry()->getAnimationData("hero");
        ASSERT_NE(before, nullptr);
        ASSERT_NE(beforeMoves, nullptr);
        before->retain();
        beforeMoves->retain();
        registry()->addArmatureFileInfoAsync(file, probe, kOnProgress);
        // Made while the file parses: it holds the records the registry shows now.
        Armature* armature = Armature::create("hero");
        ASSERT_NE(armature, nullptr);
        armature->retain();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DataReaderHelper::getInstance()->parsedCount() < 1) {
            for (Ref* record : {static_cast<Ref*>(registry()->getArmatureData("hero")),
                                static_cast<Ref*>(registry()->getAnimationData("hero"))}) {
                record->retain();
                record->release();
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::yield();
        }
        ++completed;
        while (probe->values.size() < completed) {
            frame();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        }
        armature->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        ArmatureData* after = registry()->getArmatureData("hero");
        ASSERT_NE(after, before);
        EXPECT_EQ(after->getReferenceCount(), 1u) << "the registry alone holds the record it registered";
        EXPECT_EQ(registry()->getAnimationData("hero")->getReferenceCount(), 1u);
        EXPECT_EQ(before->getReferenceCount(), 1u) << "the registry let go of the record it replaced";
        EXPECT_EQ(beforeMoves->getReferenceCount(), 1u);
        const int ends = watch.seen.onMain;
        before->release();
        beforeMoves->release();
        EXPECT_GE(watch.seen.onMain - ends, 2) << "the replaced records end with the main thread's last hold";
    }
    EXPECT_EQ(watch.seen.offMain.load(), 0);
}

// An animation parsed on the loader thread reads the bone parents of the armature of its name, which another file
// registered; the main thread removes and loads that file again meanwhile, as a game that swaps a skeleton may. The
// worker reads no record the main thread removed, and the parents of an armature that stays shape the frames.
TEST_F(ArmatureLoaderThreadTest, TheArmatureOfAnAnimationGoesWhileTheWorkerReadsItsParents) {
    const std::string skeleton = writeScratch("runner_bones.xml",
                                              "<skeleton version=\"1.9\"><armatures><armature name=\"runner\">"
                                              "<b name=\"body\"/><b name=\"arm\" parent=\"body\"/>"
                                              "</armature></armatures></skeleton>");
    // The arm at 16 and its parent at 10: 6 from its parent when the parent is known.
    auto animations = [](int count, int movements) {
        std::string text = "<skeleton version=\"1.9\"><animations>";
        for (int a = 0; a < count; ++a) {
            text += "<animation name=\"runner\">";
            for (int m = 0; m < movements; ++m)
                text += "<mov name=\"m" + std::to_string(m) +
                        "\" dr=\"1\"><b name=\"body\"><f x=\"10\" dr=\"1\"/></b><b name=\"arm\"><f x=\"16\" dr=\"1\"/>"
                        "</b></mov>";
            text += "</animation>";
        }
        return text + "</animations></skeleton>";
    };
    auto completeOne = [this](size_t completed) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (probe->values.size() < completed && std::chrono::steady_clock::now() < deadline) frame();
        return probe->values.size() == completed;
    };

    registry()->addArmatureFileInfo(skeleton);
    registry()->addArmatureFileInfoAsync(writeScratch("runner_moves.xml", animations(40, 60)), probe, kOnProgress);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        // Present for a while, read as a game would, then gone and loaded again.
        for (int i = 0; i < 20; ++i) {
            ASSERT_NE(registry()->getArmatureData("runner"), nullptr);
            std::this_thread::yield();
        }
        registry()->removeArmatureFileInfo(skeleton);
        registry()->addArmatureFileInfo(skeleton);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    } while (DataReaderHelper::getInstance()->parsedCount() < 1);
    ASSERT_TRUE(completeOne(1));
    AnimationData* moves = registry()->getAnimationData("runner");
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->getMovementCount(), 60);

    // With the armature there all along, every frame of the arm is relative to the body's.
    registry()->addArmatureFileInfoAsync(writeScratch("runner_more.xml", animations(1, 3)), probe, kOnProgress);
    ASSERT_TRUE(waitForParsed(1));
    ASSERT_TRUE(completeOne(2));
    moves = registry()->getAnimationData("runner");
    ASSERT_NE(moves, nullptr);
    ASSERT_EQ(moves->getMovementCount(), 3);
    for (const std::string& name : moves->movementNames) {
        MovementBoneData* arm = moves->getMovement(name)->getMovementBoneData("arm");
        ASSERT_NE(arm, nullptr) << name;
        ASSERT_FALSE(arm->frameList.empty()) << name;
        EXPECT_NEAR(arm->frameList.at(0)->x, 6, 1e-4) << name;
    }
}

} // namespace
