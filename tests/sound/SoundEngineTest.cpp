// The effects engine on OpenAL Soft's null device: source groups, the buffer table, batch loads.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "device/linux/NotificationCenter.h"
#include "device/linux/SharedALContext.h"
#include "sound/QJNotifications.h"
#include "sound/QJSoundEngine.h"
#include "sound/QJSoundSource.h"
#include "sound/SoundKit.h"

using namespace talvik2d;

namespace {

class SoundEngine : public testing::Test {
protected:
    void SetUp() override {
        soundkit::useNullBackend();
        soundkit::useDefaultDevice();
        engine = std::make_unique<QJSoundEngine>();
        ASSERT_TRUE(engine->functioning()) << "the null device should open";
        tone = soundkit::writeTone("engine-tone.wav", soundkit::FileKind::WAV16, 44100, 1.0, {440.0, 440.0});
    }
    void TearDown() override { engine.reset(); }

    std::unique_ptr<QJSoundEngine> engine;
    std::string tone;
};

TEST_F(SoundEngine, ThirtyThirdPlayReusesSourceIndexZero) {
    ASSERT_EQ(engine->sourceTotal(), 32);
    ASSERT_TRUE(engine->loadBuffer(0, tone));
    std::vector<unsigned int> ids;
    for (int i = 0; i < 33; ++i) ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    std::set<unsigned int> first32(ids.begin(), ids.begin() + 32);
    EXPECT_EQ(first32.size(), 32u);
    EXPECT_EQ(first32.count(kNoSourceSoundId), 0u);
    EXPECT_EQ(ids[0], engine->sourceNameAt(0));
    EXPECT_EQ(ids[32], engine->sourceNameAt(0)) << "the 33rd play cuts off the first";
}

TEST_F(SoundEngine, FullNonInterruptibleGroupGivesNoSource) {
    ASSERT_TRUE(engine->loadBuffer(0, tone));
    ASSERT_TRUE(engine->defineSourceGroups(std::vector<int>{2, 30}));
    engine->setSourceGroupNonInterruptible(0, true);
    const unsigned int a = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const unsigned int b = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_EQ(a, engine->sourceNameAt(0));
    EXPECT_EQ(b, engine->sourceNameAt(1));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), kNoSourceSoundId);
    // The search did not move: once source 0 is free again it is the one taken.
    engine->stopSound(a);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), a);
    // The second group starts after the first group's sources.
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), engine->sourceNameAt(2));
}

TEST_F(SoundEngine, GroupDefinitionsBeyondTheSourcesAreRefused) {
    EXPECT_FALSE(engine->defineSourceGroups(std::vector<int>{20, 20}));
    EXPECT_FALSE(engine->defineSourceGroups(std::vector<int>{-1, 4}));
    EXPECT_EQ(engine->sourceGroupTotal(), 1) << "the old groups stay";
    EXPECT_TRUE(engine->defineSourceGroups(std::vector<int>{16, 16}));
    EXPECT_EQ(engine->sourceGroupTotal(), 2);
}

