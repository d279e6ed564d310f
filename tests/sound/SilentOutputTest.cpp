// Without an output device both stacks play on a silent output paced by the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "device/linux/SharedALContext.h"
#include "sound/AudioEngine.h"
#include "sound/SimpleAudioEngine.h"
#include "sound/SoundKit.h"

using namespace talvik2d;
using experimental::AudioEngine;

namespace {

TEST(SilentOutput, WithoutADeviceSoundPlaysSilentlyWithItsTimingAndCallbacks) {
    soundkit::useNullBackend();
    soundkit::useDefaultDevice();
    const std::string tone = soundkit::writeTone("silent-tone.wav", soundkit::FileKind::WAV16, 44100, 0.3, {440.0});
    SharedALContext::setDeviceName("talvik-no-such-device");
    for (int round = 0; round < 2; ++round) { // the second round does not try the device again
        SCOPED_TRACE(round);
        const auto start = std::chrono::steady_clock::now();
        const int id = AudioEngine::play2d(tone);
        ASSERT_GE(id, 0);
        EXPECT_TRUE(SharedALContext::isSilentOutput());
        EXPECT_FALSE(SharedALContext::isLoopback());
        bool finished = false;
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
        // The simple engine shares the output.
        EXPECT_NE(Sonavik::SimpleAudioEngine::getInstance()->playEffect(tone.c_str()), 0u);
        ASSERT_TRUE(soundkit::pumpUntil([&] { return finished; }, 10.0));
        // The clock moves as a device's would: not faster than the sound's length.
        EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.25);
        AudioEngine::end();
        Sonavik::SimpleAudioEngine::end();
        EXPECT_FALSE(SharedALContext::isOpen()) << "a stack kept the device";
    }
    SharedALContext::setDeviceName("");
    ASSERT_TRUE(SharedALContext::acquire());
    EXPECT_FALSE(SharedALContext::isSilentOutput()); // the null backend's own device
    SharedALContext::release();
}

} // namespace
