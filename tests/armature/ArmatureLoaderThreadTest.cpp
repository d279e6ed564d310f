// Background loads: read on the caller, parsed on the worker, completed on the main thread one file a
// frame with the batch's progress; the main thread reads the registry while the worker registers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "armature/ArmatureTestSupport.h"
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

} // namespace
