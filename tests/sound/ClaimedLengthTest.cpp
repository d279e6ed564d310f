// Sound files whose headers claim more than they hold: a length past their data or an unknown one, a rate that
// gives buffers of no frame or of gigabytes. Each fails to load with its error, or plays what it holds, and the
// game goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "sound/AudioCache.h"
#include "sound/AudioEngineImpl.h"
#include "sound/AudioWorkerPool.h"
#include "sound/LoopbackKit.h"
#include "sound/QJAudioFileDecoder.h"

using namespace talvik2d;
using experimental::AudioCache;
using experimental::AudioEngine;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFixture(const std::string& name) {
    std::ifstream in(std::string(TALVIK_FIXTURES_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string writeFile(const std::string& name, const Bytes& bytes) {
    const std::string path = soundkit::fixtureDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void putLE(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A 16-bit PCM WAV whose data chunk says claimedBytes and holds heldBytes of silence.
Bytes wav(uint32_t rate, int channels, uint32_t claimedBytes, size_t heldBytes) {
    Bytes out;
    for (char c : std::string("RIFF")) out.push_back(static_cast<unsigned char>(c));
    putLE(out, 36 + claimedBytes, 4);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<unsigned char>(c));
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, uint32_t(channels), 2);
    putLE(out, rate, 4);
    putLE(out, rate * uint32_t(channels) * 2, 4);
    putLE(out, uint32_t(channels) * 2, 2);
    putLE(out, 16, 2);
    for (char c : std::string("data")) out.push_back(static_cast<unsigned char>(c));
    putLE(out, claimedBytes, 4);
    out.resize(out.size() + heldBytes, 0);
    return out;
}

// A FLAC tone of which only the first part is kept: its header still gives the whole length.
std::string cutTone(const std::string& name, double seconds, double keptPart) {
    const std::string whole = soundkit::writeTone("whole-" + name, soundkit::FileKind::FLAC, 44100, seconds, {440.0});
    std::ifstream in(whole, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(size_t(double(bytes.size()) * keptPart));
    return writeFile(name, bytes);
}

struct HostileSound {
    const char* name;
    Bytes bytes;
};

// Each fails to load.
std::vector<HostileSound> hostileSounds() {
    return {
        // 86 bytes of FLAC header claiming 805,306,368 stereo frames, and no audio.
        {"far-longer-than-held", readFixture("fuzz/audio_engine/audio_engine-1.bin")},
        // A FLAC of unknown length: the largest count there is.
        {"unknown-length", readFixture("fuzz/audio_engine/audio_engine-2.bin")},
        // An AU file at 3 Hz: 0.3 s is no frame at all.
        {"three-hertz", readFixture("fuzz/audio/audio-2.bin")},
        // Past the in-memory size at the largest rate a header holds: 0.1 s stream buffers of 859 MB each.
        {"rate-of-gigabytes", wav(0x7FFFFFFF, 2, (1 << 20) + 4096, (1 << 20) + 4096)},
    };
}

TEST(ClaimedLength, TheEffectDecoderRefusesWhatItCannotHold) {
    std::vector<HostileSound> cases = hostileSounds();
    cases.push_back({"effect-claim", readFixture("fuzz/audio/audio-1.bin")});
    // Real data, but longer than an effect may be.
    cases.push_back({"longer-than-an-effect",
                     wav(44100, 2, uint32_t(QJAudioFileDecoder::kMaxDecodedBytes + 4096),
                         size_t(QJAudioFileDecoder::kMaxDecodedBytes + 4096))});
    for (const HostileSound& c : cases) {
        // Taken as stored by its extension, and decoded.
        for (const char* suffix : {".wav", ".snd"}) {
            SCOPED_TRACE(std::string(c.name) + suffix);
            const std::string path = writeFile(std::string("hostile-") + c.name + suffix, c.bytes);
            int size = -1, format = -1, frequency = -1;
            void* data = QJAudioFileDecoder::loadAudioData(path, &size, &format, &frequency);
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, -1) << "outputs untouched";
            std::free(data);
            std::filesystem::remove(path);
        }
    }
}

TEST(ClaimedLength, TheEffectDecoderKeepsWhatTheFileHolds) {
    const std::string path = cutTone("cut-effect.flac", 1.0, 0.4);
    int size = 0, format = 0, frequency = 0;
    void* data = QJAudioFileDecoder::loadAudioData(path, &size, &format, &frequency);
    ASSERT_NE(data, nullptr);
    // The header says 44,100 mono frames; less than half of them are there.
    EXPECT_GT(size, 0);
    EXPECT_LT(size, 44100 * 2 / 2);
    EXPECT_EQ(size % 2, 0);
    EXPECT_EQ(frequency, 44100);
    std::free(data);
}

using ClaimedLengthPlay = soundkit::LoopbackTest;

TEST_F(ClaimedLengthPlay, ASoundThatCannotBeDecodedFailsToPlayAndTheGameGoesOn) {
    for (const HostileSound& c : hostileSounds()) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(std::string("engine-") + c.name + ".bin", c.bytes);
        int loads = 0;
        bool loaded = true;
        AudioEngine::preload(path, [&](bool ok) {
            ++loads;
            loaded = ok;
        });
        // -1 when the decode has failed already; else an id that fails.
        const int id = AudioEngine::play2d(path);
        bool finished = false;
        if (id >= 0) AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
        ASSERT_TRUE(soundkit::pumpUntil([&] { return loads == 1; }, 30.0)) << "the decode never ended";
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(soundkit::pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::AudioState::ERROR; }))
            << "its player never starts and is reaped";
        EXPECT_FALSE(finished);
        EXPECT_EQ(AudioEngine::play2d(path), -1) << "a failed load is known";
        EXPECT_EQ(AudioEngine::getImpl()->sourcesInUse(), 0);
        AudioEngine::uncache(path);
    }
    // The engine still plays.
    const std::string tone = soundkit::writeTone("after-hostile.wav", soundkit::FileKind::WAV16, 44100, 0.5, {440.0});
    const int id = AudioEngine::play2d(tone);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::AudioState::PLAYING; }));
    const std::vector<float> mix = soundkit::render(0.2).mix();
    EXPECT_GT(soundkit::goertzel(mix, 44100, 440.0), 100.0 * soundkit::goertzel(mix, 44100, 1000.0));
}

