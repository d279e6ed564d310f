// Decoded entries: in memory or streamed by size, failures, and entries that go while work is under way.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sound/AudioCache.h"
#include "sound/AudioEngineImpl.h"
#include "sound/LoopbackKit.h"

using namespace talvik2d;
using experimental::AudioCache;
using experimental::AudioEngine;

namespace {

using Cache = soundkit::LoopbackTest;

std::shared_ptr<AudioCache> decoded(const std::string& path) {
    AudioEngine::lazyInit();
    std::shared_ptr<AudioCache> entry = AudioEngine::getImpl()->preload(path, nullptr);
    EXPECT_TRUE(soundkit::pumpUntil([&] { return entry->isReady() || entry->isLoadFailed(); }));
    return entry;
}

TEST_F(Cache, SizeDecidesMemoryOrStream) {
    struct Case {
        const char* name;
        int rate;
        double seconds;
        int channels;
        int dataSize;
        bool streamed;
    };
    const Case cases[] = {
        {"c-5s.wav", 44100, 5.0, 2, 882000, false},
        {"c-6s.wav", 44100, 6.0, 2, 1058400, true},
        {"c-1mib.wav", 22050, 524288.0 / 22050.0, 1, 1048576, false},
        {"c-short.wav", 44100, 0.1, 1, 8820, false},
    };
    for (const Case& c : cases) {
        const std::string path = soundkit::writeTone(c.name, soundkit::FileKind::WAV16, c.rate, c.seconds,
                                                     std::vector<double>(static_cast<size_t>(c.channels), 440.0));
        std::shared_ptr<AudioCache> entry = decoded(path);
        ASSERT_TRUE(entry->isReady()) << c.name;
        EXPECT_EQ(entry->getDataSize(), c.dataSize) << c.name;
        EXPECT_EQ(entry->isStreamed(), c.streamed) << c.name;
        EXPECT_EQ(entry->getBytesPerFrame(), 2 * c.channels);
        EXPECT_NEAR(entry->getDuration(), c.seconds, 1e-4);
        if (c.streamed) {
            EXPECT_EQ(entry->getStreamFrames(), 4410u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(entry->getStreamBufferSize(i), 4410 * 4);
        } else {
            EXPECT_EQ(entry->getChunkFrames(), c.rate * 3 / 10);
            EXPECT_EQ(entry->getBytesRead(), c.dataSize) << "decoded whole before it counts as ready";
        }
    }
}

TEST_F(Cache, CompressedFormatsDecode) {
    struct Case {
        const char* name;
        soundkit::FileKind kind;
    };
    for (const Case& c : {Case{"c-tone.ogg", soundkit::FileKind::OGG}, Case{"c-tone.flac", soundkit::FileKind::FLAC},
                          Case{"c-tone8.wav", soundkit::FileKind::WAV8}}) {
        const std::string path = soundkit::writeTone(c.name, c.kind, 44100, 0.5, {440.0});
        const int id = AudioEngine::play2d(path);
        ASSERT_TRUE(soundkit::pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::AudioState::PLAYING; }))
            << c.name;
        const std::vector<float> mix = soundkit::render(0.2).mix();
        EXPECT_GT(soundkit::goertzel(mix, 44100, 440.0), 100.0 * soundkit::goertzel(mix, 44100, 1000.0)) << c.name;
        AudioEngine::stop(id);
    }
}