TEST_F(SoundEngine, RefusalsAndBlockedGroups) {
    ASSERT_TRUE(engine->loadBuffer(0, tone));
    EXPECT_EQ(engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId) << "not loaded";
    EXPECT_EQ(engine->playSound(-1, 0, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId);
    EXPECT_EQ(engine->playSound(5000, 0, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId);
    EXPECT_EQ(engine->playSound(0, 3, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId) << "no such group";
    engine->setSourceGroupEnabled(0, true); // true blocks
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId);
    engine->setEnabled(false);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kRefusedSoundId);
}

TEST_F(SoundEngine, BufferTableGrowsInStepsOfSixteen) {
    struct Case {
        std::vector<int> ids;
        int total;
    };
    const Case cases[] = {{{64}, 80}, {{64, 80}, 96}, {{80}, 96}, {{63}, 64}};
    for (const Case& c : cases) {
        auto fresh = std::make_unique<QJSoundEngine>();
        ASSERT_EQ(fresh->bufferTotal(), 64);
        for (int id : c.ids) EXPECT_TRUE(fresh->loadBuffer(id, tone));
        EXPECT_EQ(fresh->bufferTotal(), c.total) << "last id " << c.ids.back();
        EXPECT_TRUE(fresh->validateBufferId(c.ids.back()));
    }
}

TEST_F(SoundEngine, BufferDurationsFollowTheFormat) {
    struct Case {
        int format;
        int size;
        int frequency;
        float seconds;
    };
    const Case cases[] = {
        {0x1103, 176400, 44100, 1.0f}, {0x1101, 88200, 44100, 1.0f}, {0x1102, 44100, 22050, 1.0f},
        {0x1100, 22050, 22050, 1.0f},  {0x1101, 44100, 44100, 0.5f},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> data(static_cast<size_t>(c.size), 128);
        ASSERT_TRUE(engine->loadBufferFromData(3, data.data(), c.format, c.size, c.frequency));
        EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), c.seconds) << std::hex << c.format;
        EXPECT_EQ(engine->bufferSizeInBytes(3), c.size);
        EXPECT_EQ(engine->bufferFrequencyInHertz(3), c.frequency);
    }
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(9), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(9), -1);
    // The 1.0 s stereo file decodes to exactly 176,400 bytes.
    ASSERT_TRUE(engine->loadBuffer(4, tone));
    EXPECT_EQ(engine->bufferSizeInBytes(4), 176400);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(4), 1.0f);
}

TEST_F(SoundEngine, StoringIntoALoadedEntryStopsItsSources) {
    ASSERT_TRUE(engine->loadBuffer(0, tone));
    const unsigned int source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(source, kNoSourceSoundId);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    ASSERT_EQ(state, AL_PLAYING);
    std::vector<short> silence(4410 * 2, 0);
    ASSERT_TRUE(engine->loadBufferFromData(0, silence.data(), 0x1103, 4410 * 4, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 0.1f);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
    ALint bound = -1;
    alGetSourcei(source, AL_BUFFER, &bound);
    EXPECT_EQ(bound, 0) << "unbound from the replaced buffer";
}

TEST_F(SoundEngine, BatchLoadReportsProgressThenCompletion) {
    std::mutex mutex;
    std::vector<float> progress;
    bool completedAfterProgress = false;
    engine->setAsynchLoadProgressListener([&](float value) {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(value);
    });
    int token = 0;
    NotificationCenter::defaultCenter()->addObserver(&token, kQJN_AsynchLoadComplete, [&](const Notification&) {
        std::lock_guard<std::mutex> lock(mutex);
        completedAfterProgress = !progress.empty() && progress.back() == 1.0f;
    });
    std::vector<QJBufferLoadRequest> requests;
    for (int i = 0; i < 4; ++i) requests.emplace_back(10 + i, tone);
    engine->loadBuffersAsynchronously(requests);
    engine->waitForAsynchLoad();
    NotificationCenter::defaultCenter()->removeObserver(&token);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    EXPECT_TRUE(completedAfterProgress);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(engine->validateBufferId(10 + i));
}

TEST_F(SoundEngine, MasterGainWhileMutedWaitsForUnmute) {
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    EXPECT_TRUE(engine->mute());
    engine->setMasterGain(0.3f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f) << "the kept gain";
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f) << "applied on unmute";
}

TEST(SoundEngineDevice, BothStacksShareOneContext) {
    soundkit::useNullBackend();
    soundkit::useDefaultDevice();
    QJSoundEngine first;
    QJSoundEngine second;
    ASSERT_TRUE(first.functioning());
    ASSERT_TRUE(second.functioning());
    EXPECT_EQ(first.openALContext(), second.openALContext());
    std::set<unsigned int> names;
    for (int i = 0; i < first.sourceTotal(); ++i) names.insert(first.sourceNameAt(i));
    for (int i = 0; i < second.sourceTotal(); ++i) names.insert(second.sourceNameAt(i));
    EXPECT_EQ(static_cast<int>(names.size()), first.sourceTotal() + second.sourceTotal())
        << "each engine has sources of its own";
}

} // namespace