// A file that is no sound (text, nothing, a header of no channels) is named once, by the game's name for it, and
// gets no id: its header is known to be no sound's before play2d answers.
TEST_F(ClaimedLengthPlay, AFileThatIsNoSoundIsNamedOnceAndGetsNoId) {
    const std::string text = "RIFF? no, a note about the sound that goes here\n";
    const HostileSound cases[] = {
        {"text.wav", Bytes(text.begin(), text.end())},
        {"empty.wav", Bytes()},
        {"no-channels.wav", wav(44100, 0, 8820, 8820)},
    };
    for (const HostileSound& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(std::string("not-a-sound-") + c.name, c.bytes);
        int id = 0;
        testing::internal::CaptureStdout();
        id = AudioEngine::play2d(path);
        const int again = AudioEngine::play2d(path);
        std::fflush(stdout);
        const std::string told = testing::internal::GetCapturedStdout();
        EXPECT_EQ(id, -1);
        EXPECT_EQ(again, -1);
        EXPECT_EQ(told, "AudioEngine: cannot load " + path + "\n");
        // A preload hears the same failure.
        int loads = 0;
        bool loaded = true;
        AudioEngine::preload(path, [&](bool ok) {
            ++loads;
            loaded = ok;
        });
        EXPECT_TRUE(soundkit::pumpUntil([&] { return loads == 1; }));
        EXPECT_FALSE(loaded);
        EXPECT_EQ(AudioEngine::getImpl()->sourcesInUse(), 0);
        AudioEngine::uncache(path);
    }
}

TEST_F(ClaimedLengthPlay, ASoundPlaysWhatItsFileHoldsAndEndsThere) {
    // The header says 1 s (88,200 bytes, held in memory); 40 % of the file is there.
    const std::string path = cutTone("cut-engine.flac", 1.0, 0.4);
    AudioEngine::lazyInit();
    std::shared_ptr<AudioCache> entry = AudioEngine::getImpl()->preload(path, nullptr);
    ASSERT_TRUE(soundkit::pumpUntil([&] { return entry->isReady() || entry->isLoadFailed(); }));
    ASSERT_TRUE(entry->isReady());
    EXPECT_FALSE(entry->isStreamed());
    const int held = entry->getDataSize();
    EXPECT_GT(held, 0);
    EXPECT_LT(held, 88200 / 2) << "the claimed length is not kept as silence";
    EXPECT_EQ(entry->getBytesRead(), held);
    const float heldSeconds = float(held / 2) / 44100.0f;
    EXPECT_FLOAT_EQ(entry->getDuration(), heldSeconds);

    const int id = AudioEngine::play2d(path);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(soundkit::pumpUntil([&] { return AudioEngine::getState(id) == AudioEngine::AudioState::PLAYING; }));
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), heldSeconds);
    // The tone while the data last, nothing after them.
    const std::vector<float> playing = soundkit::render(double(heldSeconds) - 0.05).mix();
    EXPECT_GT(soundkit::goertzel(playing, 44100, 440.0), 100.0 * soundkit::goertzel(playing, 44100, 1000.0));
    soundkit::render(0.1);
    EXPECT_LT(soundkit::peak(soundkit::render(0.1).mix()), 1e-4);
    EXPECT_TRUE(soundkit::pumpUntil([&] { return finished; }));
}

TEST(AudioWorkers, ATaskThatThrowsEndsOnlyItself) {
    experimental::AudioWorkerPool pool(1);
    std::atomic<int> ran{0};
    pool.submit([] { throw std::length_error("cannot create std::vector larger than max_size()"); });
    pool.submit([&] { ++ran; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ran == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(ran, 1);
}

} // namespace