TEST_F(Cache, FiveChannelsFailEveryPreload) {
    const std::string path =
        soundkit::writeTone("c-five.wav", soundkit::FileKind::WAV16, 44100, 0.5, {440, 440, 440, 440, 440});
    std::vector<bool> results;
    AudioEngine::preload(path, [&](bool ok) { results.push_back(ok); });
    AudioEngine::preload(path, [&](bool ok) { results.push_back(ok); });
    // The preloads' decode may still run or have failed already: either way the play gets no id.
    EXPECT_EQ(AudioEngine::play2d(path), -1) << "a play while the preloads of a header no sound has run";
    ASSERT_TRUE(soundkit::pumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    AudioEngine::preload(path, [&](bool ok) { results.push_back(ok); });
    ASSERT_EQ(results.size(), 3u) << "a failed entry answers at once";
    EXPECT_FALSE(results[2]);
    soundkit::pumpScheduler();
    EXPECT_EQ(AudioEngine::getImpl()->sourcesInUse(), 0);
    EXPECT_EQ(AudioEngine::play2d(path), -1) << "a later play of the failed path is refused at once";
}

TEST_F(Cache, PreloadOfAMissingFileFailsAtOnce) {
    bool answered = false, result = true;
    AudioEngine::preload(soundkit::fixtureDir() + "/nothing.wav", [&](bool ok) {
        answered = true;
        result = ok;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);
}

TEST_F(Cache, PreloadAfterDecodingAnswersAtOnce) {
    const std::string path = soundkit::writeTone("c-pre.wav", soundkit::FileKind::WAV16, 44100, 1.0, {440.0});
    int calls = 0;
    AudioEngine::preload(path, [&](bool ok) { calls += ok ? 1 : 100; });
    ASSERT_TRUE(soundkit::pumpUntil([&] { return calls == 1; }));
    AudioEngine::preload(path, [&](bool ok) { calls += ok ? 1 : 100; });
    EXPECT_EQ(calls, 2);
}

TEST_F(Cache, LateDeliveryToADestroyedEntryDoesNothing) {
    const std::string path = soundkit::writeTone("c-late.wav", soundkit::FileKind::WAV16, 44100, 1.0, {440.0});
    AudioEngine::lazyInit();
    auto entry = std::make_shared<AudioCache>();
    entry->setFullPath(path);
    int calls = 0;
    entry->addLoadCallback([&](bool) { ++calls; });
    // The decode ends and posts its delivery; the entry goes before the main thread runs it.
    std::thread decode([entry] { entry->readDataTask(); });
    decode.join();
    ASSERT_TRUE(entry->isReady());
    entry->destroy();
    soundkit::pumpScheduler();
    EXPECT_EQ(calls, 0);
    // And one whose entry is gone altogether.
    auto second = std::make_shared<AudioCache>();
    second->setFullPath(path);
    second->addLoadCallback([&](bool) { ++calls; });
    std::thread again([second] { second->readDataTask(); });
    again.join();
    second.reset();
    soundkit::pumpScheduler();
    EXPECT_EQ(calls, 0);
}

TEST_F(Cache, UncacheWhileTheDecodeRuns) {
    // Sanitizer builds show whether the decode touches freed memory.
    bool uncached = false;
    for (int i = 0; i < 4; ++i) {
        const std::string path = soundkit::writeTone("c-race" + std::to_string(i) + ".flac", soundkit::FileKind::FLAC,
                                                     44100, 5.0, {440.0, 660.0});
        uncached = false;
        // A decode that already ended answers at once; none may answer after the uncache.
        AudioEngine::preload(path, [&](bool) { EXPECT_FALSE(uncached) << "an uncached entry reported"; });
        AudioEngine::uncache(path);
        uncached = true;
    }
    AudioEngine::end(); // joins the workers
    soundkit::pumpScheduler();
}

TEST(CacheDestruction, DestroyWaitsForTheDecode) {
    soundkit::useNullBackend();
    soundkit::useDefaultDevice();
    const std::string path =
        soundkit::writeTone("c-destroy.flac", soundkit::FileKind::FLAC, 44100, 5.0, {440.0, 660.0});
    AudioEngine::lazyInit();
    auto entry = std::make_shared<AudioCache>();
    entry->setFullPath(path);
    std::thread decode([entry] { entry->readDataTask(); });
    entry->destroy();
    decode.join();
    EXPECT_TRUE(entry->isDestroyed());
    EXPECT_FALSE(entry->isReady()) << "a destroyed entry never becomes ready";
    entry.reset();
    AudioEngine::end();
    soundkit::pumpScheduler();
}

} // namespace
